/*
 * Checks the arithmetic behind refusing an installation for lack of room and the wording that goes
 * with it. Planned writes are turned into a number of bytes, sizes are turned into short text in
 * English or Russian, and a refusal sentence puts two such sizes together. The rounding direction
 * links them: what is needed is rounded up and what is free is rounded down, so the text never
 * makes the situation look better than it is.
 */
#include "install/space_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidlark {
namespace {

TEST(SpaceRules, CountsEachFilesGrowthInWholeAllocationUnits)
{
    constexpr uint64_t Unit = 4096;
    // Each write gives the new size first and the size already on disk second. Both are rounded to
    // units before subtracting: 10000 over 5000 is 3 units less 2, so 4096 bytes, while 5000 over
    // 4097 is 2 units both times and needs nothing.
    const struct {
        std::vector<PlannedWrite> writes;
        uint64_t needed;
        const char* what;
    } cases[] = {
        {{}, 0, "nothing to write"},
        {{{0, 0}}, 0, "an empty file takes no unit"},
        {{{1, 0}, {4096, 0}, {4097, 0}}, 4096 + 4096 + 8192, "every file rounded up to whole units"},
        {{{10000, 10000}}, 0, "a file replaced by one of its size"},
        {{{10000, 5000}}, 12288 - 8192, "a file that grows needs its growth"},
        {{{5000, 4097}}, 0, "a growth within the unit it already has"},
        // A shrinking file frees its room when it is written, perhaps last:
        // the others must fit without it.
        {{{20000, 0}, {0, 1000000}}, 20480, "a file that shrinks pays for no other"},
        {{{3, 0}, {3, 0}, {3, 0}}, 3 * Unit, "small files each take a unit"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(BytesNeeded(test.writes, Unit), test.needed) << test.what;
    }
    // A unit of zero cannot be used for rounding, so the plain growth in bytes is the answer.
    EXPECT_EQ(BytesNeeded({{5000, 0}}, 0), 5000u) << "a volume that gives no unit counts bytes";
    EXPECT_EQ(BytesNeeded({{5000, 0}}, 65536), 65536u) << "a large unit, as exFAT drives have";
}

TEST(SpaceRules, WritesSizesAsPeopleReadThemRoundingTheNeedUpAndTheFreeSpaceDown)
{
    constexpr uint64_t KB = 1024;
    constexpr uint64_t MB = KB * 1024;
    constexpr uint64_t GB = MB * 1024;
    // Text is cut to about three significant figures, with whole numbers from 100 up. 300 bytes
    // are 0.29297 KB, so 0.30 rounded up and 0.29 rounded down. One byte over a megabyte already
    // shows as 1.01 when rounded up. The largest value is one byte short of 16777216 TB and must
    // not be rounded up to it.
    const struct {
        uint64_t bytes;
        bool roundUp;
        const wchar_t* english;
        const wchar_t* russian;
    } cases[] = {
        {0, true, L"0.00 KB", L"0,00 КБ"},
        {300, true, L"0.30 KB", L"0,30 КБ"},
        {300, false, L"0.29 KB", L"0,29 КБ"},
        {64 * KB, false, L"64.0 KB", L"64,0 КБ"},
        {1023 * KB, false, L"1023 KB", L"1023 КБ"},
        {MB, true, L"1.00 MB", L"1,00 МБ"},
        {MB + 1, true, L"1.01 MB", L"1,01 МБ"},
        {MB + 1, false, L"1.00 MB", L"1,00 МБ"},
        {352 * MB + MB / 2, true, L"353 MB", L"353 МБ"},
        {352 * MB + MB / 2, false, L"352 MB", L"352 МБ"},
        {3 * GB + GB / 2, true, L"3.50 GB", L"3,50 ГБ"},
        {5000 * GB, false, L"4.88 TB", L"4,88 ТБ"},
        // The largest figure a volume can report, still in terabytes.
        {UINT64_MAX, false, L"16777215 TB", L"16777215 ТБ"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(SizeText(test.bytes, test.roundUp, L"en"), test.english) << test.bytes;
        EXPECT_EQ(SizeText(test.bytes, test.roundUp, L"ru"), test.russian) << test.bytes;
    }
}

TEST(SpaceRules, ARefusalSaysWhatIsNeededAndWhatIsFreeInTheRunsLanguage)
{
    // 35.24 MB needed against 35.21 MB free: rounded apart, never the same figure.
    constexpr uint64_t Needed = 36952000;
    // Rounded to the nearest tenth, both figures would read 35.2 MB and the refusal would seem to
    // contradict itself.
    constexpr uint64_t Free = 36920000;
    EXPECT_EQ(NotEnoughSpaceSentence(L"D:\\Apps\\Vidlark", Needed, Free, L"en"),
              L"There is not enough free space on the drive of D:\\Apps\\Vidlark: Vidlark needs 35.3 MB, and 35.2 MB "
              L"is free. Free up space or choose another folder.");
    EXPECT_EQ(NotEnoughSpaceSentence(L"D:\\Apps\\Vidlark", Needed, Free, L"ru"),
              L"На диске папки D:\\Apps\\Vidlark недостаточно места: Vidlark нужно 35,3 МБ, а свободно 35,2 МБ. "
              L"Освободите место или выберите другую папку.");
}

}  // namespace
}  // namespace vidlark
