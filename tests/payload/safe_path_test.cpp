#include "payload/safe_path.h"

#include "base/errors.h"
#include "link_fixture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace vidlark {
namespace {

using test::LinkFixture;
using test::TempFolder;

const std::wstring LinksMessage = L"Installation paths cannot contain links or junctions.";
const std::wstring UnsafePath = L"Unsafe path in installation manifest.";
const std::wstring UnsafeParent = L"Unsafe parent path in installation manifest.";

// The refusal message, or L"" when the path was accepted (then `resolved`
// holds the result).
std::wstring Refusal(const std::wstring& base, std::string_view relative, std::wstring* resolved = nullptr)
{
    try {
        const std::wstring path = ResolveOwnedPath(base, relative);
        if (resolved != nullptr) {
            *resolved = path;
        }
        return L"";
    } catch (const BootstrapException& refusal) {
        return refusal.Message();
    }
}

struct TextCase {
    std::string relative;
    std::wstring refusal;  // empty: accepted
};

TEST(ResolveOwnedPathTest, RefusesRootedEmptyColonAndNulThenParentElements)
{
    const TextCase cases[] = {
        {"", UnsafePath},
        {"\\outside", UnsafePath},
        {"/outside", UnsafePath},
        {"C:\\outside", UnsafePath},
        {"C:/outside", UnsafePath},
        {"C:outside", UnsafePath},
        {"\\\\server\\share\\file", UnsafePath},
        {"//server/share/file", UnsafePath},
        {"\\\\?\\C:\\outside", UnsafePath},
        {"\\\\.\\pipe\\outside", UnsafePath},
        {"\\??\\C:\\outside", UnsafePath},
        {"owned.json:stream", UnsafePath},
        {"folder/owned.json:", UnsafePath},
        {std::string("owned\0.json", 11), UnsafePath},
        {std::string("owned.json\0", 11), UnsafePath},
        // Device names, in any element, with any extension and letter case.
        {"NUL", UnsafePath},
        {"aux", UnsafePath},
        {"nul.txt", UnsafePath},
        {"sub/CON", UnsafePath},
        {"Com1 .log/file", UnsafePath},
        {"lpt9", UnsafePath},
        {"COM0.tar.gz", UnsafePath},
        {"conin$", UnsafePath},
        {"CONOUT$.txt", UnsafePath},
        {"prn./x", UnsafePath},
        {"../CON", UnsafePath},
        {"COM\xC2\xB9.txt", UnsafePath},
        {"sub/lpt\xC2\xB3", UnsafePath},
        {"Com\xC2\xB2 .log", UnsafePath},
        {"COM\xE2\x81\xB4.txt", L""},  // superscript four: no port
        {"console.log", L""},
        {"com10", L""},
        {"lpt", L""},
        {"auxiliary/nul_", L""},
        {"x.nul", L""},
        // Form and characters are judged before parent elements.
        {"/../outside", UnsafePath},
        {"../outside:stream", UnsafePath},
        {"../outside", UnsafeParent},
        {"../outside.json", UnsafeParent},
        {"..", UnsafeParent},
        {"a/..", UnsafeParent},
        {"a/../b", UnsafeParent},
        {"a\\..\\b", UnsafeParent},
        {"a//..\\/b", UnsafeParent},
        {"a/../", UnsafeParent},
        // Names Windows opens as another name: trailing dots and blanks go.
        {"...", UnsafePath},
        {".../x", UnsafePath},
        {".. /x", UnsafePath},
        {"x/notes.", UnsafePath},
        {"draft /x", UnsafePath},
        {"..a/b..", UnsafePath},
        {"./a", L""},
        {"a/./b", L""},
        {"..a/b", L""},
        {".hidden", L""},
    };
    const TempFolder base;
    for (const TextCase& item : cases) {
        SCOPED_TRACE("relative path: \"" + item.relative + "\"");
        EXPECT_EQ(Refusal(base.Path().wstring(), item.relative), item.refusal);
    }
}

TEST(ResolveOwnedPathTest, JoinsWithOneBackslashAndWritesTheRelativeSeparatorsAsBackslashes)
{
    struct JoinCase {
        std::wstring base;
        std::string relative;
        std::wstring expected;
    };
    const TempFolder folder;
    const std::wstring base = folder.Path().wstring();
    const JoinCase cases[] = {
        {base, "owned.json", base + L"\\owned.json"},
        // Failure messages name these paths: "extension/content.js" must read
        // as a Windows path there.
        {base, "a/b", base + L"\\a\\b"},
        {base, "extension/icons/icon16.png", base + L"\\extension\\icons\\icon16.png"},
        {base, "a\\b", base + L"\\a\\b"},
        {base, "a//b/", base + L"\\a\\\\b\\"},
        {base, "./a", base + L"\\.\\a"},
        {base + L"\\", "a/b", base + L"\\a\\b"},
        {base + L"/", "a", base + L"/a"},
        // Neither the base nor the target has to exist yet.
        {base + L"\\missing\\deeper", "new/file.txt", base + L"\\missing\\deeper\\new\\file.txt"},
        {base, "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/\xD1\x84.txt", base + L"\\\x043F\x0430\x043F\x043A\x0430\\\x0444.txt"},
    };
    for (const JoinCase& item : cases) {
        SCOPED_TRACE("relative path: \"" + item.relative + "\"");
        std::wstring resolved;
        ASSERT_EQ(Refusal(item.base, item.relative, &resolved), L"");
        EXPECT_EQ(resolved, item.expected);
    }
}

TEST(ResolveOwnedPathTest, InvalidUtf8FailsWithTheConversionErrorNotARefusal)
{
    const TempFolder base;
    for (const std::string& relative : {std::string("\xFF"), std::string("a/\xC3"), std::string("\xC0\xAF..")}) {
        SCOPED_TRACE(relative);
        EXPECT_THROW(ResolveOwnedPath(base.Path().wstring(), relative), std::system_error);
    }
}

TEST(ResolveOwnedPathTest, BaseWithoutAnAbsoluteFormFailsWithTheFileSystemError)
{
    try {
        ResolveOwnedPath(L"", "owned.json");
        FAIL() << "an empty base was accepted";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_NE(std::string(error.what()).find("absolute"), std::string::npos) << error.what();
    }
}

// The links below come from link_fixture.cmake.
TEST(ResolveOwnedPathTest, RefusesLinksAboveAtAndBelowTheBase)
{
    ASSERT_TRUE(test::LinkFixtureIsReady());
    const std::wstring linked = LinkFixture + L"\\link-to-real";
    const std::wstring owner = LinkFixture + L"\\owner";
    struct LinkCase {
        std::wstring base;
        std::string relative;
        std::wstring refusal;  // empty: accepted
    };
    const LinkCase cases[] = {
        // The base itself, with or without a trailing separator.
        {linked, "owned.json", LinksMessage},
        {linked + L"\\", "owned.json", LinksMessage},
        // A link above the base, whether the base exists or not.
        {linked + L"\\base", "sub/owned.json", LinksMessage},
        {linked + L"\\base\\missing", "owned.json", LinksMessage},
        // The walk above the base comes first: whatever the relative path says.
        {linked + L"\\base", "../outside", LinksMessage},
        {linked + L"\\base", "C:\\outside", LinksMessage},
        {linked + L"\\base", "\xFF", LinksMessage},
        // The same folders reached without the link pass.
        {LinkFixture + L"\\real\\base", "sub/owned.json", L""},
        // A link at a subfolder: everything through it is refused...
        {owner, "linked", LinksMessage},
        {owner, "linked/owned.json", LinksMessage},
        {owner, "linked\\base\\sub\\owned.json", LinksMessage},
        {owner, "./linked//owned.json", LinksMessage},
        // ...the target itself being a link too...
        {owner, "owned.json", LinksMessage},
        // ...while its siblings and paths not yet made pass.
        {owner, "sibling/owned.json", L""},
        {owner, "new/owned.json", L""},
        // Parent elements are refused before anything below the base is read.
        {owner, "linked/../sibling", UnsafeParent},
    };
    for (const LinkCase& item : cases) {
        SCOPED_TRACE(testing::Message() << "relative path \"" << item.relative << "\" below "
                                        << std::filesystem::path(item.base).string());
        EXPECT_EQ(Refusal(item.base, item.relative), item.refusal);
    }
}

// One resolver for a whole operation reads each folder once: what it has
// found clear must not let a link through on a later path.
TEST(ResolveOwnedPathTest, OneResolverForManyPathsRefusesWhatSingleCallsRefuse)
{
    ASSERT_TRUE(test::LinkFixtureIsReady());
    struct Step {
        std::string relative;
        std::wstring refusal;  // empty: accepted
    };
    // In order, through one resolver on "owner".
    const Step steps[] = {
        {"sibling/owned.json", L""},
        // A clear folder of the same name deeper down is another folder.
        {"sibling/linked/owned.json", L""},
        {"linked/owned.json", LinksMessage},
        // The last element is read every time, its folder being known clear.
        {"owned.json", LinksMessage},
        {"./owned.json", LinksMessage},
        {"sibling/../owned.json", UnsafeParent},
        {"sibling/again.json", L""},
        {"linked", LinksMessage},
        // A refused path leaves nothing behind that lets a later one through.
        {"linked/owned.json", LinksMessage},
    };
    OwnedPathResolver resolver(LinkFixture + L"\\owner");
    for (const Step& step : steps) {
        SCOPED_TRACE("relative path: \"" + step.relative + "\"");
        std::wstring refusal;
        try {
            resolver.Resolve(step.relative);
        } catch (const BootstrapException& error) {
            refusal = error.Message();
        }
        EXPECT_EQ(refusal, step.refusal);
    }
    // The base is read when the resolver is made.
    EXPECT_THROW(OwnedPathResolver(LinkFixture + L"\\link-to-real\\base"), BootstrapException);
}

}  // namespace
}  // namespace vidlark
