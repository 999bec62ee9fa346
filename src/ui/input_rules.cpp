#include "ui/input_rules.h"

#include <algorithm>
#include <numeric>

namespace vidlark {

int ActionControlId(SetupPage page, bool busy)
{
    if (busy) {
        return 0;
    }
    switch (page) {
    case SetupPage::LanguagePage:  // "Continue"
    case SetupPage::OptionsPage:   // "Install", "Repair" or "Uninstall"
    case SetupPage::ProgressPage:  // "Retry" after a failed run
        return PrimaryButtonId;
    case SetupPage::FinishPage:  // "Finish"; the primary button is hidden there
        return SecondaryButtonId;
    }
    return 0;
}

std::optional<std::size_t> NextTabStop(const std::vector<RECT>& stops, std::optional<std::size_t> current,
                                       bool backwards)
{
    if (stops.empty()) {
        return std::nullopt;
    }
    std::vector<std::size_t> order(stops.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (stops[a].top != stops[b].top) {
            return stops[a].top < stops[b].top;
        }
        return stops[a].left < stops[b].left;
    });
    const auto at = current ? std::find(order.begin(), order.end(), *current) : order.end();
    if (at == order.end()) {
        return backwards ? order.back() : order.front();
    }
    const std::size_t position = static_cast<std::size_t>(at - order.begin());
    const std::size_t count = order.size();
    return order[backwards ? (position + count - 1) % count : (position + 1) % count];
}

bool IsEchoOfPageChange(DWORD messageTime, DWORD pageChangedAt, UINT doubleClickTime)
{
    // Tick counts wrap; their signed difference does not mind. A press
    // stamped before the change is negative here, and an echo too.
    const auto sinceChange = static_cast<LONG>(messageTime - pageChangedAt);
    return sinceChange < static_cast<LONG>(doubleClickTime);
}

bool FocusCuesHiddenAfter(bool hidden, WPARAM change)
{
    if ((HIWORD(change) & UISF_HIDEFOCUS) == 0) {
        return hidden;
    }
    switch (LOWORD(change)) {
    case UIS_SET:
        return true;
    case UIS_CLEAR:
        return false;
    default:  // UIS_INITIALIZE: the keys that reach the window decide
        return hidden;
    }
}

}  // namespace vidlark
