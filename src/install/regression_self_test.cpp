/*
 * Puts the runtime version rule, the removal of owned files and the path rule through cases with
 * known answers, and throws one fixed message at the first wrong answer. The version probes come
 * first; the file cases then build a small installation in a folder of their own and run in a
 * fixed order, because each starts from the files the one before left. The rules are called
 * through SelfTestRules, so the same sequence can run against the real functions or against
 * replacements.
 */
#include "install/regression_self_test.h"

#include "base/errors.h"
#include "base/file_system.h"
#include "base/product_identity.h"
#include "base/text_conversion.h"
#include "install/installation_manifests.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vidlark {

// The probes are derived from `required`, so they follow a changed requirement. For "8.0.5" the
// supported ones are 8.0.5 and 8.0.6; the refused ones are 8.0.5-preview.1, 8.1.0, 8.0.4 and
// 7.0.6.
std::vector<RuntimeVersionProbe> RuntimeVersionProbes(std::wstring_view required)
{
    unsigned numbers[3] = {};
    std::wstring_view rest = required;
    // Three numbers must be there: with "8.0" the third pass finds an empty text, and std::stoul
    // throws std::invalid_argument.
    for (unsigned& number : numbers) {
        const size_t end = std::min(rest.find(L'.'), rest.size());
        number = static_cast<unsigned>(std::stoul(std::wstring(rest.substr(0, end))));
        // The last number has no dot after it, so the step past the dot is capped at what is left;
        // remove_prefix beyond the end is undefined.
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    const auto version = [](unsigned major, unsigned minor, unsigned patch) {
        return std::to_wstring(major) + L"." + std::to_wstring(minor) + L"." + std::to_wstring(patch);
    };
    const auto [major, minor, patch] = numbers;
    std::vector<RuntimeVersionProbe> probes = {
        {version(major, minor, patch), true},
        {version(major, minor, patch + 1), true},
        {std::wstring(required) + L"-preview.1", false},
        {version(major, minor + 1, 0), false},
    };
    // The parts are unsigned: for patch 0 the subtraction would wrap to a huge patch number, which
    // the rule may rightly accept.
    if (patch > 0) {
        probes.push_back({version(major, minor, patch - 1), false});
    }
    if (major > 0) {
        probes.push_back({version(major - 1, minor, patch + 1), false});
    }
    return probes;
}

namespace {

[[noreturn]] void Fail()
{
    throw BootstrapException(L"Native installer regression test failed.");
}

void Expect(bool condition)
{
    if (!condition) {
        Fail();
    }
}

// Only a BootstrapException counts as a refusal; anything else is a fault of
// its own and passes through with its own message.
template <typename Operation>
void ExpectRefusal(Operation operation)
{
    try {
        operation();
    } catch (const BootstrapException&) {
        return;
    }
    // Outside the try block on purpose: inside it, the exception that Fail throws would be caught
    // as the expected refusal.
    Fail();
}

}  // namespace

void RunRegressionSelfTest(const std::wstring& baseFolder)
{
    RunRegressionSelfTestWith(baseFolder, SelfTestRules{});
}

void RunRegressionSelfTestWith(const std::wstring& baseFolder, const SelfTestRules& rules)
{
    // The version rule first, before anything touches the disk.
    for (const RuntimeVersionProbe& probe : RuntimeVersionProbes(RequiredRuntimeVersion)) {
        Expect(rules.isSupportedRuntimeVersion(probe.version) == probe.supported);
    }

    const ProductIdentity& current = CurrentProduct();
    const ProductIdentity& legacy = LegacyProduct();
    const std::string currentIdentity = WideToUtf8(current.displayName);

    const std::filesystem::path folder = std::filesystem::path(baseFolder) / L"ownership-test";
    std::filesystem::create_directories(folder);
    const std::wstring testFolder = folder.wstring();
    const std::wstring ownedFile = (folder / L"owned.json").wstring();
    const std::wstring userFile = (folder / L"user.json").wstring();
    const std::wstring installManifest = InstallManifestPath(testFolder, current.manifestPrefix);
    const std::wstring filesManifest = FilesManifestPath(testFolder, current.manifestPrefix);

    WriteJsonFile(ownedFile, nlohmann::json::object());
    WriteJsonFile(userFile, nlohmann::json::object());
    WriteJsonFile(installManifest, nlohmann::json::object({{"product", currentIdentity}}));
    WriteJsonFile(filesManifest, nlohmann::json::array({"owned.json", "../outside.json"}));

    // The identity matches, so only validating every entry before deleting
    // any keeps "owned.json" alive.
    ExpectRefusal([&] { rules.removeOwnedFiles(testFolder, current.manifestPrefix, currentIdentity); });
    Expect(PathExists(ownedFile));

    // A step to the parent, a path with a drive, a path from the drive's root and an NTFS stream
    // name: four ways to reach something other than a plain file in the folder.
    for (const char* unsafe : {"../outside", "C:\\outside", "\\outside", "owned.json:stream"}) {
        ExpectRefusal([&] { rules.resolveOwnedPath(testFolder, unsafe); });
    }

    // The legacy product has no manifests here, so its removal must not touch
    // the current product's files.
    rules.removeOwnedFiles(testFolder, legacy.manifestPrefix, WideToUtf8(legacy.displayName));
    Expect(PathExists(installManifest));

    // With the outside entry gone and the identity unchanged, the same call must now succeed,
    // which shows that the refusal above came from that entry.
    WriteJsonFile(filesManifest, nlohmann::json::array({"owned.json"}));
    rules.removeOwnedFiles(testFolder, current.manifestPrefix, currentIdentity);
    Expect(!PathExists(ownedFile));
    Expect(PathExists(userFile));
}

}  // namespace vidlark
