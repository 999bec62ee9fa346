#pragma once

#include <string>

namespace vidlark {

// The one type for expected failures. Deliberately not derived from
// std::exception: handlers for standard exceptions must not swallow it.
class BootstrapException {
public:
    explicit BootstrapException(std::wstring message) : message_(std::move(message)) {}
    const std::wstring& Message() const { return message_; }

private:
    std::wstring message_;
};

// The system's text for a Windows error code, without trailing white space;
// "Windows error <code>" when the system has none.
std::wstring WindowsErrorText(unsigned long code);

// Throws BootstrapException "<context>: <system text of GetLastError()>".
[[noreturn]] void ThrowLastError(const std::wstring& context);

}  // namespace vidlark
