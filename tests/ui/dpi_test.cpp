#include "ui/wizard_fixture.h"

#include <algorithm>
#include <optional>
#include <thread>

namespace vidlark::test {
namespace {

constexpr wchar_t DesktopKey[] = L"Control Panel\\Desktop";

// The window's geometry at 96 pixels per inch, as the pages place it.
struct Designed {
    int id;
    Placement bounds;
};

// Edges are scaled, rounded to the nearest pixel, so that neighbours that
// touch at 96 DPI still touch.
Placement Scaled(const Placement& design, int dpi)
{
    const int left = MulDiv(design.x, dpi, 96);
    const int top = MulDiv(design.y, dpi, 96);
    return {left, top, MulDiv(design.x + design.width, dpi, 96) - left,
            MulDiv(design.y + design.height, dpi, 96) - top};
}

void ExpectScaled(HWND window, const std::vector<Designed>& controls, int dpi, int pushedDown = 0)
{
    for (const Designed& control : controls) {
        Placement expected = Scaled(control.bounds, dpi);
        expected.y += pushedDown;
        EXPECT_EQ(PlacementOf(Control(window, control.id)), expected)
            << "control " << control.id << " at " << Describe(PlacementOf(Control(window, control.id)));
    }
}

void ExpectClient(HWND window, SIZE design, int dpi, int grownBy = 0)
{
    const SIZE client = ClientSize(window);
    EXPECT_EQ(client.cx, MulDiv(design.cx, dpi, 96));
    EXPECT_EQ(client.cy, MulDiv(design.cy, dpi, 96) + grownBy);
}

// The size the text of a static control needs at its width, with the
// window's font at `dpi` (10-point "Segoe UI") and the control's own line
// breaking; wider than the control where a word cannot be broken.
SIZE NeededSize(HWND text, int dpi)
{
    const HFONT font = CreateFontW(-MulDiv(10, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                   OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                   DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
    const HDC context = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(context, font);
    const std::wstring content = TextOf(text);
    RECT bounds{0, 0, PlacementOf(text).width, 0};
    UINT format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_CALCRECT;
    const LONG style = GetWindowLongW(text, GWL_STYLE);
    if (style & SS_NOPREFIX) {
        format |= DT_NOPREFIX;
    }
    if (style & SS_EDITCONTROL) {
        format |= DT_EDITCONTROL;
    }
    DrawTextW(context, content.c_str(), -1, &bounds, format);
    SelectObject(context, previous);
    ReleaseDC(nullptr, context);
    DeleteObject(font);
    return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// Every visible static text of the window has the lines its text needs.
void ExpectNoTextCut(HWND window, int dpi)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsShown(child) || _wcsicmp(ClassOf(child).c_str(), L"Static") != 0) {
            continue;
        }
        const SIZE needed = NeededSize(child, dpi);
        EXPECT_GE(PlacementOf(child).height, needed.cy)
            << "lines cut: \"" << Narrow(TextOf(child)) << "\" in " << Describe(PlacementOf(child));
        EXPECT_GE(PlacementOf(child).width, needed.cx)
            << "runs past the right edge: \"" << Narrow(TextOf(child)) << "\" in " << Describe(PlacementOf(child));
    }
}

void ExpectInsideWorkArea(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT bounds = WindowBounds(window);
    const RECT& work = monitor.rcWork;
    EXPECT_TRUE(bounds.left >= work.left && bounds.top >= work.top && bounds.right <= work.right &&
                bounds.bottom <= work.bottom)
        << "window " << bounds.left << "," << bounds.top << "-" << bounds.right << "," << bounds.bottom
        << " outside the work area " << work.left << "," << work.top << "-" << work.right << "," << work.bottom;
}

// Rows of the area that hold light (text) pixels: the height of the text drawn.
int TextRows(const Picture& picture, RECT area)
{
    int first = -1;
    int last = -1;
    for (LONG y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, picture.height); ++y) {
        for (LONG x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, picture.width); ++x) {
            if (picture.At(x, y).green > 160) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

RECT AreaOf(HWND window, HWND control)
{
    RECT area{};
    GetWindowRect(control, &area);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&area), 2);
    return area;
}

const std::vector<Designed> LanguagePage{
    {StatusLabelId, {24, 22, 356, 26}},
    {LanguageListId, {24, 52, 356, 64}},
    {ProgressBarId, {24, 122, 356, 8}},
    {PrimaryButtonId, {210, 136, 170, 40}},
    {SecondaryButtonId, {270, 136, 110, 40}},
};

const std::vector<Designed> OptionsPage{
    {StatusLabelId, {24, 22, 512, 66}},
    {FolderEditId, {24, 56, 398, 30}},
    {BrowseButtonId, {430, 56, 106, 30}},
    {DesktopShortcutCheckId, {24, 108, 512, 28}},
    {StartMenuShortcutCheckId, {24, 144, 512, 28}},
    {ProgressBarId, {24, 190, 512, 8}},
    {PrimaryButtonId, {220, 216, 190, 40}},
    {SecondaryButtonId, {426, 216, 110, 40}},
};

constexpr SIZE OptionsClient{560, 280};
constexpr SIZE FinishClient{620, 490};

// The wizard at another DPI: the prefix's LogPixels, which a program reads
// when it starts. The test reads the window in physical pixels, as a
// per-monitor aware program.
class WizardDpi : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &value, &size) ==
            ERROR_SUCCESS) {
            saved_ = value;
        }
    }

    void TearDown() override
    {
        if (saved_) {
            SetDpi(static_cast<int>(*saved_));
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels");
        }
        WizardTest::TearDown();
    }

    static void SetDpi(int dpi)
    {
        const DWORD value = static_cast<DWORD>(dpi);
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", REG_DWORD, &value, sizeof(value)),
                  ERROR_SUCCESS);
    }

    // Language, options, progress and a failed run of the runtime step, then
    // a successful install's finish page; every page checked and pictured.
    void WalkEveryPage(int dpi);

