/*
 * Tests QuoteArgument in two ways: against a table of exact quoted forms, and by a round trip in
 * which CommandLineToArgvW splits the quoted text and has to give the argument back. The second
 * test puts generated arguments through the same round trip, joined three to a command line.
 */
#include "base/quote_argument.h"
#include "base/unique_handle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <random>
#include <string>
#include <vector>

namespace vidlark {
namespace {

// What the system's own splitter makes of "<program> <quoted>".
std::vector<std::wstring> SplitWithSystem(const std::wstring& arguments)
{
    // CommandLineToArgvW reads the first word as a program name, by other quoting rules. A dummy
    // name takes that place and the loop below starts at 1.
    const std::wstring commandLine = L"setup.exe " + arguments;
    int count = 0;
    const UniqueArgumentVector argv(CommandLineToArgvW(commandLine.c_str(), &count));
    std::vector<std::wstring> result;
    for (int i = 1; i < count; ++i) {
        result.emplace_back(argv.Get()[i]);
    }
    return result;
}

TEST(QuoteArgument, QuotesOnlyWhatNeedsIt)
{
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"--silent", L"--silent"},
        {L"C:\\Apps\\Vidlark", L"C:\\Apps\\Vidlark"},
        {L"C:\\Apps\\Vidlark\\", L"C:\\Apps\\Vidlark\\"},
        {L"C:\\Program Files\\Vidlark", L"\"C:\\Program Files\\Vidlark\""},
        {L"C:\\Program Files\\Vidlark\\", L"\"C:\\Program Files\\Vidlark\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"", L"\"\""},
        {L"\t", L"\"\t\""},
        {L"line\nbreak", L"\"line\nbreak\""},
        {L"v\vtab", L"\"v\vtab\""},
    };
    for (const auto& [argument, expected] : cases) {
        EXPECT_EQ(QuoteArgument(argument), expected);
        EXPECT_EQ(SplitWithSystem(QuoteArgument(argument)), std::vector<std::wstring>{argument});
    }
}

TEST(QuoteArgument, EveryGeneratedArgumentSplitsBackUnchanged)
{
    // Weighted towards the characters the splitter treats specially.
    const std::wstring alphabet = L"\\\\\\\"\"  \tab\n\vC:/.\x0416\x044F";
    // The fixed seed gives the same arguments on each run of one build, so the round number in a
    // failure leads back to its case.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> length(0, 12);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    constexpr int Rounds = 5000;
    for (int round = 0; round < Rounds; ++round) {
        // Three arguments at a time also checks that one never runs into the next.
        std::vector<std::wstring> arguments(3);
        std::wstring commandLine;
        for (auto& argument : arguments) {
            for (size_t n = length(random); n > 0; --n) {
                argument.push_back(alphabet[pick(random)]);
            }
            // Even an empty argument adds its two quotes, so commandLine is empty only before the
            // first argument and no separating space is left out.
            commandLine += (commandLine.empty() ? L"" : L" ") + QuoteArgument(argument);
        }
        ASSERT_EQ(SplitWithSystem(commandLine), arguments) << "round " << round;
    }
}

}  // namespace
}  // namespace vidlark
