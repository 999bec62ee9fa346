#include "ui/setup_window.h"

#include "base/errors.h"
#include "ui/ui_state.h"
#include "ui/window_input.h"
#include "ui/window_pages.h"
#include "ui/window_proc.h"
#include "ui/window_scaling.h"
#include "ui/window_theme.h"

#include <commctrl.h>

#include <exception>
#include <utility>

namespace vidlark {
namespace {

constexpr DWORD WindowStyle = WS_CAPTION | WS_SYSMENU;

void RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadSetupIcon(instance, SM_CXICON, SM_CYICON);
    windowClass.hIconSm = LoadSetupIcon(instance, SM_CXSMICON, SM_CYSMICON);
    windowClass.hCursor = LoadCursorW(/* hInstance */ nullptr, IDC_ARROW);
    // The window erases its own background; this brush is never seen.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = SetupWindowClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        ThrowLastError(L"Could not initialize setup window");
    }
}

// Once, on the primary screen; later pages grow the window from its top-left
// corner and never move it.
void CentreOnPrimaryScreen(HWND window)
{
    RECT bounds{};
    GetWindowRect(window, &bounds);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;
    SetWindowPos(window, /* hWndInsertAfter */ nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// A window that failed while being created has already posted WM_QUIT; left
// in the queue it would close the entry point's message box at once.
void DiscardQuitMessage()
{
    MSG message;
    PeekMessageW(&message, /* hWnd */ nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Some systems' own window code (Wine's input-method support, for one)
// loads ole32 late through the ordinary search, which starts at the folder
// the setup program was started from. Loaded from System32 first, ole32 is
// then found among the loaded modules. It stays for the process's life.
void LoadOle32FromSystemFolder()
{
    LoadLibraryExW(L"ole32.dll", /* hFile */ nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace

int RunSetupWindow(HINSTANCE instance, Options options, HandOver handOver)
{
    LoadOle32FromSystemFolder();
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(instance);

    UiState state;
    state.options = std::move(options);
    state.handOver = std::move(handOver);
    // Sized for the primary monitor, where it is centred.
    const SIZE size = OuterSizeForDpi(DesignClientOf(LanguageWindowSize, WindowStyle), WindowStyle,
                                      static_cast<int>(GetDpiForSystem()));
    const HWND window = CreateWindowExW(/* dwExStyle */ 0, SetupWindowClassName, L"Vidlark Setup", WindowStyle,
                                        CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, /* hWndParent */ nullptr,
                                        /* hMenu */ nullptr, instance, &state);
    if (!window) {
        const DWORD error = GetLastError();
        DiscardQuitMessage();
        if (state.failure) {
            std::rethrow_exception(state.failure);
        }
        SetLastError(error);
        ThrowLastError(L"Could not create setup window");
    }
    CentreOnPrimaryScreen(window);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, /* hWnd */ nullptr, 0, 0) > 0) {
        if (PreTranslateInput(state, message)) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window is gone; only the kept failure leaves with us.
    if (std::exception_ptr failure = std::exchange(state.failure, nullptr)) {
        std::rethrow_exception(failure);
    }
    return state.exitCode;
}

}  // namespace vidlark
