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
        {"above and left of the work area: moved in", {-40, -10, 586, 506}, {0, 40, 1366, 768}, {0, 40}},
    };
    for (const Case& c : cases) {
        const POINT topLeft = KeepInsideWorkArea(c.window, c.workArea);
        EXPECT_EQ(topLeft.x, c.topLeft.x) << c.what;
        EXPECT_EQ(topLeft.y, c.topLeft.y) << c.what;
    }
}

}  // namespace
}  // namespace vidlark