private:
    std::optional<DWORD> saved_;
};

std::wstring ShotName(int dpi, const WizardTexts& texts, const wchar_t* page)
{
    return L"dpi" + std::to_wstring(dpi) + L"-" + texts.name + L"-" + page;
}

void WizardDpi::WalkEveryPage(int dpi)
{
    SetDpi(dpi);
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name) + " at " + std::to_string(dpi) + " DPI");
        const std::wstring folder = InstallFolder();
        const HWND window = StartWizard(L"--force-runtime " + DirArgument(folder), RuntimeFailingProgram());
        ASSERT_NE(window, nullptr);
        ClickListItem(Control(window, LanguageListId), texts->listIndex);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == texts->languageTitle; }, 5000));
        ExpectScaled(window, LanguagePage, dpi);
        EXPECT_EQ(SendMessageW(Control(window, LanguageListId), LB_GETITEMHEIGHT, 0, 0), MulDiv(30, dpi, 96));
        ExpectNoTextCut(window, dpi);
        ExpectInsideWorkArea(window);
        SaveScreenshot(CaptureClient(window), ShotName(dpi, *texts, L"1-language"));

        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000));
        ExpectScaled(window, OptionsPage, dpi);
        ExpectClient(window, OptionsClient, dpi);
        ExpectNoTextCut(window, dpi);
        ExpectInsideWorkArea(window);
        SaveScreenshot(CaptureClient(window), ShotName(dpi, *texts, L"2-options"));

        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil(
            [&] { return TextOf(Control(window, StatusLabelId)).starts_with(texts->downloadingRuntime); }, 60000));
        ExpectNoTextCut(window, dpi);
        SaveScreenshot(CaptureClient(window), ShotName(dpi, *texts, L"3-progress"));

        // The whole failure, its cause at the end included; where the box
        // had to grow, what lies below it moved down by as much.
        ASSERT_TRUE(WaitForRun(window));
        const HWND status = Control(window, StatusLabelId);
        EXPECT_EQ(TextOf(status),
                  std::wstring(texts->runtimeFailed) + L"The Microsoft download server returned HTTP 404.");
        ExpectNoTextCut(window, dpi);
        const int grown = PlacementOf(status).height - Scaled({24, 22, 512, 66}, dpi).height;
        EXPECT_GE(grown, 0);
        ExpectScaled(window, {{PrimaryButtonId, {92, 136, 170, 40}}, {SecondaryButtonId, {426, 216, 110, 40}},
                              {ProgressBarId, {24, 190, 512, 8}}},
                     dpi, grown);
        ExpectClient(window, OptionsClient, dpi, grown);
        ExpectInsideWorkArea(window);
        SaveScreenshot(CaptureClient(window), ShotName(dpi, *texts, L"failed"));
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }

    // The Russian instructions are the longest.
    SCOPED_TRACE("finish page at " + std::to_string(dpi) + " DPI");
    const std::wstring folder = InstallFolder(L"Видларк");
    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, Russian);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
        << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
    const HWND instructions = FindChild(window, L"Static", Russian.instructions);
    ASSERT_NE(instructions, nullptr);
    ExpectNoTextCut(window, dpi);
    const int grown = PlacementOf(instructions).height - Scaled({24, 62, 572, 254}, dpi).height;
    EXPECT_GE(grown, 0);
    EXPECT_EQ(PlacementOf(Control(window, StatusLabelId)), Scaled({24, 22, 572, 30}, dpi));
    Placement box = Scaled({24, 324, 572, 28}, dpi);
    box.y += grown;
    EXPECT_EQ(PlacementOf(FindChild(window, L"Edit", folder + L"\\extension")), box)
        << "the folder box must start below the instructions";
    ExpectScaled(window, {{ExtensionFolderButtonId, {24, 364, 300, 36}}, {SecondaryButtonId, {456, 430, 140, 40}}},
                 dpi, grown);
    ExpectClient(window, FinishClient, dpi, grown);
    ExpectInsideWorkArea(window);
    SaveScreenshot(CaptureClient(window), ShotName(dpi, Russian, L"4-finish"));
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

