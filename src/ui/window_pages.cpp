#include "ui/window_pages.h"

#include "base/path_text.h"
#include "install/install_location.h"
#include "ui/focus_ring.h"
#include "ui/window_input.h"
#include "ui/window_scaling.h"
#include "ui/window_texts.h"
#include "ui/window_theme.h"

#include <commctrl.h>

#include <utility>

namespace vidlark {
namespace {

constexpr SIZE OptionsClientSize{560, 280};
constexpr SIZE FinishClientSize{620, 490};

// A failed child control simply does not appear; nothing else depends on it
// being there. `bounds` are 96-DPI pixels, scaled to the window's DPI.
HWND CreateChild(UiState& state, const wchar_t* className, const wchar_t* text, DWORD style, Bounds bounds, int id,
                 DWORD extendedStyle = 0)
{
    const Bounds scaled = ScaleBounds(bounds, state.dpi);
    const HWND control = CreateWindowExW(extendedStyle, className, text, style, scaled.x, scaled.y, scaled.width,
                                         scaled.height, state.window,
                                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         /* hInstance */ nullptr, /* lpParam */ nullptr);
    if (control && state.font) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.Get()), /* redraw */ TRUE);
    }
    PlaceControl(state, control, bounds);
    AddFocusRing(state, control);
    return control;
}

void Move(UiState& state, HWND control, Bounds bounds)
{
    PlaceControl(state, control, bounds);
}

// Grows the window to the right and down: the top-left corner stays where
// the window was centred when it was created, unless the larger window
// would reach past the work area.
void ResizeClientArea(UiState& state, SIZE client)
{
    state.designClient = client;
    LayOutWindow(state);
}

void Tick(HWND checkBox)
{
    SendMessageW(checkBox, BM_SETCHECK, BST_CHECKED, 0);
}

void ShowAndEnable(HWND control, bool visible)
{
    EnableWindow(control, visible);
    ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

}  // namespace

void CreateLanguagePage(UiState& state)
{
    // Always opens in English; ApplyLanguage relabels it for the selection.
    const WindowTexts& texts = TextsFor(L"en");
    state.designClient =
        DesignClientOf(LanguageWindowSize, static_cast<DWORD>(GetWindowLongPtrW(state.window, GWL_STYLE)));
    // SS_EDITCONTROL: a failure naming a long path breaks inside the path
    // instead of running past the right edge.
    state.statusLabel = CreateChild(state, L"STATIC", texts.installerLanguage,
                                    WS_CHILD | WS_VISIBLE | SS_NOPREFIX | SS_EDITCONTROL, {24, 22, 356, 26},
                                    StatusLabelId);

    state.languageList = CreateChild(
        state, L"LISTBOX", L"",
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
        {24, 52, 356, 64}, LanguageListId, WS_EX_CLIENTEDGE);
    SendMessageW(state.languageList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(EnglishItem));
    SendMessageW(state.languageList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RussianItem));
    // Always English first, whatever --language said.
    SendMessageW(state.languageList, LB_SETCURSEL, 0, 0);
    SetLanguageItemHeight(state);

    state.progressBar =
        CreateChild(state, PROGRESS_CLASSW, L"", WS_CHILD | PBS_SMOOTH, {24, 122, 356, 8}, ProgressBarId);
    SendMessageW(state.progressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SetProgressBarColors(state);

    state.primaryButton = CreateChild(state, L"BUTTON", texts.continueButton,
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, {210, 136, 170, 40},
                                      PrimaryButtonId);
    state.secondaryButton = CreateChild(state, L"BUTTON", texts.closeButton, WS_CHILD | WS_TABSTOP | BS_OWNERDRAW,
                                        {270, 136, 110, 40}, SecondaryButtonId);

    ApplyControlThemes(state);
    SetWindowIcons(state.window);
    ApplyLanguage(state);
    SetFocus(state.languageList);
}

void ApplyLanguage(UiState& state)
{
    const LRESULT selection = SendMessageW(state.languageList, LB_GETCURSEL, 0, 0);
    state.options.language = LanguageForSelection(selection);
    const WindowTexts& texts = TextsFor(state.options.language);
    SetWindowTextW(state.window, texts.languageTitle);
    SetWindowTextW(state.statusLabel, texts.installerLanguage);
    SetWindowTextW(state.primaryButton, texts.continueButton);
    SetWindowTextW(state.secondaryButton, texts.closeButton);
    LayOutWindow(state);
}

