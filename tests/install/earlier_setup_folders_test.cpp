/*
 * Checks how folders left by earlier runs are recognised, working only on names and lists of
 * entries, without creating a folder. A folder name yields a process id or nothing. A list of
 * entries yields two separate answers, whether it carries the setup mark and whether it holds
 * nothing but a run's own files, and neither answer implies the other.
 */
#include "install/earlier_setup_folders.h"

#include "base/product_facts.h"
#include "base/setup_path.h"
#include "prereq/webview.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vidlark {
namespace {

// Only a name a run makes ("<prefix><pid>", "<prefix><pid>-<n>") gives the id
// of the process whose leftovers the folder may be.
TEST(SetupFolderProcessId, ReadsOnlyTheNamesARunMakes)
{
    const std::wstring prefix = TempFolderPrefix;
    // The refused names sit right beside accepted ones. 4294967295 is the largest 32-bit id, while
    // 4294967296 must give none rather than wrap round to 0. Leading zeros are refused in the id
    // and in the suffix, and a suffix starts at 1, so "12-1" passes where "12-0" and "12-01" do
    // not.
    const struct {
        std::wstring name;
        // Zero is a valid id in this table, so the lack of an id needs nullopt and cannot be shown
        // as 0.
        std::optional<uint32_t> id;
    } cases[] = {
        {prefix + L"1234", 1234u},
        {prefix + L"0", 0u},
        {prefix + L"4294967295", 4294967295u},
        {prefix + L"1234-1", 1234u},
        {prefix + L"1234-15", 1234u},
        {L"vidlarksetup-77", 77u},  // the folder's letter case is Windows'
        {prefix, std::nullopt},
        {prefix + L"4294967296", std::nullopt},
        {prefix + L"99999999999", std::nullopt},
        {prefix + L"0123", std::nullopt},
        {prefix + L"12a", std::nullopt},
        {prefix + L"-1", std::nullopt},
        {prefix + L"12-", std::nullopt},
        {prefix + L"12-0", std::nullopt},
        {prefix + L"12-01", std::nullopt},
        {prefix + L"12-1-1", std::nullopt},
        {prefix + L" 12", std::nullopt},
        {L"Other-1234", std::nullopt},
        {L"x" + prefix + L"1234", std::nullopt},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(SetupFolderProcessId(item.name), item.id) << std::string(item.name.begin(), item.name.end());
    }
}

// What an earlier run leaves is its mark, its downloads, its uninstaller copy
// and the staged payload; anything else, or a link, is someone else's.
TEST(HoldsOnlySetupFiles, AcceptsWhatRunsPutThereAndNothingElse)
{
    const std::wstring staging = StagingFolderName;
    // Payload paths use forward slashes and the entries found use backslashes, and letter case may
    // differ. So "extension/manifest.json" has to cover "EXTENSION\Manifest.json" below the
    // staging folder.
    const std::vector<std::string> payload = {"Vidlark.exe", "extension/manifest.json"};
    // An entry is given as its name, then whether it is a folder, then whether it is a link; what
    // is left out counts as false.
    const FoundEntry mark{SetupFolderMarkName};
    const struct {
        const char* name;
        std::vector<FoundEntry> entries;
        // Independent of the next field. An empty folder has no mark yet holds only setup files,
        // while a marked folder with notes.txt fails the second test.
        bool marked;
        bool onlySetupFiles;
    } cases[] = {
        {"an empty folder", {}, false, true},
        {"the mark alone", {mark}, true, true},
        {"every file a run makes",
         {mark,
          {UninstallerCopyName},
          {RuntimeInstallerFileName},
          {WebViewBootstrapperFileName},
          {staging, true},
          {staging + L"\\Vidlark.exe"},
          {staging + L"\\extension", true},
          {staging + L"\\EXTENSION\\Manifest.json"}},
         true,
         true},
        {"a file of another name", {mark, {L"notes.txt"}}, true, false},
        {"a staged file the payload does not have", {mark, {staging, true}, {staging + L"\\other.dll"}}, true, false},
        {"another folder", {mark, {L"photos", true}}, true, false},
        {"the mark as a folder", {{SetupFolderMarkName, true}}, false, false},
        {"the mark as a link", {{SetupFolderMarkName, false, true}}, false, false},
        {"a link among the staged files", {mark, {staging, true}, {staging + L"\\Vidlark.exe", false, true}}, true,
         false},
        {"the staging folder as a link", {mark, {staging, true, true}}, true, false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(CarriesSetupMark(item.entries), item.marked);
        EXPECT_EQ(HoldsOnlySetupFiles(item.entries, payload), item.onlySetupFiles);
    }
}

}  // namespace
}  // namespace vidlark
