#include "installation_fixture.h"
#include "patched_setup.h"

#include <algorithm>

namespace vidlark::test {
namespace {

using PayloadTrust = InstallationTest;

// Nothing of an installation anywhere: the refusal came before the first write.
void ExpectNothingInstalled(const std::filesystem::path& folder)
{
    EXPECT_FALSE(std::filesystem::exists(folder));
    for (const std::string& difference : Differences(InstallationState{}, CaptureState(folder))) {
        ADD_FAILURE() << difference;
    }
}

TEST_F(PayloadTrust, AChangedByteOfTheArchiveIsRefusedBeforeAnythingChanges)
{
    const std::filesystem::path folder = temp / L"Vidlark";
    // The last byte belongs to the last file's data: the archive still reads
    // as well-formed, and only the digest can tell.
    const std::filesystem::path damaged = SavePatchedSetupProgram(
        temp / L"download", [](std::string& archive) { archive.back() ^= 0x20; }, /* rewriteDigest */ false);
    ASSERT_FALSE(damaged.empty());

    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder), damaged), 1u);
    EXPECT_EQ(ErrorLogMessage(), "The setup program is damaged. Download it again.");
    ExpectNothingInstalled(folder);
}

// The longest entry's path (not the executable's) is replaced by one of the
// same length, padded with separators, that the read pass must refuse; the
// digest is made to match, as a build of a hostile archive would.
TEST_F(PayloadTrust, EveryEntryIsCheckedBeforeAnythingChanges)
{
    std::vector<std::string> entries = PayloadEntries();
    std::erase(entries, "Vidlark.exe");
    const std::string replaced = *std::max_element(
        entries.begin(), entries.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const std::string unsafe = "Unsafe path in installation manifest.";
    const struct {
        const char* name;
        std::string head;
        std::string tail;
        std::string message;  // the start of the error log's message
    } cases[] = {
        {"an element of dots only", "...", "x", unsafe},
        {"an element ending in a blank", ".. ", "x", unsafe},
        {"an element ending in a dot", "notes.", "x", unsafe},
        {"a device name with a superscript digit", "x", "COM\xC2\xB9.txt", unsafe},
        {"a file used as a folder", "Vidlark.exe", "inner.txt",
         "A payload entry uses a file as a folder: Vidlark.exe\\inner.txt"},
        {"two entries naming one file, case aside", ".", "VIDLARK.EXE", "Two payload entries name the same file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = temp / L"Vidlark";
        const std::string hostile = c.head + std::string(replaced.size() - c.head.size() - c.tail.size(), '/') + c.tail;
        const std::filesystem::path setup = SavePatchedSetupProgram(
            temp / L"download",
            [&](std::string& archive) { archive.replace(archive.find(replaced), replaced.size(), hostile); },
            /* rewriteDigest */ true);
        ASSERT_FALSE(setup.empty());

        EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder), setup), 1u);
        EXPECT_EQ(ErrorLogMessage().rfind(c.message, 0), 0u) << ErrorLogMessage();
        ExpectNothingInstalled(folder);
        ForgetInstallations();
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace vidlark::test