void ShowOptionsPage(UiState& state)
{
    // Resolved first: a refused folder leaves the page as it was, and the
    // failure ends the window.
    const std::wstring folder = ResolveInstallDirectory(state.options);
    const WindowTexts& texts = TextsFor(state.options.language);

    state.folderEdit = CreateChild(state, L"EDIT", folder.c_str(),
                                   WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, {24, 56, 398, 30},
                                   FolderEditId);
    state.browseButton = CreateChild(state, L"BUTTON", texts.browseButton, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                     {430, 56, 106, 30}, BrowseButtonId);
    // Hidden until a folder is refused; a refusal longer than one line
    // pushes the check boxes down instead of running into them.
    state.folderMessage = CreateChild(state, L"STATIC", L"", WS_CHILD | SS_NOPREFIX | SS_EDITCONTROL,
                                      {24, 88, 512, 20}, FolderMessageId);
    constexpr DWORD checkBoxStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    state.desktopShortcutCheck = CreateChild(state, L"BUTTON", texts.desktopShortcut, checkBoxStyle,
                                             {24, 108, 512, 28}, DesktopShortcutCheckId);
    state.startMenuShortcutCheck = CreateChild(state, L"BUTTON", texts.startMenuShortcut, checkBoxStyle,
                                               {24, 144, 512, 28}, StartMenuShortcutCheckId);
    Tick(state.desktopShortcutCheck);
    Tick(state.startMenuShortcutCheck);
    state.backButton = CreateChild(state, L"BUTTON", texts.backButton, WS_CHILD | WS_TABSTOP | BS_OWNERDRAW,
                                   {270, 136, 110, 40}, BackButtonId);

    if (state.options.uninstall || state.options.repair) {
        // Repair and uninstall work on the installation that is there.
        EnableWindow(state.folderEdit, FALSE);
        EnableWindow(state.browseButton, FALSE);
    }
    ArrangeOptionsPage(state);
}

void ArrangeOptionsPage(UiState& state)
{
    state.page = SetupPage::OptionsPage;
    const WindowTexts& texts = TextsFor(state.options.language);
    SetWindowTextW(state.window, texts.setupTitle);
    ShowWindow(state.languageList, SW_HIDE);
    ResizeClientArea(state, OptionsClientSize);

    // 66 pixels high: the same rectangle later holds the progress page's
    // multi-line status and failure texts.
    Move(state, state.statusLabel, {24, 22, 512, 66});
    SetWindowTextW(state.statusLabel, texts.installationFolder);

    ShowWindow(state.folderEdit, SW_SHOW);
    ShowWindow(state.browseButton, SW_SHOW);
    ShowWindow(state.folderMessage, SW_HIDE);
    // The uninstall page has no shortcuts to choose.
    const int shortcuts = state.options.uninstall ? SW_HIDE : SW_SHOW;
    ShowWindow(state.desktopShortcutCheck, shortcuts);
    ShowWindow(state.startMenuShortcutCheck, shortcuts);
    ShowWindow(state.backButton, SW_HIDE);
    ShowWindow(state.progressBar, SW_HIDE);

    Move(state, state.primaryButton, {220, 216, 190, 40});
    Move(state, state.secondaryButton, {426, 216, 110, 40});
    Move(state, state.progressBar, {24, 190, 512, 8});

    SetWindowTextW(state.primaryButton, state.options.uninstall ? texts.uninstallButton
                                        : state.options.repair  ? texts.repairButton
                                                                : texts.installButton);
    ShowAndEnable(state.primaryButton, true);
    ShowAndEnable(state.secondaryButton, true);
    LayOutWindow(state);
    SettlePage(state);
}

void ShowFolderRefusal(UiState& state, const std::wstring& sentence)
{
    SetWindowTextW(state.folderMessage, sentence.c_str());
    ShowWindow(state.folderMessage, SW_SHOW);
    LayOutWindow(state);
    // The box keeps what was typed, selected, so that typing replaces it and
    // the arrow keys can mend it.
    SetFocus(state.folderEdit);
    SendMessageW(state.folderEdit, EM_SETSEL, 0, -1);
}