TEST_F(WizardDpi, At144DpiEveryPageIsScaledAndNoTextIsCut)
{
    WalkEveryPage(144);
}

TEST_F(WizardDpi, At192DpiEveryPageIsScaledAndNoTextIsCut)
{
    WalkEveryPage(192);
}

// The copy fails under a file that stands where a folder of the path must
// be; the failure names that long path, which breaks inside itself and
// needs more lines than the status box has.
TEST_F(WizardDpi, AFailureNamingALongPathWrapsAndGrowsTheWindow)
{
    // A file where the payload's extension folder must go: the run fails at
    // the copy, with a message that names the whole path.
    const std::wstring segment = L"Видеотека-" + std::wstring(60, L'a');
    const std::wstring folder = temp / (segment + L"\\" + segment + L"\\Vidlark");
    WriteFileBytes(folder + L"\\extension", "a file, not a folder");
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(std::to_string(dpi) + " DPI");
        SetDpi(dpi);
        const HWND window = StartWizard(DirArgument(folder));
        ASSERT_NE(window, nullptr);
        ChooseLanguage(window, Russian);
        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitForRun(window));
        const HWND status = Control(window, StatusLabelId);
        EXPECT_NE(TextOf(status).find(segment), std::wstring::npos)
            << "the failure does not name the folder: " << Narrow(TextOf(status));
        ExpectNoTextCut(window, dpi);
        const int grown = PlacementOf(status).height - Scaled({24, 22, 512, 66}, dpi).height;
        EXPECT_GT(grown, 0) << "the box kept its height";
        ExpectScaled(window, {{PrimaryButtonId, {92, 136, 170, 40}}, {SecondaryButtonId, {426, 216, 110, 40}},
                              {ProgressBarId, {24, 190, 512, 8}}},
                     dpi, grown);
        ExpectClient(window, OptionsClient, dpi, grown);
        ExpectInsideWorkArea(window);
        SaveScreenshot(CaptureClient(window), ShotName(dpi, Russian, L"long-failure"));
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }
}

// What the system sends when the window moves to a monitor of another DPI;
// the suggested rectangle lives in the wizard's own memory, as the system's
// would.
void SendDpiChange(HWND window, int dpi, const RECT& suggested)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
    ASSERT_NE(process, nullptr);
    void* remote = VirtualAllocEx(process, nullptr, sizeof(suggested), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    ASSERT_NE(remote, nullptr);
    SIZE_T written = 0;
    ASSERT_TRUE(WriteProcessMemory(process, remote, &suggested, sizeof(suggested), &written));
    DWORD_PTR ignored = 0;
    EXPECT_NE(SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote),
                                  SMTO_NORMAL, 10000, &ignored),
              0);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
}

