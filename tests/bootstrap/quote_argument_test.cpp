/*
 * Checks that QuoteArgument returns an argument that needs no quotes unchanged.
 */
#include "bootstrap/quote_argument.h"

#include <gtest/gtest.h>

namespace vidlark {
namespace {

TEST(QuoteArgument, LeavesSimpleArgumentsAlone)
{
    EXPECT_EQ(QuoteArgument(L"--silent"), L"--silent");
}

}  // namespace
}  // namespace vidlark
