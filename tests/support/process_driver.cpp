/*
 * Starts programs for tests, waits for their exit codes and works their message boxes. Both ways
 * of starting meet in StartProcess, which picks the desktop and hands the launch to the retrying
 * CreateProcessW wrapper; the ChildProcess it returns owns the process handle. Windows are found
 * by process id through one enumeration, with or without a caption to match.
 */
#include "support/process_driver.h"

#include "base/quote_argument.h"
#include "base/text_conversion.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <iostream>
#include <vector>

namespace vidlark::test {

namespace {

struct WindowSearch {
    DWORD processId;
    const wchar_t* caption;  // null: any visible window
    HWND found;
};

// TRUE asks EnumWindows for the next window and FALSE stops it, so the first match is the one
// kept.
BOOL CALLBACK MatchWindow(HWND window, LPARAM parameter)
{
    auto& search = *reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search.processId || !IsWindowVisible(window)) {
        return TRUE;
    }
    if (search.caption != nullptr) {
        wchar_t className[64] = {};
        wchar_t caption[256] = {};
        GetClassNameW(window, className, 64);
        GetWindowTextW(window, caption, 256);
        if (std::wstring(className) != L"#32770" || search.caption != std::wstring(caption)) {
            return TRUE;
        }
    }
    search.found = window;
    return FALSE;
}

HWND FindProcessWindow(DWORD processId, const wchar_t* caption)
{
    WindowSearch search{processId, caption, nullptr};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    // EnumWindows also returns FALSE when the callback stops it, so its result can't tell a match
    // from an error; found stays null unless a window matched.
    return search.found;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    // A zero timeout only polls: WAIT_TIMEOUT means the process still runs. An empty child, left
    // by a failed start or a move, is skipped.
    if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.Get(), 255);
        // TerminateProcess returns before the process is gone, so this gives it up to five seconds
        // to end before the test goes on, for instance to delete its files.
        WaitForSingleObject(process.Get(), 5000);
    }
}

bool CreateProcessRetryingWineStart(const wchar_t* program, const std::wstring& commandLine, bool inheritHandles,
                                    STARTUPINFOW& startup, PROCESS_INFORMATION& created)
{
    constexpr int Attempts = 3;
    for (int attempt = 1;; ++attempt) {
        std::wstring buffer = commandLine;  // CreateProcessW may write into it
        if (CreateProcessW(program, buffer.data(), /* lpProcessAttributes */ nullptr,
                           /* lpThreadAttributes */ nullptr, inheritHandles ? TRUE : FALSE, /* dwCreationFlags */ 0,
                           /* lpEnvironment */ nullptr, /* lpCurrentDirectory */ nullptr, &startup, &created)) {
            return true;
        }
        const DWORD error = GetLastError();
        // Only the internal error is tried again. Attempts 1 and 2 pause and go round; a third
        // failure returns with its error code set for the caller to read.
        if (error != ERROR_INTERNAL_ERROR || attempt == Attempts) {
            SetLastError(error);
            return false;
        }
        // A line per retry in the test's output, so that a machine where
        // this happens often is seen.
        std::cerr << "Wine failed to start " << WideToUtf8(program != nullptr ? program : commandLine)
                  << " (error 1359); starting it again (" << attempt + 1 << " of " << Attempts << ")" << std::endl;
        Sleep(200);
    }
}

namespace {

// The desktop this thread works on, when a test moved it from the default
// one (to a screen of another size).
std::wstring ThreadDesktopName()
{
    wchar_t name[256] = {};
    // A failed query is treated like the default desktop: the empty name makes StartProcess leave
    // lpDesktop null.
    if (!GetUserObjectInformationW(GetThreadDesktop(GetCurrentThreadId()), UOI_NAME, name, sizeof(name), nullptr) ||
        _wcsicmp(name, L"Default") == 0) {
        return L"";
    }
    return name;
}

ChildProcess StartProcess(const wchar_t* program, const std::wstring& commandLine)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // A program starts on its parent process's desktop; one started from a
    // thread that works on another must show its windows there.
    std::wstring desktop = ThreadDesktopName();
    if (!desktop.empty()) {
        // STARTUPINFOW keeps only the pointer, so the string has to live until the process has
        // been created.
        startup.lpDesktop = desktop.data();
    }
    PROCESS_INFORMATION information{};
    if (!CreateProcessRetryingWineStart(program, commandLine, /* inheritHandles */ false, startup, information)) {
        // The test is marked as failed but continues; the empty child makes WaitForExit return
        // nothing at once.
        ADD_FAILURE() << "could not start the program: error " << GetLastError();
        return {};
    }
    CloseHandle(information.hThread);
    ChildProcess child;
    child.process.Reset(information.hProcess);
    child.id = information.dwProcessId;
    return child;
}

}  // namespace

ChildProcess StartProgram(const std::wstring& program, const std::wstring& arguments)
{
    // The quoted program path comes first because a program takes the first token of its command
    // line as its own name.
    return StartProcess(program.c_str(), QuoteArgument(program) + (arguments.empty() ? L"" : L" " + arguments));
}

ChildProcess StartCommandLine(const std::wstring& commandLine)
{
    return StartProcess(/* program */ nullptr, commandLine);
}

std::optional<DWORD> WaitForExit(const ChildProcess& child, DWORD timeoutMs)
{
    if (!child.process || WaitForSingleObject(child.process.Get(), timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(child.process.Get(), &code);
    return code;
}

std::optional<DWORD> RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs)
{
    const ChildProcess child = StartProgram(program, arguments);
    // The child is local, so a program that outlasts the timeout is terminated on return, after
    // the empty result has been made.
    return WaitForExit(child, timeoutMs);
}

HWND WaitForMessageBox(DWORD processId, const std::wstring& caption, DWORD timeoutMs)
{
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    // The search runs before the deadline is checked, so even a timeout of 0 looks once.
    do {
        if (HWND window = FindProcessWindow(processId, caption.c_str())) {
            return window;
        }
        Sleep(100);
    } while (GetTickCount64() < deadline);
    return nullptr;
}

bool HasVisibleWindow(DWORD processId)
{
    return FindProcessWindow(processId, nullptr) != nullptr;
}

std::wstring MessageBoxText(HWND messageBox)
{
    wchar_t text[4096] = {};
    GetDlgItemTextW(messageBox, 0xFFFF, text, 4096);
    return text;
}

void PressOk(HWND messageBox)
{
    SendMessageW(GetDlgItem(messageBox, IDOK), BM_CLICK, 0, 0);
}

}  // namespace vidlark::test