void EnterProgressPage(UiState& state)
{
    state.page = SetupPage::ProgressPage;
    ShowWindow(state.folderEdit, SW_HIDE);
    ShowWindow(state.browseButton, SW_HIDE);
    ShowWindow(state.desktopShortcutCheck, SW_HIDE);
    ShowWindow(state.startMenuShortcutCheck, SW_HIDE);
    ShowWindow(state.folderMessage, SW_HIDE);
    ShowWindow(state.backButton, SW_HIDE);
    state.busy = true;
    ShowAndEnable(state.languageList, false);
    ShowAndEnable(state.primaryButton, false);
    ShowAndEnable(state.secondaryButton, false);
    SendMessageW(state.progressBar, PBM_SETPOS, 2, 0);
    ShowWindow(state.progressBar, SW_SHOW);
    SetWindowTextW(state.statusLabel, TextsFor(state.options.language).preparing);
    LayOutWindow(state);
    // The focused control is gone; keys go to the window (Escape is ignored there while busy).
    SettlePage(state);
}

void ShowFailedRun(UiState& state, const std::wstring& message)
{
    const WindowTexts& texts = TextsFor(state.options.language);
    state.busy = false;
    ShowAndEnable(state.secondaryButton, true);
    SetWindowTextW(state.statusLabel, message.c_str());
    SetWindowTextW(state.primaryButton, texts.retryButton);
    Move(state, state.primaryButton, {92, 136, 170, 40});
    ShowAndEnable(state.primaryButton, true);
    // A passive run has no page to go back to: nobody is there to change it.
    ShowAndEnable(state.backButton, !state.options.passive);
    // A long failure (a path, the system's own text) gets every line it needs.
    LayOutWindow(state);
    ShowWindow(state.window, SW_SHOW);
    SetForegroundWindow(state.window);
    SettlePage(state);
}

void ShowSucceededRun(UiState& state)
{
    const WindowTexts& texts = TextsFor(state.options.language);
    state.busy = false;
    ShowAndEnable(state.secondaryButton, true);
    SendMessageW(state.progressBar, PBM_SETPOS, 100, 0);
    state.page = SetupPage::FinishPage;
    SetWindowTextW(state.secondaryButton, texts.finishButton);
    if (!state.options.uninstall) {
        ShowFinishPage(state);
    }
    SetWindowTextW(state.statusLabel, texts.done);
    ShowWindow(state.primaryButton, SW_HIDE);
    LayOutWindow(state);
    SettlePage(state);
}

void ShowFinishPage(UiState& state)
{
    const std::wstring extensionFolder = JoinPath(state.installFolder, ExtensionFolderName);
    const WindowTexts& texts = TextsFor(state.options.language);

    ResizeClientArea(state, FinishClientSize);
    ShowWindow(state.progressBar, SW_HIDE);
    Move(state, state.statusLabel, {24, 22, 572, 30});

    CreateChild(state, L"STATIC", texts.extensionInstructions, WS_CHILD | WS_VISIBLE, {24, 62, 572, 254}, 0);
    CreateChild(state, L"EDIT", extensionFolder.c_str(),
                WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, {24, 324, 572, 28}, 0);
    CreateChild(state, L"BUTTON", texts.openExtensionFolder, WS_CHILD | WS_VISIBLE | WS_TABSTOP, {24, 364, 300, 36},
                ExtensionFolderButtonId);
    Move(state, state.secondaryButton, {456, 430, 140, 40});

    state.launchCheck = CreateChild(state, L"BUTTON", texts.launchApplication,
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, {24, 430, 350, 32}, 0);
    Tick(state.launchCheck);
}

void ChangeDpi(UiState& state, int dpi, const RECT& suggested)
{
    state.monitorDpi = dpi;
    UseLayoutDpi(state, dpi);
    SetWindowPos(state.window, /* hWndInsertAfter */ nullptr, suggested.left, suggested.top,
                 suggested.right - suggested.left, suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The suggestion keeps the window's proportions; the page's own layout
    // decides the size, from the suggested corner.
    LayOutWindow(state);
    RedrawWindow(state.window, /* lprcUpdate */ nullptr, /* hrgnUpdate */ nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

}  // namespace vidlark
