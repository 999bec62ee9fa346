/*
 * Checks that RuntimeDownloadReport turns a language, an attempt number and a download percentage
 * into an overall percentage and a text to show.
 */
#include "prereq/desktop_runtime.h"

#include <gtest/gtest.h>

namespace vidlark {
namespace {

TEST(DesktopRuntime, DownloadReportMapsThePercentageAndShowsItInTheAttemptText)
{
    // The percentages fit 15 + downloaded * 55 / 100 in whole numbers: 50 gives 15 + 27 = 42. The
    // language is matched exactly, so "RU" gets the English text.
    const struct {
        const wchar_t* language;
        int attempt;
        int downloaded;
        int percent;
        const wchar_t* text;
    } cases[] = {
        {L"en", 1, 0, 15, L"Downloading .NET Desktop Runtime 10 (1/3)... 0%"},
        {L"en", 2, 50, 42, L"Downloading .NET Desktop Runtime 10 (2/3)... 50%"},
        {L"en", 3, 100, 70, L"Downloading .NET Desktop Runtime 10 (3/3)... 100%"},
        {L"ru", 1, 9, 19, L"Скачиваю .NET Desktop Runtime 10 (1/3)... 9%"},
        {L"RU", 1, 9, 19, L"Downloading .NET Desktop Runtime 10 (1/3)... 9%"},
    };
    for (const auto& c : cases) {
        const auto [percent, text] = RuntimeDownloadReport(c.language, c.attempt, c.downloaded);
        EXPECT_EQ(percent, c.percent) << c.text;
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
}  // namespace vidlark
