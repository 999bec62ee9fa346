// Which start makes Vidlark.exe a native-messaging host, and what any other
// start shows.

#include "support/host_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vidlark::test {
namespace {

// Wine draws windows only with an X display; without one the message box
// fails at once and the program still ends normally.
bool CanShowWindows()
{
    // With no buffer the call returns the size needed, terminating null included: 3 for ":0", and
    // 0 when the variable is not set.
    return GetEnvironmentVariableW(L"DISPLAY", nullptr, 0) > 0;
}

// Carries the process to look for into the EnumWindows callback and the match back out, since the
// callback gets just one parameter.
struct WindowSearch {
    DWORD processId;
    HWND found;
};

// The message box ("#32770") that the process shows, waiting for it to appear.
HWND FindMessageBox(DWORD processId)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(HostTimeoutMs);
    WindowSearch search{processId, nullptr};
    // Each pass lists the top-level windows afresh, because the box may appear at any moment;
    // after the deadline the result is null.
    while (!search.found && std::chrono::steady_clock::now() < deadline) {
        EnumWindows(
            [](HWND window, LPARAM parameter) -> BOOL {
                auto* search = reinterpret_cast<WindowSearch*>(parameter);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t className[64] = {};
                GetClassNameW(window, className, 64);
                // Other programs' dialogs have the same class, so the owner must match too, and a
                // box that is still hidden does not count yet.
                if (owner == search->processId && std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
                    search->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return search.found;
}

// Text beyond 1023 characters is cut; the zeroed buffer makes a failed read an empty string.
std::wstring WindowText(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

TEST(LaunchArguments, AnExtensionOriginFirstMakesAHost)
{
    const std::vector<std::vector<std::wstring>> argumentLists = {
        {L"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/"},
        {L"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/", L"--parent-window=132456"},
    };
    // The origin alone and the origin followed by another argument must both give a host that
    // answers the ping and exits with 0 once its input is closed.
    for (const auto& arguments : argumentLists) {
        SCOPED_TRACE(testing::Message() << arguments.size() << " argument(s)");
        HostProcess host(arguments);
        host.Send(Frame(R"({"type":"ping"})"));
        host.CloseInput();
        const std::optional<nlohmann::json> reply = host.ReadReply();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->value("type", ""), "pong");
        EXPECT_EQ(host.WaitForExit(), 0u);
    }
}

// The origin counts only as the first argument and only with an id after the scheme: the last list
// has a valid origin in second place and still must not make a host.
TEST(LaunchArguments, AnyOtherStartShowsTheInstalledNotice)
{
    // The setup program and the shortcuts start Vidlark.exe with no arguments.
    const std::vector<std::vector<std::wstring>> argumentLists = {
        {},
        {L"--parent-window=0"},
        {L"https://example.com/"},
        {L"chrome-extension://"},
        {L"--parent-window=0", L"chrome-extension://mkhgpldeconbfaijkpgehmcbldnjoafi/"},
    };
    for (const auto& arguments : argumentLists) {
        SCOPED_TRACE(testing::Message() << "argument count " << arguments.size()
                                        << (arguments.empty() ? "" : ", first ")
                                        << (arguments.empty() ? std::wstring() : arguments.front()));
        HostProcess program(arguments);
        // The same ping a host would answer, so that the empty output checked at the end means the
        // program did not act as one.
        program.Send(Frame(R"({"type":"ping"})"));
        program.CloseInput();

        // Without a display there is no box to find or close, and just the exit code and the
        // output are checked.
        if (CanShowWindows()) {
            const HWND notice = FindMessageBox(program.Id());
            ASSERT_NE(notice, nullptr) << "no message box appeared";
            EXPECT_EQ(WindowText(notice), L"Vidlark");
            const std::wstring text = WindowText(GetDlgItem(notice, 0xFFFF));
            // Either language passes, so the test does not depend on which one the program picks.
            EXPECT_TRUE(text.starts_with(L"Vidlark is installed.") || text.starts_with(L"Vidlark установлен."))
                << "notice text: " << testing::PrintToString(text);
            // The box is modal and keeps the program running, so it has to be closed before the
            // wait for the exit below.
            SendMessageW(GetDlgItem(notice, IDOK), BM_CLICK, 0, 0);
        }
        EXPECT_EQ(program.WaitForExit(), 0u);
        EXPECT_EQ(program.Output(), "") << "answered as a host";
    }
}

}  // namespace
}  // namespace vidlark::test
