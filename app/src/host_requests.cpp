#include "host_requests.h"

#include "app_version.h"

#include <nlohmann/json.hpp>

namespace vidlark::app {

namespace {

using nlohmann::json;

std::string ToText(const json& reply)
{
    // Every string in a reply came out of the parser, so it is valid UTF-8;
    // replacing bad bytes only guards against a future change breaking that.
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

json ErrorReply(std::string_view error, std::string_view message)
{
    return json{{"type", "error"}, {"error", error}, {"message", message}};
}

// Only scalars come back: a nested value would have to be written out again,
// and one deep enough would exhaust the stack doing it.
bool IsUsableId(const json& id)
{
    return id.is_string() || id.is_number();
}

json Answer(const json& request)
{
    if (request.value("type", std::string()) == "ping") {
        return json{{"type", "pong"}, {"version", AppVersion}};
    }
    return ErrorReply("unknown_request", "Vidlark does not know this request type; it answers \"ping\".");
}

}  // namespace

std::string AnswerRequest(std::string_view message)
{
    const json request = json::parse(message.begin(), message.end(), /* callback */ nullptr,
                                     /* allow_exceptions */ false);
    if (request.is_discarded()) {
        return ToText(ErrorReply("invalid_json", "The request is not valid UTF-8 JSON."));
    }
    const bool isObject = request.is_object();
    const bool hasType = isObject && request.contains("type") && request["type"].is_string();
    const bool hasId = isObject && request.contains("id");
    const bool idUsable = hasId && IsUsableId(request["id"]);

    json reply = hasType && (!hasId || idUsable)
        ? Answer(request)
        : ErrorReply("invalid_request",
                     "A request is a JSON object with a string \"type\" and an optional string or number \"id\".");
    if (idUsable) {
        reply["id"] = request["id"];
    }
    return ToText(reply);
}

std::string ReplyTooLargeError()
{
    return ToText(ErrorReply("reply_too_large", "The reply would exceed the browser's 1 MB message limit."));
}

}  // namespace vidlark::app
