/*
 * Compares dotted versions without converting any number to an integer. Both texts are first split
 * into checked, zero-stripped views of the caller's characters, then compared pair by pair until
 * one differs. One malformed text makes the whole comparison yield nothing.
 */
#include "base/dotted_version.h"

#include <algorithm>
#include <vector>

namespace vidlark {

namespace {

// The numbers of a version as digit texts without leading zeros, compared as
// texts: a number of any length orders right without overflowing anything.
std::optional<std::vector<std::wstring_view>> VersionNumbers(std::wstring_view text)
{
    std::vector<std::wstring_view> numbers;
    for (;;) {
        const size_t dot = text.find(L'.');
        // Without a dot, npos takes the rest of the text. After a trailing dot the next round
        // finds an empty number and rejects the text.
        std::wstring_view number = text.substr(0, dot);
        if (number.empty()) {
            return std::nullopt;
        }
        for (const wchar_t character : number) {
            if (character < L'0' || character > L'9') {
                return std::nullopt;
            }
        }
        // The last digit stays, so "000" becomes "0" and equals a missing number.
        while (number.size() > 1 && number.front() == L'0') {
            number.remove_prefix(1);
        }
        numbers.push_back(number);
        if (dot == std::wstring_view::npos) {
            return numbers;
        }
        text.remove_prefix(dot + 1);
    }
}

std::strong_ordering CompareNumbers(std::wstring_view left, std::wstring_view right)
{
    // This relies on stripped zeros: the longer text is then the larger number, so "10" beats "9".
    if (left.size() != right.size()) {
        return left.size() <=> right.size();
    }
    const int compared = left.compare(right);
    return compared <=> 0;
}

}  // namespace

std::optional<std::strong_ordering> CompareDottedVersions(std::wstring_view left, std::wstring_view right)
{
    const auto leftNumbers = VersionNumbers(left);
    const auto rightNumbers = VersionNumbers(right);
    if (!leftNumbers || !rightNumbers) {
        return std::nullopt;
    }
    const size_t count = std::max(leftNumbers->size(), rightNumbers->size());
    for (size_t index = 0; index < count; ++index) {
        // For "1.6" and "1.6.49" the third pair is "0" and "49", so the left is less.
        const std::wstring_view leftNumber = index < leftNumbers->size() ? (*leftNumbers)[index] : L"0";
        const std::wstring_view rightNumber = index < rightNumbers->size() ? (*rightNumbers)[index] : L"0";
        if (const std::strong_ordering order = CompareNumbers(leftNumber, rightNumber); order != 0) {
            return order;
        }
    }
    return std::strong_ordering::equal;
}

}  // namespace vidlark
