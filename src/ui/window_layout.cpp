#include "ui/window_layout.h"

#include <algorithm>
#include <numeric>

namespace vidlark {

int ScaleForDpi(int pixels, int dpi)
{
    return MulDiv(pixels, dpi, DesignDpi);
}

Bounds ScaleBounds(const Bounds& bounds, int dpi)
{
    // Edges, not sizes, are scaled: neighbours that touch at 96 DPI still
    // touch after rounding.
    const int left = ScaleForDpi(bounds.x, dpi);
    const int top = ScaleForDpi(bounds.y, dpi);
    return {left, top, ScaleForDpi(bounds.x + bounds.width, dpi) - left,
            ScaleForDpi(bounds.y + bounds.height, dpi) - top};
}

PageLayout LayOutPage(const std::vector<LayoutItem>& items, SIZE designClient, int dpi)
{
    PageLayout layout;
    layout.client = {ScaleForDpi(designClient.cx, dpi), ScaleForDpi(designClient.cy, dpi)};
    std::vector<Bounds> scaled;
    for (const LayoutItem& item : items) {
        scaled.push_back(ScaleBounds(item.design, dpi));
    }
    layout.controls = scaled;

    // Boxes grow from the top down, so that a box pushed down by the one
    // above it still pushes what lies below itself.
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return scaled[a].y < scaled[b].y; });
    for (const size_t grown : order) {
        const int extra = items[grown].neededHeight - scaled[grown].height;
        if (extra <= 0) {
            continue;
        }
        const int bottom = scaled[grown].y + scaled[grown].height;
        layout.controls[grown].height += extra;
        for (size_t other = 0; other < items.size(); ++other) {
            if (other != grown && scaled[other].y >= bottom) {
                layout.controls[other].y += extra;
            }
        }
        layout.client.cy += extra;
    }
    return layout;
}

int FittingDpi(int monitorDpi, SIZE workArea, const std::function<SIZE(int dpi)>& outerSizeAt)
{
    const auto fits = [&](int dpi) {
        const SIZE outer = outerSizeAt(dpi);
        return outer.cx <= workArea.cx && outer.cy <= workArea.cy;
    };
    if (monitorDpi <= DesignDpi || fits(monitorDpi)) {
        return monitorDpi;
    }
    // A page only grows with its DPI, so the fitting ones lie below the
    // first that does not: halve the range between them.
    int fitting = DesignDpi;
    int tooLarge = monitorDpi;
    while (tooLarge - fitting > 1) {
        const int middle = fitting + (tooLarge - fitting) / 2;
        if (fits(middle)) {
            fitting = middle;
        } else {
            tooLarge = middle;
        }
    }
    return fitting;
}

POINT KeepInsideWorkArea(const RECT& window, const RECT& workArea)
{
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    POINT topLeft{window.left, window.top};
    topLeft.x = std::max(std::min(topLeft.x, workArea.right - width), workArea.left);
    topLeft.y = std::max(std::min(topLeft.y, workArea.bottom - height), workArea.top);
    return topLeft;
}

}  // namespace vidlark
