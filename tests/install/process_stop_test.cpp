/*
 * Checks how running copies of the application are picked out and how long the stop waits for them
 * to end. Matching is split into two questions, whether a file name is one of the application's
 * executables and whether an image path lies directly in a given folder, and tables of inputs
 * answer both. A further test repeats the folder question on real directories, because a short
 * name exists only where the file system has made one. The wait is timed with tick counts against
 * an event that takes the place of a process.
 */
#include "install/process_stop.h"

#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

namespace vidlark {
namespace {

// The whole file name has to match. The setup and uninstall programs begin with the same letters
// as the application, so a prefix comparison would pick them too, and "Vidlark.exe.bak" would slip
// through the same way.
TEST(StopRunningApplications, MatchesBothApplicationsByNameIgnoringCase)
{
    struct Case {
        const wchar_t* name;
        bool expected;
    };
    const Case cases[] = {
        {L"Vidlark.exe", true},
        {L"VIDLARK.EXE", true},
        {L"OrvantaVurovUdizezariv.exe", true},
        {L"orvantavurovudizezariv.EXE", true},
        {L"VidlarkSetup.exe", false},
        {L"VidlarkSetup-uninstall.exe", false},
        {L"Vidlark", false},
        {L"Vidlark.exe.bak", false},
        {L"explorer.exe", false},
        {L"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(IsApplicationExecutableName(item.name), item.expected) << WideToUtf8(item.name);
    }
}

TEST(StopRunningApplications, MatchesOnlyExecutablesDirectlyInTheFolder)
{
    struct Case {
        const wchar_t* imagePath;
        const wchar_t* folder;
        bool expected;
    };
    // A trailing slash of either kind must not matter, and letter case is ignored beyond ASCII, as
    // the Cyrillic row shows. "Vidlark2" guards against comparing text without the separator:
    // "C:\Apps\Vidlark" is a prefix of that path but not its parent. A drive root keeps its
    // backslash and still counts as a folder, while an empty folder matches nothing, not even a
    // bare file name.
    const Case cases[] = {
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark", true},
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark\\", true},  // --dir as given
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark/", true},
        {L"C:\\APPS\\vidlark\\Vidlark.exe", L"c:\\apps\\VIDLARK", true},
        {L"C:\\Apps\\Vid lark\\Vidlark.exe", L"C:\\Apps\\Vid lark", true},
        {L"C:\\Программы\\Видларк\\Vidlark.exe", L"C:\\программы\\видларк\\", true},
        {L"C:\\Apps\\Vidlark\\sub\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark\\sub\\Vidlark.exe", L"C:\\Apps\\Vidlark\\", false},
        {L"C:\\Apps\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark2\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps", false},
        {L"D:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Vidlark.exe", L"C:\\", true},
        {L"Vidlark.exe", L"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(IsDirectlyInFolder(item.imagePath, item.folder), item.expected)
            << WideToUtf8(item.imagePath) << " in " << WideToUtf8(item.folder);
    }
}

// A copy started through the 8.3 short name of the installation folder, or a
// folder given by its short name, is the same folder.
TEST(StopRunningApplications, MatchesAFolderByItsShortNameToo)
{
    const test::TempFolder temp;
    const std::wstring longFolder = temp / L"Vidlark Apps Folder";
    std::filesystem::create_directories(longFolder + L"\\sub");
    std::wstring shortFolder(MAX_PATH, L'\0');
    // On success the call returns the length without the terminating null, so the resize trims the
    // buffer to the path itself. On failure it returns 0 and the string becomes empty, which the
    // next assertion catches.
    shortFolder.resize(GetShortPathNameW(longFolder.c_str(), shortFolder.data(), MAX_PATH));
    ASSERT_FALSE(shortFolder.empty());
    // A volume that makes no short names gives the long path back. The cases below would then
    // compare a folder with itself and prove nothing.
    ASSERT_NE(shortFolder, longFolder) << "no short name was made";
    struct Case {
        std::wstring imagePath;
        std::wstring folder;
        bool expected;
    };
    const Case cases[] = {
        {shortFolder + L"\\Vidlark.exe", longFolder, true},
        {longFolder + L"\\Vidlark.exe", shortFolder, true},
        {longFolder + L"\\Vidlark.exe", shortFolder + L"\\", true},
        {shortFolder + L"\\sub\\Vidlark.exe", longFolder, false},
        {longFolder + L"\\Vidlark.exe", shortFolder + L"\\sub", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(IsDirectlyInFolder(item.imagePath, item.folder), item.expected)
            << WideToUtf8(item.imagePath) << " in " << WideToUtf8(item.folder);
    }
}

// On Windows a terminated process keeps its image locked until it has really
// ended, so the stop must wait for that. An event stands in for the process:
// it cannot be terminated and is signalled only when the helper sets it.
TEST(StopRunningApplications, WaitsForTheEndedProcessUpToTheLimit)
{
    // A manual-reset event stays signalled once set, so the result does not depend on whether the
    // wait begins before or after SetEvent.
    const UniqueKernelHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(ended);
    // The thread uses the event by reference, so it is joined before the handle goes out of scope.
    std::thread ending([&] {
        Sleep(700);
        SetEvent(ended.Get());
    });
    const ULONGLONG start = GetTickCount64();
    EndProcessAndWait(ended.Get(), 10000);
    const ULONGLONG waited = GetTickCount64() - start;
    ending.join();
    // The clock starts after the thread does and ticks coarsely, so a 700 ms delay may measure a
    // little less; 600 leaves room for that. The upper bound lies well under the 10000 ms limit,
    // so a wait that ran to the limit instead of noticing the signal would fail.
    EXPECT_GE(waited, 600u);
    EXPECT_LT(waited, 5000u);

    // One that never ends is left after the limit.
    const UniqueKernelHandle never(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const ULONGLONG again = GetTickCount64();
    EndProcessAndWait(never.Get(), 300);
    // The same allowance for coarse ticks: 250 for a limit of 300.
    EXPECT_GE(GetTickCount64() - again, 250u);
}

}  // namespace
}  // namespace vidlark
