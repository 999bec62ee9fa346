/*
 * Cuts a byte stream into messages and wraps replies in the same framing. Bytes gather in
 * pending_, which starts at a length prefix because Next erases a whole frame at a time. Once Next
 * reports NeedMoreBytes, BytesStillNeeded tells how much to read before the next Append.
 */
#include "native_message_frame.h"

namespace vidlark::app {

namespace {

std::uint32_t ReadLengthPrefix(std::string_view bytes)
{
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < LengthPrefixBytes; ++i) {
        // Without the unsigned char cast, a byte of 0x80 or more could sign-extend over the higher
        // bytes. Bytes 2C 01 00 00 give 44 + 256 = 300.
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return length;
}

}  // namespace

void FrameDecoder::Append(std::string_view bytes)
{
    pending_.append(bytes);
}

FrameStatus FrameDecoder::Next(std::string& message)
{
    if (pending_.size() < LengthPrefixBytes) {
        return FrameStatus::NeedMoreBytes;
    }
    const std::uint32_t length = ReadLengthPrefix(pending_);
    if (length > MaxMessageFromBrowserBytes) {
        return FrameStatus::TooLarge;
    }
    if (pending_.size() - LengthPrefixBytes < length) {
        return FrameStatus::NeedMoreBytes;
    }
    message.assign(pending_, LengthPrefixBytes, length);
    pending_.erase(0, LengthPrefixBytes + length);
    return FrameStatus::Message;
}

std::size_t FrameDecoder::BytesStillNeeded() const
{
    if (pending_.size() < LengthPrefixBytes) {
        return LengthPrefixBytes - pending_.size();
    }
    const std::size_t frameBytes = LengthPrefixBytes + ReadLengthPrefix(pending_);
    // With 10 bytes pending and a length of 300, 304 - 10 = 294 are missing.
    return frameBytes > pending_.size() ? frameBytes - pending_.size() : 0;
}

std::optional<std::string> EncodeFrame(std::string_view json)
{
    if (json.size() > MaxMessageToBrowserBytes) {
        return std::nullopt;
    }
    const auto length = static_cast<std::uint32_t>(json.size());
    std::string frame;
    frame.reserve(LengthPrefixBytes + json.size());
    for (std::size_t i = 0; i < LengthPrefixBytes; ++i) {
        frame.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    }
    frame.append(json);
    return frame;
}

}  // namespace vidlark::app
