#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace vidlark {

// The window's geometry is drawn up for 96 pixels per inch and scaled to the
// DPI of the monitor the window is on.
inline constexpr int DesignDpi = 96;

// A rectangle in client pixels.
struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Bounds&) const = default;
};

// `pixels` at 96 DPI as pixels at `dpi`, rounded to the nearest pixel.
int ScaleForDpi(int pixels, int dpi);
Bounds ScaleBounds(const Bounds& bounds, int dpi);

// One control of a page: where it belongs at 96 DPI, and for a text box the
// height its text needs at the actual DPI (0 when it has no say).
struct LayoutItem {
    Bounds design;
    int neededHeight = 0;
};

struct PageLayout {
    std::vector<Bounds> controls;  // in the order of the items
    SIZE client{};
};

// Scales a page to `dpi`. A text box whose text needs more height than its
// scaled box grows until the text fits; whatever starts below the box moves
// down by as much, and the client area grows with it, so that no line of a
// status or failure text is cut off.
PageLayout LayOutPage(const std::vector<LayoutItem>& items, SIZE designClient, int dpi);

// The DPI to lay a page out at: the monitor's, or where the window would not
// fit the work area at it, the largest smaller one at which it does, down to
// 96 (a window larger than the work area even then is laid out at 96 and
// kept reachable by KeepInsideWorkArea). `outerSizeAt` gives the window's
// outer size for a layout at a DPI; it is asked only a few times.
int FittingDpi(int monitorDpi, SIZE workArea, const std::function<SIZE(int dpi)>& outerSizeAt);

// The top-left corner that puts the window inside the work area: moved up
// and to the left only as far as needed, and never above or to the left of
// the work area, so that the title bar stays within reach.
POINT KeepInsideWorkArea(const RECT& window, const RECT& workArea);

}  // namespace vidlark
