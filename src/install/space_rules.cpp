/*
 * Holds the arithmetic and the wording of the free space check, working from its arguments alone
 * without touching the disk. Sizes are rounded to allocation units and summed into a need, and the
 * need and the free space are then shortened to readable figures for one sentence.
 */
#include "install/space_rules.h"

#include <array>

namespace vidlark {

uint64_t AllocatedBytes(uint64_t size, uint64_t unit)
{
    // Without a known unit the plain size is used, which also avoids a division by zero.
    if (unit == 0) {
        return size;
    }
    // Adding unit - 1 before dividing could overflow for a huge size; the remainder test cannot.
    // 4097 bytes in units of 4096 take 2 units, 8192 bytes.
    const uint64_t units = size / unit + (size % unit != 0 ? 1 : 0);
    return units * unit;
}

uint64_t BytesNeeded(const std::vector<PlannedWrite>& writes, uint64_t unit)
{
    uint64_t needed = 0;
    for (const PlannedWrite& write : writes) {
        const uint64_t taken = AllocatedBytes(write.size, unit);
        const uint64_t freed = AllocatedBytes(write.replacedSize, unit);
        // The values are unsigned, so a shrinking file must be skipped: 4096 - 8192 would wrap to
        // an enormous need.
        if (taken > freed) {
            needed += taken - freed;
        }
    }
    return needed;
}

std::wstring SizeText(uint64_t bytes, bool roundUp, const std::wstring& language)
{
    const bool russian = language == L"ru";
    constexpr std::array<const wchar_t*, 4> English = {L"KB", L"MB", L"GB", L"TB"};
    constexpr std::array<const wchar_t*, 4> Russian = {L"КБ", L"МБ", L"ГБ", L"ТБ"};
    size_t unitIndex = 0;
    unsigned __int128 unit = 1024;
    while (unitIndex + 1 < English.size() && bytes >= unit * 1024) {
        unit *= 1024;
        ++unitIndex;
    }
    // 1520000 bytes are shown in MB: the whole part is 1, so two decimals and a scale of 100
    // apply. 152000000 / 1048576 gives 144 and a remainder, which reads "1.44 MB" rounded down and
    // "1.45 MB" rounded up.
    const uint64_t whole = static_cast<uint64_t>(bytes / unit);
    const int decimals = whole < 10 ? 2 : whole < 100 ? 1 : 0;
    const unsigned __int128 scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(bytes) * scale;
    unsigned __int128 figure = scaled / unit;
    if (roundUp && scaled % unit != 0) {
        ++figure;
    }
    std::wstring text = std::to_wstring(static_cast<uint64_t>(figure / scale));
    if (decimals > 0) {
        std::wstring fraction = std::to_wstring(static_cast<uint64_t>(figure % scale));
        // The number has lost its leading zeros: a figure of 105 at scale 100 leaves 5, which must
        // read ".05" and not ".5".
        fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), L'0');
        text += (russian ? L',' : L'.') + fraction;
    }
    return text + L" " + (russian ? Russian : English)[unitIndex];
}

std::wstring NotEnoughSpaceSentence(const std::wstring& folder, uint64_t neededBytes, uint64_t freeBytes,
                                    const std::wstring& language)
{
    const std::wstring needed = SizeText(neededBytes, /* roundUp */ true, language);
    const std::wstring free = SizeText(freeBytes, /* roundUp */ false, language);
    if (language == L"ru") {
        return L"На диске папки " + folder + L" недостаточно места: Vidlark нужно " + needed + L", а свободно " + free +
               L". Освободите место или выберите другую папку.";
    }
    return L"There is not enough free space on the drive of " + folder + L": Vidlark needs " + needed + L", and " +
           free + L" is free. Free up space or choose another folder.";
}

}  // namespace vidlark
