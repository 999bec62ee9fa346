#include "ui/window_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidlark {
namespace {

std::string Describe(const Bounds& bounds)
{
    return std::to_string(bounds.x) + "," + std::to_string(bounds.y) + " " + std::to_string(bounds.width) + "x" +
           std::to_string(bounds.height);
}

TEST(WindowLayout, BoundsScaleByTheirEdgesToTheNearestPixel)
{
    struct Case {
        Bounds design;
        int dpi;
        Bounds scaled;
    };
    const Case cases[] = {
        {{24, 22, 512, 66}, 96, {24, 22, 512, 66}},
        {{24, 22, 512, 66}, 144, {36, 33, 768, 99}},
        {{24, 22, 512, 66}, 192, {48, 44, 1024, 132}},
        {{24, 22, 512, 66}, 240, {60, 55, 1280, 165}},
        // Halves round up; the folder box and the button beside it keep
        // their gap of 8 pixels, scaled to 10.
        {{24, 56, 398, 30}, 120, {30, 70, 498, 38}},
        {{430, 56, 106, 30}, 120, {538, 70, 132, 38}},
        {{24, 190, 512, 8}, 168, {42, 333, 896, 14}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(ScaleBounds(c.design, c.dpi)), Describe(c.scaled))
            << Describe(c.design) << " at " << c.dpi;
    }
    EXPECT_EQ(ScaleForDpi(30, 144), 45);
    EXPECT_EQ(ScaleForDpi(1, 144), 2);  // a one-pixel line stays visible, rounded up at 1.5
}

// A small page: a text box with a button beside it, two controls below it,
// and a second text box further down with one control below that.
struct PageCase {
    const char* what;
    int dpi;
    int statusNeeds;
    int notesNeeds;
    std::vector<Bounds> expected;  // status, side button, check box, notes, bottom button
    SIZE client;
};

TEST(WindowLayout, TextBoxesGrowForTheirTextsAndPushWhatIsBelowThem)
{
    const std::vector<Bounds> design{
        {20, 10, 300, 40},   // status text
        {330, 10, 60, 30},   // beside it: starts above its bottom, never moves
        {20, 60, 200, 20},   // below it
        {20, 90, 370, 50},   // instructions
        {300, 150, 90, 30},  // below both
    };
    const SIZE designClient{400, 200};
    const std::vector<PageCase> cases = {
        {"texts that fit leave the page as drawn", 96, 40, 30,
         {{20, 10, 300, 40}, {330, 10, 60, 30}, {20, 60, 200, 20}, {20, 90, 370, 50}, {300, 150, 90, 30}},
         {400, 200}},
        {"an empty text keeps its box", 96, 0, 0,
         {{20, 10, 300, 40}, {330, 10, 60, 30}, {20, 60, 200, 20}, {20, 90, 370, 50}, {300, 150, 90, 30}},
         {400, 200}},
        {"a status needing two more lines pushes everything below it", 96, 72, 0,
         {{20, 10, 300, 72}, {330, 10, 60, 30}, {20, 92, 200, 20}, {20, 122, 370, 50}, {300, 182, 90, 30}},
         {400, 232}},
        {"both grow: the second box is pushed, then pushes", 96, 50, 80,
         {{20, 10, 300, 50}, {330, 10, 60, 30}, {20, 70, 200, 20}, {20, 100, 370, 80}, {300, 190, 90, 30}},
         {400, 240}},
        {"scaled first; growth counts from the scaled box", 144, 90, 0,
         {{30, 15, 450, 90}, {495, 15, 90, 45}, {30, 120, 300, 30}, {30, 165, 555, 75}, {450, 255, 135, 45}},
         {600, 330}},
        {"at 144 DPI a text that fits the scaled box needs nothing", 144, 60, 75,
         {{30, 15, 450, 60}, {495, 15, 90, 45}, {30, 90, 300, 30}, {30, 135, 555, 75}, {450, 225, 135, 45}},
         {600, 300}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<LayoutItem> items{
            {design[0], c.statusNeeds}, {design[1]}, {design[2]}, {design[3], c.notesNeeds}, {design[4]},
        };
        const PageLayout layout = LayOutPage(items, designClient, c.dpi);
        ASSERT_EQ(layout.controls.size(), c.expected.size());
        for (size_t index = 0; index < c.expected.size(); ++index) {
            EXPECT_EQ(Describe(layout.controls[index]), Describe(c.expected[index])) << "control " << index;
        }
        EXPECT_EQ(layout.client.cx, c.client.cx);
        EXPECT_EQ(layout.client.cy, c.client.cy);
    }
}

TEST(WindowLayout, AGrownWindowIsMovedBackInsideTheWorkArea)
{
    struct Case {
        const char* what;
        RECT window;
        RECT workArea;
        POINT topLeft;
    };
    const Case cases[] = {
        {"inside: stays", {100, 100, 726, 616}, {0, 0, 1366, 728}, {100, 100}},
        // A 1366x768 screen with its task bar: the finish page of a window
        // centred while it was small reaches under the bar.
        {"past the bottom: moved up", {373, 265, 999, 784}, {0, 0, 1366, 728}, {373, 209}},
        {"past the right: moved left", {1000, 100, 1626, 616}, {0, 0, 1366, 728}, {740, 100}},
        {"past both", {1000, 500, 1626, 1016}, {0, 0, 1366, 728}, {740, 212}},
        {"a monitor left of the primary one", {-300, 700, 326, 1216}, {-1920, 0, 0, 1040}, {-626, 524}},
        // Taller than the work area: its title bar stays on the screen.
        {"too tall: at the top of the work area", {50, 50, 1290, 1070}, {0, 0, 1280, 800}, {40, 0}},
        // Wider than the work area: its left edge, where the title bar's
        // text and the page start, stays on the screen.
        {"too wide: at the left of the work area", {300, 50, 1700, 600}, {0, 0, 1366, 728}, {0, 50}},
        {"too wide on a monitor left of the primary one", {-900, 50, 500, 600}, {-1280, 0, 0, 1000}, {-1280, 50}},
        {"above and left of the work area: moved in", {-40, -10, 586, 506}, {0, 40, 1366, 768}, {0, 40}},
    };
    for (const Case& c : cases) {
        const POINT topLeft = KeepInsideWorkArea(c.window, c.workArea);
        EXPECT_EQ(topLeft.x, c.topLeft.x) << c.what;
        EXPECT_EQ(topLeft.y, c.topLeft.y) << c.what;
    }
}

TEST(WindowLayout, APageTooLargeForTheWorkAreaTakesTheLargestDpiAtWhichItFits)
{
    // A page whose outer size grows with the DPI: a client area of 600x480
    // at 96 DPI, a frame of 16 by 40 at any DPI, and `grownAbove` pixels
    // more height from some DPI on (a text that then needs another line).
    struct Case {
        const char* what;
        int monitorDpi;
        SIZE workArea;
        int grownAbove;
        int expected;
    };
    const Case cases[] = {
        {"fits at the monitor's DPI", 144, {1920, 1160}, 0, 144},
        {"exactly fits", 192, {1216, 1000}, 0, 192},
        {"a pixel too wide", 192, {1215, 1000}, 0, 191},
        {"168 DPI on 1024x768: the height decides", 168, {1024, 768}, 0, 145},
        {"192 DPI on 1366x728: the height decides", 192, {1366, 728}, 0, 137},
        {"the width decides", 192, {800, 2000}, 0, 125},
        {"a text that needs another line above 120 DPI", 144, {1000, 700}, 121, 120},
        {"not even at 96 DPI: laid out at 96", 144, {500, 400}, 0, 96},
        {"a monitor at 96 DPI is never scaled", 96, {500, 400}, 0, 96},
    };
    for (const Case& c : cases) {
        int asked = 0;
        const int dpi = FittingDpi(c.monitorDpi, c.workArea, [&](int candidate) {
            ++asked;
            const int grown = c.grownAbove && candidate >= c.grownAbove ? 200 : 0;
            return SIZE{ScaleForDpi(600, candidate) + 16, ScaleForDpi(480, candidate) + 40 + grown};
        });
        EXPECT_EQ(dpi, c.expected) << c.what;
        EXPECT_LE(asked, 9) << c.what << ": every DPI tried";
    }
}

}  // namespace
}  // namespace vidlark
