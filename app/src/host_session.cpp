#include "host_session.h"

#include "host_requests.h"
#include "native_message_frame.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vidlark::app {

namespace {

constexpr std::size_t ReadChunkBytes = 64 * 1024;

bool SendReply(const HostConnection& connection, const std::string& reply)
{
    std::optional<std::string> frame = EncodeFrame(reply);
    if (!frame) {
        frame = EncodeFrame(ReplyTooLargeError());
    }
    return connection.write(*frame);
}

}  // namespace

HostExit RunHostSession(const HostConnection& connection)
{
    FrameDecoder decoder;
    std::vector<char> buffer(ReadChunkBytes);
    std::string message;
    for (;;) {
        FrameStatus status;
        while ((status = decoder.Next(message)) == FrameStatus::Message) {
            if (!SendReply(connection, AnswerRequest(message))) {
                return HostExit::WriteFailed;
            }
        }
        if (status == FrameStatus::TooLarge) {
            return HostExit::OversizedMessage;
        }
        // Never ask for bytes past the current message: the browser may send
        // nothing more until it has the reply, so the session must not depend
        // on a read returning fewer bytes than it asked for.
        const std::size_t wanted = std::min(decoder.BytesStillNeeded(), buffer.size());
        const std::optional<std::size_t> count = connection.read(std::span(buffer.data(), wanted));
        if (!count) {
            return HostExit::ReadFailed;
        }
        if (*count == 0) {
            return decoder.HasPartialMessage() ? HostExit::TruncatedMessage : HostExit::EndOfInput;
        }
        decoder.Append(std::string_view(buffer.data(), *count));
    }
}

}  // namespace vidlark::app
