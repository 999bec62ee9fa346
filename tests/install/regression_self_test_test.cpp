
/*
 * Runs the installer's self-test with its own rules, where it must pass, and with one rule at a
 * time replaced by a faulty one, where it must fail. The faulty removal functions come first and
 * are plugged into SelfTestRules, next to lambdas that spoil the version and path rules. Each
 * failing run gets a fresh folder, and the names left in it show how far the self-test got before
 * it gave up. The list of version probes is also compared with the rule it is meant to exercise.
 */
#include "base/errors.h"
#include "base/text_conversion.h"
#include "install/installation_manifests.h"
#include "install/regression_self_test.h"
#include "support/failure_matchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vidlark {
namespace {

namespace fs = std::filesystem;
using Listing = std::set<std::wstring>;

// None when the folder does not exist.
std::optional<Listing> Contents(const fs::path& folder)
{
    // A missing folder and an empty one must stay distinct: the first means the self-test never
    // got as far as creating it, the second that everything in it was deleted.
    if (!fs::exists(folder)) {
        return std::nullopt;
    }
    Listing listing;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        // Only the names at this level are collected; subfolders are not entered. A set makes the
        // comparison independent of the order in which the directory is read.
        listing.insert(entry.path().filename().wstring());
    }
    return listing;
}

// The classic fault: each entry is deleted as soon as it is resolved, so a bad
// entry late in the list comes too late to save the earlier ones.
void RemoveWhileValidating(const std::wstring& folder, const std::wstring& prefix, const std::string& identity)
{
    const std::wstring installManifest = InstallManifestPath(folder, prefix);
    const std::wstring filesManifest = FilesManifestPath(folder, prefix);
    if (!fs::exists(installManifest) || !fs::exists(filesManifest)) {
        return;
    }
    // The identity is still checked before the first deletion, so the order of resolving and
    // deleting is the one fault this function adds.
    if (ManifestProduct(ReadJsonFile(installManifest)) != identity) {
        throw BootstrapException(L"Installation identity does not match.");
    }
    for (const std::string& entry : FilesManifestEntries(ReadJsonFile(filesManifest))) {
        fs::remove(ResolveOwnedPath(folder, entry));
    }
    // Reached only when every entry resolved. If a later entry throws, both manifests stay while
    // the files already handled are gone, which is why the expected listing has the two manifests
    // and the user's file but no owned.json.
    fs::remove(filesManifest);
    fs::remove(installManifest);
}

// Cleans the whole folder once it is known to be an installation.
void RemoveEverythingOnceOwned(const std::wstring& folder, const std::wstring& prefix, const std::string& identity)
{
    // Noted before the removal, which takes the install manifest away when it succeeds; asked
    // afterwards, the answer would be no.
    const bool installed = fs::exists(InstallManifestPath(folder, prefix));
    RemoveOwnedFiles(folder, prefix, identity);
    if (installed) {
        // Runs only if the removal above did not throw, so a refused removal still leaves the
        // folder as it was. The fault shows only after a successful one, when user.json disappears
        // as well.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            fs::remove(entry.path());
        }
    }
}

// Validates everything and then forgets to delete.
void RemoveNothing(const std::wstring& folder, const std::wstring& prefix, const std::string& identity)
{
    if (!fs::exists(InstallManifestPath(folder, prefix))) {
        return;
    }
    if (ManifestProduct(ReadJsonFile(InstallManifestPath(folder, prefix))) != identity) {
        throw BootstrapException(L"Installation identity does not match.");
    }
    // Resolving is done for its exceptions alone and the path is dropped. Bad entries are
    // therefore still refused, and only the check that owned files are gone can notice the fault.
    for (const std::string& entry : FilesManifestEntries(ReadJsonFile(FilesManifestPath(folder, prefix)))) {
        ResolveOwnedPath(folder, entry);
    }
}

