#pragma once

#include "base/unique_handle.h"

#include <nlohmann/json.hpp>

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vidlark::test {

// Generous, for a loaded machine running Wine; a correct host answers in well
// under a second, so only a failing test ever waits this long.
inline constexpr DWORD HostTimeoutMs = 30000;

// The browser's framing, written here independently of the program's own code
// so that a fault shared by both ends cannot hide: a 32-bit little-endian
// length, then the bytes.
std::string LengthPrefix(std::uint32_t length);
std::string Frame(std::string_view json);

// A native-messaging host started the way a browser starts it: pipes for
// standard input and output, and `arguments` after the program's name. The
// program is `executable`, or the published Vidlark.exe. Whatever still runs
// when the object goes is terminated.
class HostProcess {
public:
    explicit HostProcess(const std::vector<std::wstring>& arguments);
    HostProcess(const std::wstring& executable, const std::vector<std::wstring>& arguments);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    DWORD Id() const { return processId_; }

    // False once the host no longer reads its input.
    bool Send(std::string_view bytes);
    void CloseInput();

    // The next whole reply, parsed; nothing when the output ended or no whole
    // reply arrived in time. A reply that is not JSON fails the test.
    std::optional<nlohmann::json> ReadReply(DWORD timeoutMs = HostTimeoutMs);

    // Every byte written so far, replies already read included.
    std::string Output();

    // The exit code; nothing when the host still runs after the timeout.
    std::optional<DWORD> WaitForExit(DWORD timeoutMs = HostTimeoutMs);

private:
    void DrainOutput();
    // Waits until `count` bytes of output exist or the output ended.
    bool WaitForOutputSize(std::size_t count, DWORD timeoutMs);

    UniqueKernelHandle process_;
    DWORD processId_ = 0;
    UniqueKernelHandle input_;   // write end of the host's standard input
    UniqueKernelHandle output_;  // read end of the host's standard output
    std::thread outputReader_;
    std::mutex mutex_;
    std::condition_variable outputChanged_;
    std::string outputBytes_;
    bool outputEnded_ = false;
    std::size_t repliesConsumed_ = 0;
};

}  // namespace vidlark::test
