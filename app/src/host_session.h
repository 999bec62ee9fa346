#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace vidlark::app {

// Exit codes of the host. The browser only logs them; they tell a person
// reading that log, or a test, why the host stopped.
enum class HostExit : int {
    EndOfInput = 0,        // the browser closed the connection between messages
    Failure = 1,           // an unexpected fault, such as memory running out
    TruncatedMessage = 2,  // the input ended inside a message
    OversizedMessage = 3,  // a length prefix announced more than the host accepts
    ReadFailed = 4,
    WriteFailed = 5,
};

// The two ends of the connection, so that the session runs over pipes in the
// program and over strings anywhere else.
struct HostConnection {
    // Fills some of the buffer and returns the count; 0 at the end of input,
    // nothing when reading failed.
    std::function<std::optional<std::size_t>(std::span<char> buffer)> read;
    // Writes all bytes; false when that failed.
    std::function<bool(std::string_view bytes)> write;
};

// Answers each message as soon as it has arrived, until the input ends or a
// message cannot be read.
HostExit RunHostSession(const HostConnection& connection);

}  // namespace vidlark::app
