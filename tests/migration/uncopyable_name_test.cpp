/*
 * Feeds single file names to UncopyableNameReason and checks whether the reason comes back empty,
 * which marks a name as copyable.
 */
#include "migration/uncopyable_name.h"

#include "base/text_conversion.h"

#include <gtest/gtest.h>

namespace vidlark {
namespace {

TEST(UncopyableName, OnlyNamesThatNoOrdinaryPathCanReach)
{
    // Device names are refused whatever their case or extension, even with a space before the dot,
    // as in "Com1 .log"; "com10.txt" passes because its number has two digits.
    const struct {
        std::wstring name;
        bool copyable;
    } cases[] = {
        {L"settings.json", true},
        {L".hidden", true},
        {L"no extension", true},
        {L"файл ё.txt", true},
        {L"console.log", true},  // starts like a device, is none
        {L"com10.txt", true},
        {L"notes.", false},
        {L"draft ", false},
        {L"..", false},
        {L"aux.txt", false},
        {L"AUX", false},
        {L"Com1 .log", false},
        {L"lpt9", false},
        {L"nul.tar.gz", false},
        {L"conin$", false},
        {L"a:stream", false},
        {L"what?", false},
        {L"tab\there", false},
        {L"unit\x1Fseparator", false},
    };
    // Only emptiness is compared, so a name refused for the wrong reason still passes.
    for (const auto& test : cases) {
        EXPECT_EQ(UncopyableNameReason(test.name).empty(), test.copyable) << WideToUtf8(test.name);
    }
}

}  // namespace
}  // namespace vidlark
