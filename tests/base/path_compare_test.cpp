#include "base/path_compare.h"

#include <gtest/gtest.h>

namespace vidlark {
namespace {

TEST(PathCompare, FoldersMatchIgnoringCaseAndATrailingSeparator)
{
    const struct {
        const wchar_t* left;
        const wchar_t* right;
        bool same;
    } cases[] = {
        {L"C:\\Apps\\Vidlark", L"C:\\Apps\\Vidlark", true},
        {L"C:\\Apps\\Vidlark\\", L"C:\\Apps\\Vidlark", true},
        {L"c:\\apps\\VIDLARK", L"C:\\Apps\\Vidlark//", true},
        {L"C:\\Apps\\Видларк", L"c:\\apps\\ВИДЛАРК\\", true},
        {L"C:\\Apps\\Vidlark\\sub", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark2", L"C:\\Apps\\Vidlark", false},
        // Nothing else is normalised.
        {L"C:\\Apps\\.\\Vidlark", L"C:\\Apps\\Vidlark", false},
        {L"C:/Apps/Vidlark", L"C:\\Apps\\Vidlark", false},
        // A root keeps its separator.
        {L"C:\\", L"C:", false},
        {L"C:\\\\", L"C:\\", true},
        {L"", L"\\", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SameFolderText(test.left, test.right), test.same) << test.left << L" | " << test.right;
        EXPECT_EQ(SameFolderText(test.right, test.left), test.same);
    }
}

// Sets of names are keyed by the folded text: wherever folding and the
// comparison part, a set takes two files for one or one for two.
TEST(PathCompare, FoldedTextsAreEqualExactlyWhenTheComparisonFindsTheTextsEqual)
{
    const wchar_t* const texts[] = {
        L"Vidlark.exe", L"VIDLARK.EXE", L"Видео", L"ВИДЕО", L"σς", L"ΣΣ", L"ı", L"I", L"i", L"İ", L"ß", L"ẞ",
        L"\u212A", L"K", L"k", L"ǅ", L"Ǆ", L"ǆ", L"ａ", L"Ａ",
        // Deseret capital and small long I, a letter pair beyond the basic plane.
        L"\U00010400", L"\U00010428", L"x\U00010400y", L"X\U00010428Y",
        // Lone surrogates, as a name may hold them.
        L"\xD801", L"\xDC00", L"",
    };
    for (const wchar_t* left : texts) {
        for (const wchar_t* right : texts) {
            EXPECT_EQ(FoldedPathText(left) == FoldedPathText(right), SamePathText(left, right))
                << left << L" | " << right;
        }
    }
}

TEST(PathCompare, InsideAFolderMeansBelowOneOfItsElements)
{
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    } cases[] = {
        {L"\\\\?\\C:\\Apps\\Vidlark", L"\\\\?\\C:\\Apps\\Vidlark", true},
        {L"\\\\?\\C:\\Apps\\Vidlark\\sub", L"\\\\?\\C:\\Apps\\Vidlark", true},
        {L"\\\\?\\c:\\apps\\vidlark\\sub", L"\\\\?\\C:\\Apps\\Vidlark\\", true},
        {L"\\\\?\\C:\\Apps\\Vidlark2", L"\\\\?\\C:\\Apps\\Vidlark", false},
        {L"\\\\?\\C:\\Apps", L"\\\\?\\C:\\Apps\\Vidlark", false},
        {L"C:\\Apps", L"C:\\", true},
        {L"D:\\Apps", L"C:\\", false},
        {L"C:\\Apps", L"", false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(IsSameOrInsideFolder(test.path, test.folder), test.inside) << test.path << L" | " << test.folder;
    }
}

}  // namespace
}  // namespace vidlark
