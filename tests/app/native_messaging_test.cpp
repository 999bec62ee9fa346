// Drives the published Vidlark.exe over pipes, as a browser drives its
// native-messaging host.

#include "support/host_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace vidlark::test {
namespace {

using nlohmann::json;

// The same two arguments start the host in every test of this file, so the cases differ only in
// what goes through the pipes.
const std::vector<std::wstring> BrowserArguments = {L"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/",
                                                    L"--parent-window=0"};

// Exit codes the host documents for the browser's log.
constexpr DWORD EndOfInput = 0;
// Covers both kinds of cut input: an end inside the length prefix and an end inside the announced
// body. An end between two messages is EndOfInput instead.
constexpr DWORD TruncatedMessage = 2;
constexpr DWORD OversizedMessage = 3;

// The limit counts the JSON body without its length prefix. It is inclusive for requests: 1048576
// bytes are answered, and an announced 1048577 ends the session.
constexpr std::uint32_t MessageLimitBytes = 1024 * 1024;

// The fields of `expected` must match; an error must also explain itself.
void ExpectReply(const json& reply, const json& expected, const std::string& context)
{
    // A missing field is compared as a JSON null, so it fails with a readable message; operator[]
    // on a const object must not be asked for an absent key. Other fields in the reply are
    // tolerated, except for the id checked below.
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(reply.contains(key) ? reply[key] : json(), value) << context << ": \"" << key << "\" of " << reply.dump();
    }
    // The wording of an error is left open: only a non-empty string under "message" is required,
    // so texts can change without touching the cases.
    if (reply.value("type", "") == "error") {
        EXPECT_TRUE(reply.contains("message") && reply["message"].is_string() &&
                    !reply["message"].get<std::string>().empty())
            << context << ": " << reply.dump();
    }
    // An id must not be invented. Any case whose expected reply has no id thereby also proves that
    // the host sent none.
    if (!expected.contains("id")) {
        EXPECT_FALSE(reply.contains("id")) << context << ": " << reply.dump();
    }
}

// Writes the whole input, ends it, and collects every reply and the exit code.
struct Conversation {
    // In order of arrival, which the tests compare index by index with the expected replies.
    std::vector<json> replies;
    std::optional<DWORD> exitCode;
};

// What Send returns is not examined here, so a host that stops reading early, as after an
// oversized length, is judged by its replies and exit code alone.
Conversation Converse(const std::string& input)
{
    HostProcess host(BrowserArguments);
    host.Send(input);
    // Must come before the reading loop: the host keeps running while its input is open, so
    // without this the loop would wait for a further reply after the last one.
    host.CloseInput();
    Conversation conversation;
    while (std::optional<json> reply = host.ReadReply()) {
        conversation.replies.push_back(*reply);
    }
    conversation.exitCode = host.WaitForExit();
    return conversation;
}

// Builds a valid ping of exactly messageBytes bytes. The JSON around the padding takes 26 + 2
// bytes, so 300 gives 272 letters. The size must be at least 28, because the unsigned subtraction
// would wrap around below that.
std::string PaddedPing(std::size_t messageBytes)
{
    const std::string head = R"({"type":"ping","padding":")";
    const std::string tail = R"("})";
    return head + std::string(messageBytes - head.size() - tail.size(), 'x') + tail;
}

