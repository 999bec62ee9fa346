#pragma once

#include <string>
#include <string_view>

namespace vidlark::app {

// The reply to one message from the extension, as JSON text.
//
// A request is a JSON object with a string "type" and, optionally, an "id"
// (a string or a number) that the reply carries back so that the extension
// can match replies to requests on one connection:
//   {"type":"ping","id":7}  ->  {"id":7,"type":"pong","version":"1.6.49"}
// Every other message gets an object of type "error" whose "error" names the
// fault ("invalid_json", "invalid_request", "unknown_request") and whose
// "message" says it in words.
std::string AnswerRequest(std::string_view message);

// Sent in place of a reply that would break the browser's size limit.
std::string ReplyTooLargeError();

}  // namespace vidlark::app
