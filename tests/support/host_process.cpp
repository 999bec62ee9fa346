/*
 * Runs a program with its standard input and output on pipes and exchanges length-prefixed JSON
 * with it. Send writes from the caller's thread, while a reader thread collects the output in
 * outputBytes_ under mutex_ and signals outputChanged_. ReadReply waits on that buffer and takes
 * the next message at repliesConsumed_. Closing the input tells the child that no more will come,
 * and destruction closes it before ending the child and joining the reader.
 */
#include "host_process.h"

#include "base/quote_argument.h"
#include "base/text_conversion.h"
#include "support/process_driver.h"
#include "test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace vidlark::test {

// Lowest byte first, the order ReadReply decodes: 300 becomes 2C 01 00 00.
std::string LengthPrefix(std::uint32_t length)
{
    return {static_cast<char>(length & 0xFF), static_cast<char>((length >> 8) & 0xFF),
            static_cast<char>((length >> 16) & 0xFF), static_cast<char>((length >> 24) & 0xFF)};
}

// The prefix counts the JSON's bytes, not its own four.
std::string Frame(std::string_view json)
{
    return LengthPrefix(static_cast<std::uint32_t>(json.size())) + std::string(json);
}

namespace {

// One pipe with the child's end inheritable and ours not, so that the host
// sees the end of its input when we close our end.
void CreateChildPipe(UniqueKernelHandle& read, UniqueKernelHandle& write, bool childReads)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), /* lpSecurityDescriptor */ nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, /* nSize */ 0)) {
        throw std::runtime_error("CreatePipe failed: " + std::to_string(GetLastError()));
    }
    read.Reset(readEnd);
    write.Reset(writeEnd);
    // CreatePipe made both ends inheritable; ours loses the flag here, before the child is
    // created.
    SetHandleInformation(childReads ? write.Get() : read.Get(), HANDLE_FLAG_INHERIT, 0);
}

}  // namespace

HostProcess::HostProcess(const std::vector<std::wstring>& arguments)
    : HostProcess(VIDLARK_TEST_APP_EXE, arguments)
{
}

HostProcess::HostProcess(const std::wstring& executable, const std::vector<std::wstring>& arguments)
{
    UniqueKernelHandle childInput;
    UniqueKernelHandle childOutput;
    CreateChildPipe(childInput, input_, /* childReads */ true);
    CreateChildPipe(output_, childOutput, /* childReads */ false);

    std::wstring commandLine = QuoteArgument(executable);
    for (const std::wstring& argument : arguments) {
        commandLine += L' ' + QuoteArgument(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = childOutput.Get();
    startup.hStdError = nullptr;
    PROCESS_INFORMATION created{};
    if (!CreateProcessRetryingWineStart(executable.c_str(), commandLine, /* inheritHandles */ true, startup, created)) {
        throw std::runtime_error("CreateProcessW failed for the host " + WideToUtf8(executable) + ": " +
                                 std::to_string(GetLastError()));
    }
    process_.Reset(created.hProcess);
    const UniqueKernelHandle thread(created.hThread);  // not needed beyond the start
    processId_ = created.dwProcessId;
    // The child's ends stay open in the child alone, or its output would never end.
    childInput.Reset();
    childOutput.Reset();
    // Started last, since a constructor that throws never reaches the destructor's join, and
    // destroying a running std::thread ends the whole test program.
    outputReader_ = std::thread([this] { DrainOutput(); });
}

HostProcess::~HostProcess()
{
    CloseInput();
    // There is no grace period: a child still running right after its input closes is killed with
    // code 99. A test that wants the child's own exit code must call CloseInput and WaitForExit
    // first.
    if (WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process_.Get(), 99);
        WaitForSingleObject(process_.Get(), HostTimeoutMs);
    }
    // The reader returns once the pipe's write end is closed, so the child has to be gone before
    // this join.
    outputReader_.join();
}

// Reading all the time keeps the child from blocking on a full output pipe while the test is still
// sending. The lock is taken only after a read returns, so a quiet pipe does not hold up the other
// methods.
void HostProcess::DrainOutput()
{
    char buffer[64 * 1024];
    DWORD count = 0;
    while (ReadFile(output_.Get(), buffer, sizeof(buffer), &count, /* lpOverlapped */ nullptr) && count > 0) {
        std::lock_guard lock(mutex_);
        outputBytes_.append(buffer, count);
        outputChanged_.notify_all();
    }
    std::lock_guard lock(mutex_);
    outputEnded_ = true;
    outputChanged_.notify_all();
}

// Loops because a write may take only part of the bytes. False means that the input is closed or
// the write failed, possibly after some bytes went out. There is no timeout: a child that stops
// reading can block the call.
bool HostProcess::Send(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!input_ || !WriteFile(input_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                  /* lpOverlapped */ nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

void HostProcess::CloseInput()
{
    input_.Reset();
}

// Wakes on enough bytes, the end of the output or the timeout. The size is tested again
// afterwards, so bytes that arrived before the end still count.
bool HostProcess::WaitForOutputSize(std::size_t count, DWORD timeoutMs)
{
    std::unique_lock lock(mutex_);
    outputChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [&] { return outputBytes_.size() >= count || outputEnded_; });
    return outputBytes_.size() >= count;
}

// One deadline covers both waits: if the prefix takes 3000 of 5000 ms, the body has 2000 left.
// Without a full prefix the result is empty and no test failure is recorded, so a test can check
// that no reply came.
std::optional<nlohmann::json> HostProcess::ReadReply(DWORD timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto remainingMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Clamped at 0, because a negative rest would turn into a huge DWORD and wait for weeks.
        return static_cast<DWORD>(std::max<long long>(0, left.count()));
    };
    if (!WaitForOutputSize(repliesConsumed_ + 4, remainingMs())) {
        return std::nullopt;
    }
    std::uint32_t length = 0;
    {
        std::lock_guard lock(mutex_);
        for (int i = 3; i >= 0; --i) {
            // Goes from the highest byte down: 2C 01 00 00 yields 0, 0, 1, then 300. The unsigned
            // cast keeps bytes from 0x80 up from being sign-extended over the rest.
            length = (length << 8) | static_cast<unsigned char>(outputBytes_[repliesConsumed_ + i]);
        }
    }
    if (!WaitForOutputSize(repliesConsumed_ + 4 + length, remainingMs())) {
        ADD_FAILURE() << "the output ended inside a reply of " << length << " bytes";
        return std::nullopt;
    }
    std::string body;
    {
        std::lock_guard lock(mutex_);
        body = outputBytes_.substr(repliesConsumed_ + 4, length);
        // Moves on only once the whole body is there, so a call that timed out can be repeated for
        // the same reply. One that is not JSON is still consumed.
        repliesConsumed_ += 4 + length;
    }
    nlohmann::json reply = nlohmann::json::parse(body, /* callback */ nullptr, /* allow_exceptions */ false);
    if (reply.is_discarded()) {
        ADD_FAILURE() << "a reply is not JSON: " << body;
        return std::nullopt;
    }
    return reply;
}

// A copy of everything received so far, including replies already read; more may follow while the
// child runs.
std::string HostProcess::Output()
{
    std::lock_guard lock(mutex_);
    return outputBytes_;
}

// Running out of time leaves the child running, so the call can be repeated.
std::optional<DWORD> HostProcess::WaitForExit(DWORD timeoutMs)
{
    if (WaitForSingleObject(process_.Get(), timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD exitCode = 0;
    GetExitCodeProcess(process_.Get(), &exitCode);
    return exitCode;
}

}  // namespace vidlark::test
