#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vidlark::app {

// A native message is a 32-bit little-endian byte count followed by that many
// bytes of UTF-8 JSON, in both directions.
inline constexpr std::size_t LengthPrefixBytes = 4;

// The host needs a few dozen bytes per request; a larger announced length
// comes from a broken or hostile sender, and refusing it before reading the
// body keeps memory bounded.
inline constexpr std::uint32_t MaxMessageFromBrowserBytes = 1024 * 1024;

// The browser drops the connection when a host sends more than this.
inline constexpr std::uint32_t MaxMessageToBrowserBytes = 1024 * 1024;

enum class FrameStatus {
    NeedMoreBytes,  // no whole message yet
    Message,        // one message was taken out
    TooLarge,       // the length prefix announces more than MaxMessageFromBrowserBytes
};

// Splits the byte stream that the browser writes into messages, whatever
// pieces the pipe hands over.
class FrameDecoder {
public:
    void Append(std::string_view bytes);

    // Takes the next whole message out into `message` when there is one.
    FrameStatus Next(std::string& message);

    // How many more bytes finish the length prefix or the message under way;
    // call after Next returned NeedMoreBytes.
    std::size_t BytesStillNeeded() const;

    // Bytes of an unfinished message are waiting: input that ends now was cut.
    bool HasPartialMessage() const { return !pending_.empty(); }

private:
    std::string pending_;
};

// The bytes that carry `json` to the browser; empty when it is over the
// browser's limit.
std::optional<std::string> EncodeFrame(std::string_view json);

}  // namespace vidlark::app
