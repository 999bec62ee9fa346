/*
 * Checks two values written for the system's list of installed programs: the installation date as
 * text and the size in kilobytes. The date is tested both through its formatter and as it arrives
 * among the entry's values.
 */
#include "install/uninstall_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace vidlark {
namespace {

// Fields not given stay zero, the day of the week included, so the formatter has to work from
// year, month and day alone.
SYSTEMTIME LocalTime(WORD year, WORD month, WORD day, WORD hour = 0)
{
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    return time;
}

TEST(UninstallEntry, InstallDateIsTheLocalDayAsEightDigits)
{
    // The hour 23 must not move the date, as a conversion to another time zone could. The year 999
    // shows the padding to four digits.
    const struct {
        SYSTEMTIME time;
        const wchar_t* text;
    } cases[] = {
        {LocalTime(2026, 4, 7, 23), L"20260407"},
        {LocalTime(2031, 12, 31), L"20311231"},
        {LocalTime(999, 1, 1), L"09990101"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(InstallDateText(test.time), test.text);
    }
    const SYSTEMTIME day = LocalTime(2026, 4, 7);
    // Stays empty if no value has this name, so a missing InstallDate fails the comparison below.
    std::wstring written;
    for (const auto& [name, text] : UninstallEntryValues(L"C:\\Apps\\Vidlark", day)) {
        if (name == L"InstallDate") {
            written = text;
        }
    }
    EXPECT_EQ(written, L"20260407");
}

TEST(UninstallEntry, EstimatedSizeIsWholeKilobytesRoundedUp)
{
    // 1025 bytes need a second kilobyte. The last size comes to 4294967297 KB, which cut down to a
    // DWORD would read as 1.
    const struct {
        uint64_t bytes;
        DWORD kilobytes;
    } cases[] = {
        {0, 0},
        {1, 1},
        {1024, 1},
        {1025, 2},
        {10 * 1024 * 1024 + 1, 10 * 1024 + 1},
        // More than a DWORD of kilobytes (4 TB) stays at the most it holds.
        {(uint64_t{1} << 42) + 1, MAXDWORD},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(EstimatedSizeKb(test.bytes), test.kilobytes) << test.bytes;
    }
}

}  // namespace
}  // namespace vidlark
