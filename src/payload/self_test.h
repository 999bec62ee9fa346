#pragma once

#include <string>

namespace vidlark {

// Checks the runtime version rule, owned-file removal and the path rules
// inside "<base>\ownership-test"; throws "Native installer regression test failed."
void RunRegressionSelfTest(const std::wstring& baseFolder);

}  // namespace vidlark
