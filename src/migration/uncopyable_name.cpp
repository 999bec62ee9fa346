/*
 * Tries a name against one rule after another and returns the reason for the first it breaks:
 * "aux." is reported for its final dot, before the device-name check runs.
 */
#include "migration/uncopyable_name.h"

#include "base/errors.h"
#include "base/text_conversion.h"
#include "payload/safe_path.h"

#include <exception>

namespace vidlark {

std::wstring UncopyableNameReason(std::wstring_view name)
{
    // Calling back() on an empty view is undefined, so the emptiness test comes first.
    if (!name.empty() && (name.back() == L'.' || name.back() == L' ')) {
        return L"its name ends in a dot or a space";
    }
    for (const wchar_t character : name) {
        if (character < 32 || std::wstring_view(L"<>\"|?*").find(character) != std::wstring_view::npos) {
            return L"its name holds a character that Windows does not allow";
        }
    }
    // The owned-path rules refuse device names and ":" in any element.
    try {
        CheckRelativePathText(WideToUtf8(name));
    } catch (const BootstrapException&) {
        return L"its name is reserved on Windows";
    } catch (const std::exception&) {
        return L"its name is not valid text";
    }
    return {};
}

}  // namespace vidlark
