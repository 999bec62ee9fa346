#pragma once

#include "install/owned_removal.h"
#include "payload/safe_path.h"
#include "prereq/runtime_version.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark {

// The rules the self-test exercises. The real ones by default; a test swaps one
// for a broken variant to prove that the self-test notices.
struct SelfTestRules {
    std::function<bool(const std::wstring& version)> isSupportedRuntimeVersion = IsSupportedRuntimeVersion;
    std::function<void(const std::wstring& installFolder, const std::wstring& manifestPrefix,
                       const std::string& expectedIdentity)>
        removeOwnedFiles = RemoveOwnedFiles;
    std::function<std::wstring(const std::wstring& baseFolder, std::string_view relativePath)> resolveOwnedPath =
        ResolveOwnedPath;
};

// A version the runtime rule is asked about and the answer it must give.
struct RuntimeVersionProbe {
    std::wstring version;
    bool supported = false;
};

// The versions that try the rule against `required` ("major.minor.patch"):
// itself and the next patch (supported); a preview of it, the next minor, the
// patch before and an earlier major with a later patch (not).
std::vector<RuntimeVersionProbe> RuntimeVersionProbes(std::wstring_view required);

// Checks the runtime version rule, owned-file removal and the path rules
// inside "<base>\ownership-test"; throws "Native installer regression test failed."
// when a rule misbehaves. Leaves the folder behind holding only "user.json".
void RunRegressionSelfTest(const std::wstring& baseFolder);

void RunRegressionSelfTestWith(const std::wstring& baseFolder, const SelfTestRules& rules);

}  // namespace vidlark
