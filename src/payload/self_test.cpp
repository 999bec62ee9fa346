/*
 * Defines the regression self-test as a no-op that ignores its folder.
 */
#include "payload/self_test.h"
namespace vidlark {
void RunRegressionSelfTest(const std::wstring&) {}
}