TEST_F(WizardDpi, AMoveToAnotherDpiLaysThePageOutAgainWithAFontForIt)
{
    const std::wstring folder = temp / L"Vidlark";
    const HWND window = StartWizard(DirArgument(folder));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, Russian);
    const int labelText = TextRows(CaptureClient(window), AreaOf(window, Control(window, StatusLabelId)));
    ASSERT_GT(labelText, 0);

    struct Step {
        int dpi;
        POINT suggestedCorner;
    };
    for (const Step step : {Step{144, {40, 30}}, Step{96, {200, 100}}}) {
        SCOPED_TRACE(std::to_string(step.dpi) + " DPI");
        const RECT before = WindowBounds(window);
        const RECT suggested{step.suggestedCorner.x, step.suggestedCorner.y,
                             step.suggestedCorner.x + MulDiv(before.right - before.left, step.dpi, 96),
                             step.suggestedCorner.y + MulDiv(before.bottom - before.top, step.dpi, 96)};
        SendDpiChange(window, step.dpi, suggested);
        const RECT after = WindowBounds(window);
        EXPECT_EQ(after.left, suggested.left);
        EXPECT_EQ(after.top, suggested.top);
        ExpectScaled(window, OptionsPage, step.dpi);
        EXPECT_EQ(ClientSize(window).cx, MulDiv(OptionsClient.cx, step.dpi, 96));
        const int scaledText = TextRows(CaptureClient(window), AreaOf(window, Control(window, StatusLabelId)));
        EXPECT_NEAR(scaledText, MulDiv(labelText, step.dpi, 96), 3) << "the font was not made for the new DPI";
        EXPECT_EQ(TextOf(Control(window, FolderEditId)), folder);
    }
    // Back at 96 DPI the page is exactly what it was.
    ExpectClient(window, OptionsClient, 96);

    Click(Control(window, SecondaryButtonId));
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

// A screen of another size for one test: a desktop of that size, which Wine
// shows as a window of its own on the display. This thread, and every
// program the test starts from it, work on that desktop until the test ends.
class ScreenOfSize {
public:
    ScreenOfSize(const std::wstring& name, SIZE size) : name_(name)
    {
        const std::wstring value = std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy);
        EXPECT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, DesktopSizesKey, name.c_str(), REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        previous_ = GetThreadDesktop(GetCurrentThreadId());
        desktop_ = CreateDesktopW(name.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
        EXPECT_NE(desktop_, nullptr) << "no desktop: error " << GetLastError();
        EXPECT_TRUE(desktop_ && SetThreadDesktop(desktop_)) << "cannot move to the desktop: error " << GetLastError();
    }
    ScreenOfSize(const ScreenOfSize&) = delete;
    ScreenOfSize& operator=(const ScreenOfSize&) = delete;
    ~ScreenOfSize()
    {
        SetThreadDesktop(previous_);
        if (desktop_) {
            CloseDesktop(desktop_);
        }
        RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopSizesKey, name_.c_str());
    }

private:
    static constexpr wchar_t DesktopSizesKey[] = L"Software\\Wine\\Explorer\\Desktops";
    std::wstring name_;
    HDESK previous_ = nullptr;
    HDESK desktop_ = nullptr;
};

// Every visible control lies inside the client area, none cut at an edge.
void ExpectEveryControlInside(HWND window)
{
    const SIZE client = ClientSize(window);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsShown(child)) {
            continue;
        }
        const Placement placed = PlacementOf(child);
        EXPECT_TRUE(placed.x >= 0 && placed.y >= 0 && placed.x + placed.width <= client.cx &&
                    placed.y + placed.height <= client.cy)
            << Narrow(ClassOf(child)) << " \"" << Narrow(TextOf(child)) << "\" at " << Describe(placed)
            << " outside the client area " << client.cx << "x" << client.cy;
    }
}

// The DPI a page of `designWidth` is laid out at, read from its width.
int LayoutDpiOf(HWND window, int designWidth, int monitorDpi)
{
    const LONG width = ClientSize(window).cx;
    for (int dpi = monitorDpi; dpi >= 96; --dpi) {
        if (MulDiv(designWidth, dpi, 96) == width) {
            return dpi;
        }
    }
    ADD_FAILURE() << "a client width of " << width << " is no scale of " << designWidth << " up to " << monitorDpi;
    return monitorDpi;
}

// Fits the screen: every control inside the client area, the window inside
// the work area, and every text with the lines it needs in the font of the
// scale the page took.
void ExpectFitsTheScreen(HWND window, int designWidth, int monitorDpi)
{
    ExpectEveryControlInside(window);
    ExpectInsideWorkArea(window);
    ExpectNoTextCut(window, LayoutDpiOf(window, designWidth, monitorDpi));
}