TEST(NativeMessaging, AnswersEachMessageOfAConversation)
{
    // Has no id, so ExpectReply also rejects a pong that carries one.
    const json pong = {{"type", "pong"}};
    struct Case {
        const char* name;
        std::string input;
        std::vector<json> replies;
        DWORD exitCode;
    };
    // Some inputs depend on exact bytes. The 300-byte ping has the length 1 * 256 + 44, which a
    // reader of the low byte alone would take for 44. The two-byte prefix is given with its size,
    // as a plain literal would end at its zero byte. LengthPrefix(20) is followed by just 7 bytes.
    // 0xFFFFFFFF read as a signed number would be -1 and slip under an upper limit.
    const Case cases[] = {
        {"a ping", Frame(R"({"type":"ping"})"), {pong}, EndOfInput},
        {"no input at all", "", {}, EndOfInput},
        {"replies carry their request's id, in order",
         Frame(R"({"type":"ping","id":1})") + Frame(R"({"id":"second","type":"ping"})"),
         {{{"type", "pong"}, {"id", 1}}, {{"type", "pong"}, {"id", "second"}}},
         EndOfInput},
        {"a message longer than 255 bytes, so every byte of the length counts", Frame(PaddedPing(300)), {pong},
         EndOfInput},
        {"an unknown request", Frame(R"({"type":"translate","id":3})"),
         {{{"type", "error"}, {"error", "unknown_request"}, {"id", 3}}}, EndOfInput},
        {"broken JSON is answered and the session goes on", Frame(R"({"type":)") + Frame(R"({"type":"ping"})"),
         {{{"type", "error"}, {"error", "invalid_json"}}, pong}, EndOfInput},
        {"an empty message", Frame(""), {{{"type", "error"}, {"error", "invalid_json"}}}, EndOfInput},
        {"a string that is not UTF-8", Frame("{\"type\":\"ping\",\"note\":\"\xC3\x28\"}"),
         {{{"type", "error"}, {"error", "invalid_json"}}}, EndOfInput},
        {"JSON that is not an object", Frame(R"(["ping"])"), {{{"type", "error"}, {"error", "invalid_request"}}},
         EndOfInput},
        {"a type that is not a string", Frame(R"({"type":1})"), {{{"type", "error"}, {"error", "invalid_request"}}},
         EndOfInput},
        {"an id that is not a string or number", Frame(R"({"type":"ping","id":{"deep":[1]}})"),
         {{{"type", "error"}, {"error", "invalid_request"}}}, EndOfInput},
        {"input that ends inside a length prefix", std::string("\x05\x00", 2), {}, TruncatedMessage},
        {"input that ends inside a message", LengthPrefix(20) + R"({"type")", {}, TruncatedMessage},
        {"whole messages before a cut one are still answered", Frame(R"({"type":"ping"})") + LengthPrefix(10) + "{",
         {pong}, TruncatedMessage},
        {"a length over 1 MB", LengthPrefix(MessageLimitBytes + 1) + "{}", {}, OversizedMessage},
        {"a length of 4 GB", LengthPrefix(0xFFFFFFFF), {}, OversizedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversation conversation = Converse(c.input);
        EXPECT_EQ(conversation.exitCode, c.exitCode);
        // A wrong count does not stop the case: the loop below runs to the shorter of the two
        // lists, so the replies that did arrive are still compared and shown.
        EXPECT_EQ(conversation.replies.size(), c.replies.size());
        for (std::size_t i = 0; i < std::min(c.replies.size(), conversation.replies.size()); ++i) {
            ExpectReply(conversation.replies[i], c.replies[i], c.name);
        }
    }
}

TEST(NativeMessaging, AnswersAtTheSizeLimits)
{
    // A request of exactly 1 MB is accepted; a reply that would pass 1 MB is
    // replaced by an error, since the browser drops a host that sends one.
    const std::string longIdPing =
        R"({"type":"ping","id":")" + std::string(MessageLimitBytes - 23, 'i') + R"("})";
    // Guards the 23 above, which is the length of the JSON around the id. If the literal is edited
    // without the number, the test stops here instead of probing another size.
    ASSERT_EQ(longIdPing.size(), MessageLimitBytes);
    struct Case {
        const char* name;
        std::string request;
        json reply;
    };
    // The expected error has no id, so ExpectReply also requires that the huge id is left out of
    // it; echoing it would make the error as large as the reply it replaces.
    const Case cases[] = {
        {"a request of exactly 1 MB", PaddedPing(MessageLimitBytes), {{"type", "pong"}}},
        {"a reply that would pass 1 MB", longIdPing, {{"type", "error"}, {"error", "reply_too_large"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Conversation conversation = Converse(Frame(c.request));
        // Must stop the test on failure, since the next line indexes the first reply.
        ASSERT_EQ(conversation.replies.size(), 1u);
        ExpectReply(conversation.replies[0], c.reply, c.name);
        EXPECT_EQ(conversation.exitCode, EndOfInput);
    }
}

TEST(NativeMessaging, AnswersWhileTheConnectionStaysOpen)
{
    HostProcess host(BrowserArguments);

    // The first message arrives in pieces, as a pipe may deliver it.
    const std::string first = Frame(R"({"type":"ping","id":1})");
    // The cuts fall inside the four-byte length prefix and inside the body: 2 bytes of prefix,
    // then its other 2 with 3 of the body, then the rest. The pause makes it likely that the host
    // meets them as separate reads.
    for (const std::string& piece : {first.substr(0, 2), first.substr(2, 5), first.substr(7)}) {
        ASSERT_TRUE(host.Send(piece));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    // Read before anything else is sent and with the input still open, so a host that held its
    // output back until the end of input would fail here.
    const std::optional<json> firstReply = host.ReadReply();
    ASSERT_TRUE(firstReply);
    ExpectReply(*firstReply, {{"type", "pong"}, {"id", 1}}, "first");

    ASSERT_TRUE(host.Send(Frame(R"({"type":"ping","id":2})")));
    const std::optional<json> secondReply = host.ReadReply();
    ASSERT_TRUE(secondReply);
    ExpectReply(*secondReply, {{"type", "pong"}, {"id", 2}}, "second");

    // A wait of zero only asks for the present state: an empty result means the process is still
    // running.
    EXPECT_FALSE(host.WaitForExit(0)) << "the host ended while its input was still open";
    host.CloseInput();
    EXPECT_EQ(host.WaitForExit(), EndOfInput);
}

TEST(NativeMessaging, RefusesAnOversizedLengthWithoutWaitingForTheBody)
{
    HostProcess host(BrowserArguments);
    // Only the prefix is sent, so the refusal has to rest on the announced length alone.
    ASSERT_TRUE(host.Send(LengthPrefix(MessageLimitBytes + 1)));
    // The input stays open: a host that waited for the announced bytes would hang here.
    EXPECT_EQ(host.WaitForExit(), OversizedMessage);
    // The refusal is told by the exit code only; not a byte of a reply may precede it.
    EXPECT_EQ(host.Output(), "");
}

}  // namespace
}  // namespace vidlark::test
