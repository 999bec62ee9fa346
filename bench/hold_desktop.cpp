// Keeps the Wine prefix's desktop process alive while the benchmark runs, as
// a logged-in Windows session always has its desktop. Headless Wine ends that
// process soon after the last window goes and starts it again for the next
// program that needs one (a COM apartment makes a window), which would charge
// a few hundred milliseconds of Wine's own start-up to whichever program
// comes first after a pause. Holds one hidden window until its standard input
// closes.
//
//   hold_desktop.exe < PIPE
#include <windows.h>

int wmain()
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"hold_desktop", 0, 0, 0, 0, 0, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) {
        return 1;
    }
    char byte = 0;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read != 0) {
    }
    DestroyWindow(window);
    return 0;
}
