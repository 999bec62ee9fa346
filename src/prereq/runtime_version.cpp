#include "prereq/runtime_version.h"

#include <cwctype>
#include <optional>
#include <string_view>

namespace vidlark {

namespace {

// One component: blanks before it are skipped, then decimal digits only. The
// formatted-input "%u" would also take a sign and wrap "-1" round to the
// largest number, and silently wrap anything past 32 bits.
std::optional<unsigned> ReadComponent(std::wstring_view& text)
{
    while (!text.empty() && std::iswspace(text.front())) {
        text.remove_prefix(1);
    }
    unsigned long long value = 0;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') {
        value = value * 10 + static_cast<unsigned>(text[digits] - L'0');
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;
        }
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    text.remove_prefix(digits);
    return static_cast<unsigned>(value);
}

struct VersionNumbers {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
};

// Exactly three components separated by dots, and nothing after the third.
std::optional<VersionNumbers> ParseVersion(std::wstring_view text)
{
    VersionNumbers numbers;
    unsigned* const fields[] = {&numbers.major, &numbers.minor, &numbers.patch};
    for (size_t index = 0; index < 3; ++index) {
        if (index != 0) {
            if (text.empty() || text.front() != L'.') {
                return std::nullopt;
            }
            text.remove_prefix(1);
        }
        const std::optional<unsigned> component = ReadComponent(text);
        if (!component) {
            return std::nullopt;
        }
        *fields[index] = *component;
    }
    if (!text.empty()) {
        return std::nullopt;
    }
    return numbers;
}

}  // namespace

bool IsSupportedRuntimeVersion(const std::wstring& version)
{
    const std::optional<VersionNumbers> found = ParseVersion(version);
    const std::optional<VersionNumbers> required = ParseVersion(RequiredRuntimeVersion);
    if (!found || !required) {
        return false;
    }
    // A later minor or major line is a different runtime, not a newer patch.
    return found->major == required->major && found->minor == required->minor && found->patch >= required->patch;
}

}  // namespace vidlark
