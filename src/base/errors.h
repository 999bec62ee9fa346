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

}  // namespace vidlark
