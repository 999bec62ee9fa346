/*
 * Checks how an install folder is judged, first by its text alone, then against the drives,
 * shares, files and product records that are really there, and last which folder a run submits to
 * that check. RefuseFolderText and CheckInstallFolder both return an optional FolderRefusal, which
 * is empty when the folder is accepted. The Describe overloads bring the expected and the actual
 * result into the same line of text, so one comparison covers fault, subject and limit. The
 * refusal's detail is not part of that line and is checked apart, because these tests do not fix
 * its wording.
 */
#include "install/folder_check.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vidlark {
namespace {

// Builds the refusal a table row expects. Its detail stays empty, which does no harm because
// Describe leaves that field out.
FolderRefusal Refusal(FolderFault fault, std::wstring subject, std::size_t limit = 0)
{
    FolderRefusal refusal;
    refusal.fault = fault;
    refusal.subject = std::move(subject);
    refusal.limit = limit;
    return refusal;
}

// Characters outside ASCII become '?', so subjects that differ only in such letters give the same
// text. A row that must tell them apart needs another comparison.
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

// Wraps a table row for the overload above. Without a fault the result is "accepted", and the
// row's subject and limit play no part.
std::string Describe(std::optional<FolderFault> fault, const std::wstring& subject, std::size_t limit)
{
    return Describe(fault ? std::optional<FolderRefusal>(Refusal(*fault, subject, limit)) : std::nullopt);
}

TEST(FolderText, RefusesWhatNoInstallCouldUseAndNamesThePartAtFault)
{
    // The installation's longest file has 40 characters: a folder of 218
    // leaves it exactly the 259 that MAX_PATH allows a file path.
    constexpr std::size_t longestFile = 40;
    // "C:\" and 215 letters make 218 characters; a separator and the 40 of the longest file bring
    // that to 259. The rows below show that one more letter is refused, while a trailing backslash
    // is not counted.
    const std::wstring longest = L"C:\\" + std::wstring(215, L'a');
    struct Case {
        std::wstring typed;
        std::optional<FolderFault> fault;
        std::wstring subject;
        std::size_t limit = 0;
    };
    // For forbidden characters and reserved names the subject is the single path part, exactly as
    // typed. For a drive root it is the resolved path, so "C:/Apps/.." is reported as "C:\".
    // Spaces in front are not trimmed, which is why " C:\Apps\Vidlark" is no full path.
    const Case cases[] = {
        {L"", FolderFault::Blank, L""},
        {L"   ", FolderFault::Blank, L""},
        {L"\t \u3000", FolderFault::Blank, L""},
        {L"C:\\Apps\\bad<name>|x?\\Vidlark", FolderFault::ForbiddenCharacters, L"bad<name>|x?"},
        {L"C:\\Apps\\Vid:lark", FolderFault::ForbiddenCharacters, L"Vid:lark"},
        {L"C:\\Apps\\Vid\"lark\"", FolderFault::ForbiddenCharacters, L"Vid\"lark\""},
        {L"C:\\Apps\\Vid\x1Flark", FolderFault::ForbiddenCharacters, L"Vid\x1Flark"},
        // Windows keeps these names for devices: "C:\\Apps\\con" would be the
        // console, named as typed and not as the system rewrites it.
        {L"C:\\Apps\\con", FolderFault::ReservedName, L"con"},
        {L"C:\\Apps\\CON", FolderFault::ReservedName, L"CON"},
        {L"C:\\Apps\\Nul.txt\\Vidlark", FolderFault::ReservedName, L"Nul.txt"},
        {L"C:\\Apps\\com1 \\Vidlark", FolderFault::ReservedName, L"com1 "},
        {L"C:\\Apps\\LPT9", FolderFault::ReservedName, L"LPT9"},
        {L"C:\\Apps\\console", std::nullopt, L""},
        {L"C:\\Apps\\COM10", std::nullopt, L""},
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
        // The text after << puts the typed path in the subject's place, so a failed row that
        // expects a refusal shows its input.
        EXPECT_EQ(Describe(refusal), Describe(c.fault, c.subject, c.limit)) << Describe(c.fault, c.typed, 0);
        if (refusal) {
            EXPECT_FALSE(refusal->detail.empty()) << "nothing for the setup log";
        }
    }
    // Without a file to leave room for, the folder itself is the limit.
    const std::wstring longestFolder = L"C:\\" + std::wstring(244, L'a');
    // "C:\" and 244 letters make 247, the longest folder accepted, and one letter more is refused
    // with that limit. In the table above the 40-character file sets the tighter bound of 218.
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
    // GetLogicalDrives returns one bit for each letter, with A as bit 0, so Q is bit 16 and Y bit
    // 24. The loop ends at the first letter whose bit is clear.
    for (wchar_t letter = L'Q'; letter <= L'Y' && missingDrive == 0; ++letter) {
        if ((GetLogicalDrives() & (1u << (letter - L'A'))) == 0) {
            missingDrive = letter;
        }
    }
    // The test needs one free letter from Q to Y and fails here, rather than skipping, if there is
    // none.
    ASSERT_NE(missingDrive, 0) << "every drive letter is taken";
    const std::wstring drive = std::wstring(1, missingDrive) + L":";

    struct Case {
        std::wstring typed;
        std::optional<FolderFault> fault;
        std::wstring subject;
    };
    // The subject is the part that stands in the way, not the whole path typed: the drive without
    // its backslash, the share without the folder, or the file even when the path goes on below
    // it. Folders that do not exist yet are accepted. The share row relies on no machine named
    // nosuch answering.
    const Case cases[] = {
        {drive + L"\\Apps\\Vidlark", FolderFault::NoSuchDrive, drive},
        {L"\\\\nosuch\\share\\V", FolderFault::UnreachableShare, L"\\\\nosuch\\share"},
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

// Another product's record in the folder: the run refuses to touch it, so
// the check refuses it first, naming the record, rather than accepting the
// folder or throwing out of the page.
TEST(InstallFolderCheck, RefusesAFolderThatHoldsAnotherProductsRecord)
{
    const test::TempFolder temp;
    const std::wstring folder = temp / L"Vidlark";
    const std::string foreign = "{\"product\": \"Orvanta Media Downloader\"}";
    struct Case {
        const char* name;
        std::vector<std::pair<std::wstring, std::string>> files;
        std::optional<FolderFault> fault;
        std::wstring subject;
    };
    // A marker that cannot be parsed counts as foreign here, although RefuseDowngrade lets a torn
    // one pass. A files manifest on its own is refused as well, but it is accepted beside this
    // product's partial marker.
    const Case cases[] = {
        {"another product's marker", {{L".vidlark-install.json", foreign}}, FolderFault::ForeignFile,
         L".vidlark-install.json"},
        {"an unreadable marker", {{L".vidlark-install.json", "{\"product\": "}}, FolderFault::ForeignFile,
         L".vidlark-install.json"},
        {"a files manifest without a marker", {{L".vidlark-files.json", "[\"Vidlark.exe\"]"}},
         FolderFault::ForeignFile, L".vidlark-files.json"},
        {"this product's marker", {{L".vidlark-install.json", "{\"product\": \"Vidlark\"}"}}, std::nullopt, L""},
        // An install stopped as it renamed its marker into place: the next
        // run finishes it.
        {"this product's marker not yet in place",
         {{L".vidlark-install.json.partial", "{\"product\": \"Vidlark\"}"}, {L".vidlark-files.json", "[]"}},
         std::nullopt, L""},
        {"other files", {{L"notes.txt", "the user's"}}, std::nullopt, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the folder, since a record left by the case before could decide
        // the result. Writing the first file creates the folder again.
        std::filesystem::remove_all(folder);
        for (const auto& [name, content] : c.files) {
            test::WriteFileBytes(std::filesystem::path(folder) / name, content);
        }
        std::optional<FolderRefusal> refusal;
        // Declared outside the macro and assigned inside it, so the result is still there for the
        // checks that follow.
        ASSERT_NO_THROW(refusal = CheckInstallFolder(folder));
        EXPECT_EQ(Describe(refusal), Describe(c.fault, c.subject, 0));
        if (refusal) {
            // The subject holds only the record's file name, so the folder's path has to be in the
            // detail.
            EXPECT_NE(refusal->detail.find(folder), std::wstring::npos) << "the log would not say where";
        }
    }
}

// A silent or passive install checks the folder it was given as typed, or
// the one it would choose; a repair, an uninstall and the test modes keep
// the installation's folder, as the options page does.
TEST(InstallFolderCheck, AnInstallRunChecksItsFolderAsTyped)
{
    // Applies one change to default options, so each case states only what differs from a plain
    // run.
    const auto options = [](auto change) {
        Options made;
        change(made);
        return made;
    };
    // A relative folder comes back unchanged and not resolved, which leaves the check able to
    // refuse it as no full path.
    EXPECT_EQ(FolderToCheck(options([](Options& o) { o.installDir = L"relative\\dir"; })), L"relative\\dir");
    EXPECT_EQ(FolderToCheck(options([](Options& o) { o.installDir = L"C:\\Apps\\con"; o.silent = true; })),
              L"C:\\Apps\\con");
    EXPECT_FALSE(FolderToCheck(options([](Options&) {})).empty()) << "the folder chosen for the run";
    for (const auto& change : std::vector<std::function<void(Options&)>>{
             [](Options& o) { o.repair = true; }, [](Options& o) { o.uninstall = true; },
             [](Options& o) { o.testCoreExtract = true; }, [](Options& o) { o.testRuntimeDownload = true; }}) {
        // The folder is set before the mode, so the empty result shows that the mode outweighs a
        // folder given explicitly.
        EXPECT_EQ(FolderToCheck(options([&](Options& o) {
                      o.installDir = L"relative\\dir";
                      change(o);
                  })),
                  L"");
    }
}

}  // namespace
}  // namespace vidlark
