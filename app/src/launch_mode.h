#pragma once

#include <span>
#include <string>

namespace vidlark::app {

// True when a browser started the program as its native-messaging host.
// `arguments` are those after the program's own name. The browser passes the
// calling extension's origin first ("chrome-extension://<id>/"), and on
// Windows "--parent-window=<handle>" after it.
bool IsStartedAsBrowserHost(std::span<const std::wstring> arguments);

}  // namespace vidlark::app
