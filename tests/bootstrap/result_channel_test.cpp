/*
 * Checks the channel through which the uninstaller's temporary copy passes its exit code to the
 * first process. The tests play both sides in one process: one creates the channel under its own
 * process id, the other opens it by that id and posts.
 */
#include "bootstrap/result_channel.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace vidlark {
namespace {

// The copy finds the first process's objects by these names alone.
TEST(ResultChannel, ObjectsCarryTheUninstallerCopysNameAndTheFirstProcessId)
{
    const uint32_t id = GetCurrentProcessId();
    // The channel has to stay alive here: Windows drops a named object once its last handle is
    // closed.
    const ResultChannel channel = CreateResultChannel(id);
    const std::wstring suffix = L"-" + std::to_wstring(id);
    const UniqueKernelHandle mapping(
        OpenFileMappingW(FILE_MAP_READ, FALSE, (L"Local\\VidlarkSetup-uninstall-result" + suffix).c_str()));
    const UniqueKernelHandle posted(
        OpenEventW(SYNCHRONIZE, FALSE, (L"Local\\VidlarkSetup-uninstall-posted" + suffix).c_str()));
    EXPECT_TRUE(mapping);
    EXPECT_TRUE(posted);
}

TEST(ResultChannel, AnExistingChannelOfTheSameProcessIsRefused)
{
    const ResultChannel first = CreateResultChannel(GetCurrentProcessId());
    try {
        CreateResultChannel(GetCurrentProcessId());
        ADD_FAILURE() << "a second channel was made";
    } catch (const BootstrapException& error) {
        EXPECT_TRUE(error.Message().starts_with(L"Could not start the uninstaller: "));
    }
}

// A stand-in for the copy's process handle: signalled or not, as asked.
UniqueKernelHandle CopyProcess(bool ended)
{
    // A manual-reset event stays signalled once set, just as an ended process does, so a wait
    // cannot tell them apart.
    return UniqueKernelHandle(CreateEventW(nullptr, TRUE, ended, nullptr));
}

TEST(ResultChannel, TheFirstPostedCodeIsTheAnswerAndNoneWhenTheCopyPostedNothing)
{
    const ResultChannel created = CreateResultChannel(GetCurrentProcessId());
    EXPECT_EQ(WaitForResult(created, CopyProcess(true).Get()), std::nullopt);

    const std::optional<ResultChannel> opened = OpenResultChannel(GetCurrentProcessId());
    ASSERT_TRUE(opened.has_value());
    PostResult(*opened, 1618);
    PostResult(*opened, 0);
    // This process handle is not signalled, so the answer can only come from the post: 1618, which
    // the later 0 did not replace.
    EXPECT_EQ(WaitForResult(created, CopyProcess(false).Get()), 1618u);
}

TEST(ResultChannel, NoChannelToOpenWhenTheFirstProcessMadeNone)
{
    EXPECT_FALSE(OpenResultChannel(GetCurrentProcessId()).has_value());
}

}  // namespace
}  // namespace vidlark
