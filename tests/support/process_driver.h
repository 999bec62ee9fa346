#pragma once

#include "base/unique_handle.h"

#include <windows.h>

#include <optional>
#include <string>

namespace vidlark::test {

// A program started by a test; ended by force if the test leaves it running.
struct ChildProcess {
    UniqueKernelHandle process;
    DWORD id = 0;

    ChildProcess() = default;
    ChildProcess(ChildProcess&&) = default;
    ChildProcess& operator=(ChildProcess&&) = default;
    ~ChildProcess();
};

// CreateProcessW (no creation flags, the caller's environment and folder),
// tried again when Wine fails the start itself: now and then, on a loaded
// machine, it refuses a start with an internal error (1359) that the same
// start a moment later does not meet. Any other error is the caller's; a
// program that started is never started twice.
bool CreateProcessRetryingWineStart(const wchar_t* program, const std::wstring& commandLine, bool inheritHandles,
                                    STARTUPINFOW& startup, PROCESS_INFORMATION& created);

// Starts `program` with `arguments` (already quoted as a command line).
ChildProcess StartProgram(const std::wstring& program, const std::wstring& arguments);

// A program started from a command line alone, as Windows runs a registered
// command (no application name; the program is the first token).
ChildProcess StartCommandLine(const std::wstring& commandLine);

// The exit code, or nothing if the program is still running after `timeoutMs`.
std::optional<DWORD> WaitForExit(const ChildProcess& child, DWORD timeoutMs);

// Starts the program and waits up to `timeoutMs` for its exit code.
std::optional<DWORD> RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs = 60000);

// The message box (dialog class "#32770") with this caption that the process
// shows, waiting up to `timeoutMs`; null when none appears.
HWND WaitForMessageBox(DWORD processId, const std::wstring& caption, DWORD timeoutMs);

// Whether the process has any visible top-level window at this moment.
bool HasVisibleWindow(DWORD processId);

// The message text of a message box (its static control 0xFFFF).
std::wstring MessageBoxText(HWND messageBox);

// Clicks the message box's OK button.
void PressOk(HWND messageBox);

}  // namespace vidlark::test
