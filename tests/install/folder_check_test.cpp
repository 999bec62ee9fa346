#include "install/folder_check.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

namespace vidlark {
namespace {

FolderRefusal Refusal(FolderFault fault, std::wstring subject, std::size_t limit = 0)
{
    FolderRefusal refusal;
    refusal.fault = fault;
    refusal.subject = std::move(subject);
    refusal.limit = limit;
    return refusal;
}

std::string Describe(const std::optional<FolderRefusal>& refusal)
{
    if (!refusal) {
        return "accepted";
    }
    std::string text = "fault " + std::to_string(static_cast<int>(refusal->fault)) + " subject \"";
    for (const wchar_t character : refusal->subject) {
        text += character < 128 ? static_cast<char>(character) : '?';
    }
    return text + "\" limit " + std::to_string(refusal->limit);
}

std::string Describe(std::optional<FolderFault> fault, const std::wstring& subject, std::size_t limit)
{
    return Describe(fault ? std::optional<FolderRefusal>(Refusal(*fault, subject, limit)) : std::nullopt);
}

TEST(FolderText, RefusesWhatNoInstallCouldUseAndNamesThePartAtFault)
{
    // The installation's longest file has 40 characters: a folder of 218
    // leaves it exactly the 259 that MAX_PATH allows a file path.
    constexpr std::size_t longestFile = 40;
    const std::wstring longest = L"C:\\" + std::wstring(215, L'a');
    struct Case {
        std::wstring typed;
        std::optional<FolderFault> fault;
        std::wstring subject;
        std::size_t limit = 0;
    };
    const Case cases[] = {
        {L"", FolderFault::Blank, L""},
        {L"   ", FolderFault::Blank, L""},
        {L"\t \u3000", FolderFault::Blank, L""},
        {L"C:\\Apps\\bad<name>|x?\\Vidlark", FolderFault::ForbiddenCharacters, L"bad<name>|x?"},
        {L"C:\\Apps\\Vid:lark", FolderFault::ForbiddenCharacters, L"Vid:lark"},
        {L"C:\\Apps\\Vid\"lark\"", FolderFault::ForbiddenCharacters, L"Vid\"lark\""},
        {L"C:\\Apps\\Vid\x1Flark", FolderFault::ForbiddenCharacters, L"Vid\x1Flark"},
        {L"Vidlark", FolderFault::NotFullPath, L"Vidlark"},
        {L"C:Vidlark", FolderFault::NotFullPath, L"C:Vidlark"},
        {L"\\Apps\\Vidlark", FolderFault::NotFullPath, L"\\Apps\\Vidlark"},
        {L" C:\\Apps\\Vidlark", FolderFault::NotFullPath, L" C:\\Apps\\Vidlark"},
        {L"C:\\", FolderFault::DriveRoot, L"C:\\"},
        {L"C:\\.", FolderFault::DriveRoot, L"C:\\"},
        {L"C:/Apps/..", FolderFault::DriveRoot, L"C:\\"},
        {L"\\\\server\\share", FolderFault::DriveRoot, L"\\\\server\\share"},
        {longest, std::nullopt, L""},
        {longest + L"\\", std::nullopt, L""},
        {longest + L"a", FolderFault::TooLong, longest + L"a", 218},
        {L"C:\\Apps\\Vidlark", std::nullopt, L""},
        {L"C:/Apps//Vidlark/", std::nullopt, L""},
        {L"C:\\Программы\\Vidlark", std::nullopt, L""},
        {L"\\\\server\\share\\Vidlark", std::nullopt, L""},
    };
    for (const Case& c : cases) {
        const std::optional<FolderRefusal> refusal = RefuseFolderText(c.typed, longestFile);
        EXPECT_EQ(Describe(refusal), Describe(c.fault, c.subject, c.limit)) << Describe(c.fault, c.typed, 0);
        if (refusal) {
            EXPECT_FALSE(refusal->detail.empty()) << "nothing for the setup log";
        }
    }
    // Without a file to leave room for, the folder itself is the limit.
    const std::wstring longestFolder = L"C:\\" + std::wstring(244, L'a');
    EXPECT_EQ(Describe(RefuseFolderText(longestFolder, 0)), "accepted");
    EXPECT_EQ(Describe(RefuseFolderText(longestFolder + L"a", 0)),
              Describe(FolderFault::TooLong, longestFolder + L"a", 247));
}

TEST(InstallFolderCheck, RefusesAMissingDriveAndAFileWhereAFolderMustBe)
{
    const test::TempFolder temp;
    test::WriteFileBytes(temp.Path() / L"R&D", "a file, not a folder");
    const std::wstring file = temp / L"R&D";

    wchar_t missingDrive = 0;
    for (wchar_t letter = L'Q'; letter <= L'Y' && missingDrive == 0; ++letter) {
        if ((GetLogicalDrives() & (1u << (letter - L'A'))) == 0) {
            missingDrive = letter;
        }
    }
    ASSERT_NE(missingDrive, 0) << "every drive letter is taken";
    const std::wstring drive = std::wstring(1, missingDrive) + L":";

    struct Case {
        std::wstring typed;
        std::optional<FolderFault> fault;
        std::wstring subject;
    };
    const Case cases[] = {
        {drive + L"\\Apps\\Vidlark", FolderFault::NoSuchDrive, drive},
        {file, FolderFault::FileInTheWay, file},
        {file + L"\\", FolderFault::FileInTheWay, file},
        {file + L"\\Apps\\Vidlark", FolderFault::FileInTheWay, file},
        {temp / L"Vidlark", std::nullopt, L""},
        {temp / L"Apps\\Vidlark", std::nullopt, L""},
        {temp.Path().wstring(), std::nullopt, L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(CheckInstallFolder(c.typed)), Describe(c.fault, c.subject, 0))
            << Describe(c.fault, c.typed, 0);
    }
}

}  // namespace
}  // namespace vidlark
