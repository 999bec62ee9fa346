/*
 * Checks two pieces of logic without opening a dialog: which folder the browse dialog starts in
 * for a given text in the box, and how a refused folder is explained in English and Russian. The
 * existing folders are passed in as a predicate and the refusals are built by hand, so the cases
 * name drives and shares that need not exist.
 */
#include "ui/folder_dialog.h"
#include "ui/folder_refusal_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vidlark {
namespace {

// Cuts each character down to one byte, which is right only for ASCII; it is used for test labels
// alone.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

FolderRefusal Refusal(FolderFault fault, std::wstring subject, std::size_t limit = 0)
{
    FolderRefusal refusal;
    refusal.fault = fault;
    refusal.subject = std::move(subject);
    refusal.limit = limit;
    return refusal;
}

TEST(FolderDialogStart, OpensAtTheFolderInTheBoxOrItsNearestExistingParent)
{
    // The lookup is exact: ordinary folders are listed without a closing backslash, the drive and
    // share roots with one. A query for "C:\Apps\" would not match.
    const std::set<std::wstring> folders = {L"C:\\", L"C:\\Apps", L"C:\\Apps\\Vidlark", L"\\\\server\\share\\"};
    const auto isFolder = [&](const std::wstring& path) { return folders.count(path) == 1; };
    // Each pair is the box text and the expected start. "C:\Apps\New\Deeper\Vidlark" has three
    // missing levels and must lead to "C:\Apps".
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\Apps\\Vidlark", L"C:\\Apps\\Vidlark"},
        {L"C:\\Apps\\Vidlark\\", L"C:\\Apps\\Vidlark"},
        {L"C:/Apps/./Vidlark", L"C:\\Apps\\Vidlark"},
        {L"C:\\Apps\\New", L"C:\\Apps"},
        {L"C:\\Apps\\New\\Deeper\\Vidlark", L"C:\\Apps"},
        {L"C:\\Elsewhere", L"C:\\"},
        {L"C:\\", L"C:\\"},
        {L"\\\\server\\share\\Vidlark", L"\\\\server\\share\\"},
        {L"Q:\\Apps\\Vidlark", L""},  // no such drive: the dialog's own start
        {L"Vidlark", L""},            // relative: nothing to start from
        {L"   ", L""},
        {L"", L""},
    };
    for (const auto& [boxText, start] : cases) {
        EXPECT_EQ(DialogStartFolder(boxText, isFolder), start) << Narrow(boxText);
    }
}

TEST(FolderRefusalText, EachFaultHasItsOwnSentenceInBothLanguagesNamingThePartAtFault)
{
    const FolderRefusal refusals[] = {
        Refusal(FolderFault::Blank, L""),
        Refusal(FolderFault::ForbiddenCharacters, L"bad<name>|x?"),
        Refusal(FolderFault::ReservedName, L"CON"),
        Refusal(FolderFault::NotFullPath, L"Vidlark"),
        Refusal(FolderFault::DriveRoot, L"D:\\"),
        Refusal(FolderFault::TooLong, L"C:\\aaaa", 218),
        Refusal(FolderFault::NoSuchDrive, L"Q:"),
        Refusal(FolderFault::UnreachableShare, L"\\\\nosuch\\share"),
        Refusal(FolderFault::FileInTheWay, L"C:\\windows\\win.ini"),
        Refusal(FolderFault::ForeignFile, L"Vidlark.exe"),
    };
    // Shared by both languages, so the ten faults must give twenty different sentences.
    std::set<std::wstring> seen;
    for (const FolderRefusal& refusal : refusals) {
        for (const wchar_t* language : {L"en", L"ru"}) {
            const std::wstring sentence = RefusalSentence(refusal, language);
            SCOPED_TRACE(Narrow(language) + " fault " + std::to_string(static_cast<int>(refusal.fault)));
            EXPECT_TRUE(seen.insert(sentence).second) << "said twice";
            // The sentence for a path that is too long states the limit instead of repeating the
            // path.
            if (refusal.fault != FolderFault::TooLong) {
                EXPECT_NE(sentence.find(refusal.subject), std::wstring::npos) << "the part at fault is not named";
            }
            // The subjects above hold no Cyrillic letters, so any found here come from the
            // sentence itself.
            const bool cyrillic = sentence.find_first_of(L"абвгдеёжзийклмнопрстуфхцчшщъыьэюя") != std::wstring::npos;
            EXPECT_EQ(cyrillic, std::wstring(language) == L"ru");
        }
    }
    EXPECT_EQ(RefusalSentence(Refusal(FolderFault::DriveRoot, L"D:\\"), L"en"),
              L"Vidlark cannot be installed into the root of a drive (D:\\). Choose a folder on it, such as "
              L"D:\\Vidlark.");
}

// After "не более" the noun is singular when the number ends in 1 but not in 11: 221 takes
// "символа", 211 takes "символов".
TEST(FolderRefusalText, TheRussianLimitAgreesWithItsNumber)
{
    const std::pair<std::size_t, const wchar_t*> cases[] = {
        {218, L"не более 218 символов."}, {221, L"не более 221 символа."}, {211, L"не более 211 символов."},
        {201, L"не более 201 символа."},  {1, L"не более 1 символа."},     {247, L"не более 247 символов."},
    };
    for (const auto& [limit, ending] : cases) {
        const std::wstring sentence = RefusalSentence(Refusal(FolderFault::TooLong, L"", limit), L"ru");
        EXPECT_TRUE(sentence.ends_with(ending)) << limit;
    }
    EXPECT_EQ(RefusalSentence(Refusal(FolderFault::TooLong, L"", 218), L"en"),
              L"The folder path is too long: use at most 218 characters.");
}

}  // namespace
}  // namespace vidlark
