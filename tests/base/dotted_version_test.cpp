#include "base/dotted_version.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vidlark {
namespace {

std::string Describe(std::optional<std::strong_ordering> order)
{
    if (!order) {
        return "not comparable";
    }
    return *order < 0 ? "older" : *order > 0 ? "newer" : "same";
}

TEST(DottedVersion, ComparesNumberByNumberAndRefusesWhatIsNoVersion)
{
    const struct {
        const wchar_t* left;
        const wchar_t* right;
        const char* expected;  // left compared with right
    } cases[] = {
        {L"1.6.49", L"1.6.49", "same"},
        {L"1.7.0", L"1.6.49", "newer"},
        {L"1.6.49", L"1.7.0", "older"},
        // Numbers, not texts: 10 is after 9, and leading zeros say nothing.
        {L"1.6.100", L"1.6.99", "newer"},
        {L"1.10", L"1.9.9", "newer"},
        {L"1.06.049", L"1.6.49", "same"},
        // A missing number is a zero.
        {L"1.6", L"1.6.0", "same"},
        {L"1.6", L"1.6.0.1", "older"},
        {L"2", L"1.99.99", "newer"},
        // Longer than any integer type, still ordered.
        {L"1.123456789012345678901234567890", L"1.123456789012345678901234567889", "newer"},
        {L"0001.0", L"1", "same"},
        // Texts of which nothing can be said.
        {L"", L"1.6.49", "not comparable"},
        {L"1.6.49", L"", "not comparable"},
        {L"1..6", L"1.6", "not comparable"},
        {L"1.6.", L"1.6", "not comparable"},
        {L".1.6", L"1.6", "not comparable"},
        {L"1.7.0-beta", L"1.6.49", "not comparable"},
        {L"v1.7", L"1.6.49", "not comparable"},
        {L" 1.7", L"1.6.49", "not comparable"},
        {L"+1.7", L"1.6.49", "not comparable"},
        {L"1,7", L"1.6.49", "not comparable"},
        {L"\x0661.7", L"1.6.49", "not comparable"},  // an Arabic-Indic digit
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Describe(CompareDottedVersions(test.left, test.right)), test.expected)
            << ::testing::PrintToString(std::wstring(test.left)) << " vs "
            << ::testing::PrintToString(std::wstring(test.right));
    }
}

}  // namespace
}  // namespace vidlark
