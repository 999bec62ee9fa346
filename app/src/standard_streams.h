#pragma once

#include "host_session.h"

namespace vidlark::app {

// The connection a browser hands its host: the pipes behind standard input
// and output, read and written as raw bytes.
HostConnection StandardStreamConnection();

}  // namespace vidlark::app