struct SmallScreen {
    SIZE size;
    int dpi;
};

class WizardOnASmallScreen : public WizardDpi, public testing::WithParamInterface<SmallScreen> {
protected:
    void WalkSmallScreen(const SmallScreen& screen, const std::wstring& tag);
};

// Every page at a DPI whose full scale would not fit the screen: the wizard
// takes the largest scale that fits. On a thread of its own, which has no
// window yet and so may move to the screen's desktop.
TEST_P(WizardOnASmallScreen, EveryPageFitsItsScreen)
{
    const SmallScreen screen = GetParam();
    const std::wstring tag = L"screen" + std::to_wstring(screen.size.cx) + L"x" + std::to_wstring(screen.size.cy) +
                             L"-dpi" + std::to_wstring(screen.dpi);
    SetDpi(screen.dpi);
    std::thread([&] {
        const ScreenOfSize desktop(L"Vidlark" + tag, screen.size);
        if (!HasFailure()) {
            WalkSmallScreen(screen, tag);
        }
    }).join();
}

void WizardOnASmallScreen::WalkSmallScreen(const SmallScreen& screen, const std::wstring& tag)
{
    for (const WizardTexts* texts : {&English, &Russian}) {
        SCOPED_TRACE(Narrow(texts->name));
        const std::wstring folder = InstallFolder();
        const HWND window = StartWizard(L"--force-runtime " + DirArgument(folder), RuntimeFailingProgram());
        ASSERT_NE(window, nullptr);
        ClickListItem(Control(window, LanguageListId), texts->listIndex);
        ASSERT_TRUE(WaitUntil([&] { return TextOf(window) == texts->languageTitle; }, 5000));
        ExpectEveryControlInside(window);
        ExpectInsideWorkArea(window);
        SaveScreenshot(CaptureClient(window), tag + L"-" + texts->name + L"-1-language");

        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, FolderEditId)); }, 10000));
        ExpectFitsTheScreen(window, OptionsClient.cx, screen.dpi);
        SaveScreenshot(CaptureClient(window), tag + L"-" + texts->name + L"-2-options");

        Click(Control(window, PrimaryButtonId));
        ASSERT_TRUE(WaitUntil(
            [&] { return TextOf(Control(window, StatusLabelId)).starts_with(texts->downloadingRuntime); }, 60000));
        ExpectFitsTheScreen(window, OptionsClient.cx, screen.dpi);

        ASSERT_TRUE(WaitForRun(window));
        ExpectFitsTheScreen(window, OptionsClient.cx, screen.dpi);
        SaveScreenshot(CaptureClient(window), tag + L"-" + texts->name + L"-failed");
        RequestClose(window);
        EXPECT_EQ(WaitForExit(setup, 30000), 0u);
    }

    // The Russian instructions are the longest.
    SCOPED_TRACE("finish page");
    const HWND window = StartWizard(DirArgument(InstallFolder(L"Видларк")));
    ASSERT_NE(window, nullptr);
    ChooseLanguage(window, Russian);
    Click(Control(window, PrimaryButtonId));
    ASSERT_TRUE(WaitUntil([&] { return IsShown(Control(window, ExtensionFolderButtonId)); }, 180000))
        << "no finish page; status \"" << Narrow(TextOf(Control(window, StatusLabelId))) << "\"";
    ExpectFitsTheScreen(window, FinishClient.cx, screen.dpi);
    EXPECT_LT(LayoutDpiOf(window, FinishClient.cx, screen.dpi), screen.dpi) << "the finish page cannot fit at full scale";
    SaveScreenshot(CaptureClient(window), tag + L"-ru-4-finish");
    RequestClose(window);
    EXPECT_EQ(WaitForExit(setup, 30000), 0u);
}

INSTANTIATE_TEST_SUITE_P(Screens, WizardOnASmallScreen,
                         testing::Values(SmallScreen{{1024, 768}, 168}, SmallScreen{{1366, 768}, 192}),
                         [](const testing::TestParamInfo<SmallScreen>& info) {
                             return std::to_string(info.param.size.cx) + "x" + std::to_string(info.param.size.cy) +
                                    "At" + std::to_string(info.param.dpi) + "Dpi";
                         });

}  // namespace
}  // namespace vidlark::test
