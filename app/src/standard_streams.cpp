#include "standard_streams.h"

#include <windows.h>

#include <algorithm>

namespace vidlark::app {

namespace {

constexpr std::size_t MaxBytesPerCall = 1u << 30;

// The handles belong to the process, not to this code: nothing closes them.
// Raw ReadFile and WriteFile keep the C runtime's text mode, with its newline
// translation, away from the length-prefixed bytes.
std::optional<std::size_t> ReadStandardInput(std::span<char> buffer)
{
    DWORD count = 0;
    const auto wanted = static_cast<DWORD>(std::min(buffer.size(), MaxBytesPerCall));
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer.data(), wanted, &count, /* lpOverlapped */ nullptr)) {
        // A pipe whose writer has closed it reports "broken pipe": the end of input.
        if (GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        return std::nullopt;
    }
    return count;
}

bool WriteStandardOutput(std::string_view bytes)
{
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto wanted = static_cast<DWORD>(std::min(bytes.size(), MaxBytesPerCall));
        if (!WriteFile(output, bytes.data(), wanted, &written, /* lpOverlapped */ nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

HostConnection StandardStreamConnection()
{
    return HostConnection{ReadStandardInput, WriteStandardOutput};
}

}  // namespace vidlark::app
