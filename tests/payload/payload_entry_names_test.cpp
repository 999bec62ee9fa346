/*
 * Checks that a list of payload entry paths is refused when two of its entries could not both be
 * unpacked. The paths go one by one, in list order, into a shared set of names, and the text of
 * the first refusal is compared with the expected message. Letter case, doubled slashes and "."
 * elements do not make two names different.
 */
#include "payload/payload_entry_names.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidlark {
namespace {

// The message for the first entry of `paths` that an earlier one conflicts
// with, or empty when every entry names a file of its own.
std::wstring FirstConflict(const std::vector<std::string>& paths)
{
    // Built anew on each call, so the entries of one case cannot conflict with those of another.
    PayloadEntryNames names;
    try {
        for (const std::string& path : paths) {
            AddPayloadEntryName(names, path);
        }
    } catch (const BootstrapException& refusal) {
        return refusal.Message();
    }
    return {};
}

TEST(PayloadEntryNames, RefusesTwoEntriesForOneFileAndAFileUsedAsAFolderInEitherOrder)
{
    const std::wstring same = L"Two payload entries name the same file: ";
    const std::wstring folder = L"A payload entry uses a file as a folder: ";
    const struct {
        std::vector<std::string> paths;
        // Empty when all paths are accepted. Otherwise it ends with the later entry, in its own
        // letter case but normalized: "./extension//Manifest.json" is reported as
        // extension\Manifest.json.
        std::wstring refusal;
    } cases[] = {
        {{"Vidlark.exe", "extension/manifest.json", "extension/icons/icon16.png", "extension/icons/icon32.png"}, L""},
        {{"a/b", "a.b", "ab"}, L""},
        {{"Vidlark.exe", "Vidlark.exe"}, same + L"Vidlark.exe"},
        {{"Vidlark.exe", "VIDLARK.EXE"}, same + L"VIDLARK.EXE"},
        {{"видео/Файл.txt", "ВИДЕО/файл.TXT"}, same + L"ВИДЕО\\файл.TXT"},
        {{"extension/manifest.json", "./extension//Manifest.json"}, same + L"extension\\Manifest.json"},
        {{"Vidlark.exe", "Vidlark.exe/inner.txt"}, folder + L"Vidlark.exe\\inner.txt"},
        {{"extension/icons/icon16.png", "Extension/Icons"}, folder + L"Extension\\Icons"},
        {{"extension/icons/icon16.png", "EXTENSION"}, folder + L"EXTENSION"},
        {{"a/b/c", "A/b/C/d"}, folder + L"A\\b\\C\\d"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstConflict(c.paths), c.refusal) << c.paths.back();
    }
}

}  // namespace
}  // namespace vidlark