// The probes follow the required version, so that changing it in the
// product's facts leaves a self-test that still passes.
TEST(RuntimeVersionProbes, FollowTheRequiredVersion)
{
    using Probes = std::vector<std::pair<std::wstring, bool>>;
    // Turns the probes into plain pairs, which compare with == and print readably; the order of
    // the probes counts too.
    const auto listed = [](std::wstring_view required) {
        Probes probes;
        for (const RuntimeVersionProbe& probe : RuntimeVersionProbes(required)) {
            probes.emplace_back(probe.version, probe.supported);
        }
        return probes;
    };
    // Around the required version stand the next patch, a pre-release, the next minor, the
    // previous patch and the previous major. The last one, 9.0.13, also has a higher patch than
    // 10.0.12, so a rule that looked at the patch alone would accept it wrongly.
    EXPECT_EQ(listed(L"10.0.12"), (Probes{{L"10.0.12", true},
                                          {L"10.0.13", true},
                                          {L"10.0.12-preview.1", false},
                                          {L"10.1.0", false},
                                          {L"10.0.11", false},
                                          {L"9.0.13", false}}));
    // No patch before the first, no major before the first.
    EXPECT_EQ(listed(L"0.4.0"),
              (Probes{{L"0.4.0", true}, {L"0.4.1", true}, {L"0.4.0-preview.1", false}, {L"0.5.0", false}}));
    // Ties the probes to the real rule at the version the product requires, since the literal
    // versions above say nothing about that one.
    for (const RuntimeVersionProbe& probe : RuntimeVersionProbes(RequiredRuntimeVersion)) {
        EXPECT_EQ(IsSupportedRuntimeVersion(probe.version), probe.supported) << WideToUtf8(probe.version);
    }
}

TEST(RegressionSelfTest, PassesAndLeavesOnlyTheUserFileBehind)
{
    test::TempFolder base;

    RunRegressionSelfTest(base.Path().wstring());

    // The self-test cleans up its owned file and its manifests but leaves its folder, because the
    // user's file in it must survive the removal.
    EXPECT_EQ(Contents(base.Path()), Listing{L"ownership-test"});
    EXPECT_EQ(Contents(base.Path() / L"ownership-test"), Listing{L"user.json"});
}

TEST(RegressionSelfTest, FailsWhenARuleIsBrokenAndStopsAtTheFirstBrokenExpectation)
{
    SelfTestRules acceptsPreviews;
    acceptsPreviews.isSupportedRuntimeVersion = [](const std::wstring& version) {
        // The prefix test lets any suffix through: if 10.0.12 were required, "10.0.12-preview.1"
        // would pass although the real rule rejects it.
        return version.starts_with(RequiredRuntimeVersion) || IsSupportedRuntimeVersion(version);
    };
    SelfTestRules deletesBeforeValidating;
    deletesBeforeValidating.removeOwnedFiles = RemoveWhileValidating;
    SelfTestRules passesStreams;
    passesStreams.resolveOwnedPath = [](const std::wstring& base, std::string_view relative) {
        // Only names ending in ":stream" get a made-up path inside the folder; the rest go through
        // the real rule, so no other path check fails first.
        return relative.ends_with(":stream") ? base + L"\\owned.json:stream" : ResolveOwnedPath(base, relative);
    };
    SelfTestRules deletesUnlistedFiles;
    deletesUnlistedFiles.removeOwnedFiles = RemoveEverythingOnceOwned;
    SelfTestRules deletesNothing;
    deletesNothing.removeOwnedFiles = RemoveNothing;

    const struct {
        const char* name;
        // Held by reference, so the rule objects above must outlive the table.
        const SelfTestRules& rules;
        // What the test folder holds when the self-test gives up; none: never created.
        std::optional<Listing> left;
    } cases[] = {
        {"version rule accepts a pre-release", acceptsPreviews, std::nullopt},
        {"removal deletes before validating every entry", deletesBeforeValidating,
         Listing{L".vidlark-files.json", L".vidlark-install.json", L"user.json"}},
        {"path rule lets a stream through", passesStreams,
         Listing{L".vidlark-files.json", L".vidlark-install.json", L"owned.json", L"user.json"}},
        {"removal deletes unlisted files", deletesUnlistedFiles, Listing{}},
        {"removal validates and deletes nothing", deletesNothing,
         Listing{L".vidlark-files.json", L".vidlark-install.json", L"owned.json", L"user.json"}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that files left by one failure cannot appear in the
        // listing of the next.
        test::TempFolder base;
        EXPECT_THAT([&] { RunRegressionSelfTestWith(base.Path().wstring(), c.rules); },
                    test::ThrowsFailure(L"Native installer regression test failed."))
            << c.name;
        // With the version rule broken the folder does not exist at all, which shows that versions
        // are checked before any file is written.
        EXPECT_EQ(Contents(base.Path() / L"ownership-test"), c.left) << c.name;
    }
}

}  // namespace
}  // namespace vidlark
