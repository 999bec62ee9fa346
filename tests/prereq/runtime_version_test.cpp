#include "prereq/runtime_version.h"

#include <gtest/gtest.h>

#include <string>

namespace vidlark {
namespace {

TEST(RuntimeVersion, RequiresTenZeroTwelve)
{
    EXPECT_EQ(std::wstring(RequiredRuntimeVersion), L"10.0.12");
}

TEST(RuntimeVersion, AcceptsOnlyLaterPatchesOfTheSameLineWithNothingAfterThem)
{
    const struct {
        const wchar_t* version;
        bool supported;
    } cases[] = {
        {L"10.0.12", true},
        {L"10.0.13", true},
        {L"10.0.100", true},
        // The number parser skips leading blanks; only what follows the patch counts.
        {L" 10.0.12", true},
        {L"10.0.7", false},
        {L"10.0.11", false},
        {L"10.0.12-preview.1", false},
        {L"10.0.12-rc.1", false},
        {L"10.0.12.0", false},
        {L"10.0.12 ", false},
        {L"10.0", false},
        {L"10", false},
        {L"", false},
        {L"9.0.99", false},
        {L"10.1.0", false},
        {L"11.0.0", false},
        {L"v10.0.12", false},
        // Unsigned decimal numbers only: no sign, and nothing that wraps round
        // past 32 bits ("-1" and 4294967308 would both read as at least 12).
        {L"10.0.-1", false},
        {L"+10.0.+12", false},
        {L"10.0.+12", false},
        {L"10.-0.12", false},
        {L"10.0.4294967308", false},
        {L"10.0.4294967295", true},
        {L"10.0. 12", true},
        {L"10.0.", false},
        {L"10..12", false},
        {L"10.0.0x12", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSupportedRuntimeVersion(c.version), c.supported) << "\"" << std::wstring(c.version) << "\"";
    }
}

}  // namespace
}  // namespace vidlark
