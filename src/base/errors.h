#pragma once

#include <string>

namespace vidlark {

// The one type for expected failures. Deliberately not derived from
// std::exception: handlers for standard exceptions must not swallow it.
// The exit code is 1 but for the few failures a caller acts on by their code
// (another setup running).
class BootstrapException {
public:
    explicit BootstrapException(std::wstring message, int exitCode = 1)
        : message_(std::move(message)), exitCode_(exitCode)
    {
    }
    const std::wstring& Message() const { return message_; }
    int ExitCode() const { return exitCode_; }

private:
    std::wstring message_;
    int exitCode_;
};

// The system's text for a Windows error code, without trailing white space;
// "Windows error <code>" when the system has none.
std::wstring WindowsErrorText(unsigned long code);

// Throws BootstrapException "<context>: <system text of GetLastError()>".
[[noreturn]] void ThrowLastError(const std::wstring& context);

// Registry calls return their code instead of setting the last error, COM
// calls an HRESULT. Their failures keep a fixed sentence as the whole message,
// which callers and users know; the cause goes to the setup log first, so
// that the administrator can still learn which key or file failed and why.

// "<message> <key>: error <status>: <system text>", the log's line for a
// failed registry call on `key` (written out from its root).
std::wstring RegistryFailureText(const std::wstring& message, const std::wstring& key, long status);

// "<message> <path>: HRESULT 0x<result>: <system text>", the log's line for a
// failed COM call on the file at `path`.
std::wstring ComFailureText(const std::wstring& message, const std::wstring& path, long result);

// Inside a catch block: what the exception being handled says
// (BootstrapException's message, a standard exception's what()), for a log
// line where a failure is caught and not passed on.
std::wstring CurrentExceptionText();

// "<message>: error <code>: <system text>", the log's line for a failed
// Windows call whose failure keeps a fixed sentence (a file that could not be
// written: sharing, a full disk and a denied access read the same to the user).
std::wstring WindowsFailureText(const std::wstring& message, unsigned long code);

// Logs WindowsFailureText with `code`, then throws BootstrapException `message`.
[[noreturn]] void ThrowLoggedWindowsError(const std::wstring& message, unsigned long code);

// ThrowLoggedWindowsError with the thread's last error.
[[noreturn]] void ThrowLoggedLastError(const std::wstring& message);

// Logs "<message>: status 0x<status>", for calls that return an NTSTATUS
// (the CNG provider's), then throws BootstrapException `message`.
[[noreturn]] void ThrowLoggedStatus(const std::wstring& message, long status);

// Logs RegistryFailureText, then throws BootstrapException `message`.
[[noreturn]] void ThrowRegistryError(const std::wstring& message, const std::wstring& key, long status);

// Logs ComFailureText, then throws BootstrapException `message`.
[[noreturn]] void ThrowComError(const std::wstring& message, const std::wstring& path, long result);

}  // namespace vidlark
