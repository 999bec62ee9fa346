#include "ui/input_rules.h"
#include "ui/worker_messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace vidlark {
namespace {

TEST(TabOrder, FollowsReadingOrderNotCreationOrderAndWrapsBothWays)
{
    // The finish page, in the order its controls are created: "Finish" was
    // made long before the "Launch" box to its left.
    const std::vector<RECT> finishPage = {
        {456, 430, 596, 470},  // 0 Finish
        {24, 324, 596, 352},   // 1 extension folder box
        {24, 364, 324, 400},   // 2 Open extension folder
        {24, 430, 374, 462},   // 3 Launch Vidlark
    };
    struct Case {
        std::optional<std::size_t> from;
        bool backwards;
        std::size_t to;
    };
    const Case cases[] = {
        {1, false, 2}, {2, false, 3}, {3, false, 0}, {0, false, 1},  // forwards, round the end
        {0, true, 3},  {3, true, 2},  {1, true, 0},                  // backwards, round the start
        {std::nullopt, false, 1}, {std::nullopt, true, 0},           // focus on no stop
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextTabStop(finishPage, c.from, c.backwards), c.to)
            << (c.from ? static_cast<int>(*c.from) : -1) << (c.backwards ? " backwards" : " forwards");
    }
    // The options page has six stops: a wrap computed for a power of two
    // would skip or repeat some of them.
    const std::vector<RECT> optionsPage = {
        {24, 56, 422, 86},    // 0 folder box
        {430, 56, 536, 86},   // 1 Browse...
        {24, 108, 536, 136},  // 2 desktop shortcut
        {24, 144, 536, 172},  // 3 Start menu shortcut
        {220, 216, 410, 256}, // 4 Install
        {426, 216, 536, 256}, // 5 Close
    };
    std::vector<std::size_t> forwards;
    std::vector<std::size_t> backwards;
    std::size_t ahead = 4;
    std::size_t behind = 4;
    for (int step = 0; step < 6; ++step) {
        forwards.push_back(ahead = *NextTabStop(optionsPage, ahead, false));
        backwards.push_back(behind = *NextTabStop(optionsPage, behind, true));
    }
    EXPECT_EQ(forwards, (std::vector<std::size_t>{5, 0, 1, 2, 3, 4}));
    EXPECT_EQ(backwards, (std::vector<std::size_t>{3, 2, 1, 0, 5, 4}));
    EXPECT_EQ(NextTabStop({}, std::nullopt, false), std::nullopt);
    const std::vector<RECT> single = {{92, 136, 262, 176}};
    EXPECT_EQ(NextTabStop(single, 0, false), 0u) << "a lone stop keeps the focus";
}

TEST(PageChangeEcho, PressesWithinTheDoubleClickTimeOrQueuedBeforeTheChangeAreEchoes)
{
    struct Case {
        DWORD messageTime;
        DWORD changedAt;
        bool echo;
    };
    const Case cases[] = {
        {10'100, 10'000, true},            // the second click of a double click
        {10'499, 10'000, true},
        {10'500, 10'000, false},           // a deliberate click on the new page
        {9'900, 10'000, true},             // stamped before the change, still queued
        {100, 0xFFFF'FF00u, true},         // the tick count wrapped between the two
        {1'000, 0xFFFF'FF00u, false},
        {0x8000'0100u, 0x8000'0000u, true} // beyond the sign bit of a tick count
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsEchoOfPageChange(c.messageTime, c.changedAt, 500), c.echo)
            << "press at " << c.messageTime << ", change at " << c.changedAt;
    }
}

TEST(FocusCues, OnlyTheFocusFlagOfASetOrClearChangesThem)
{
    struct Case {
        bool hidden;
        WORD action;
        WORD flags;
        bool hiddenAfter;
    };
    const Case cases[] = {
        {false, UIS_SET, UISF_HIDEFOCUS, true},
        {true, UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL, false},
        {true, UIS_CLEAR, UISF_HIDEACCEL, true},        // accelerators only
        {false, UIS_SET, UISF_ACTIVE, false},
        {true, UIS_INITIALIZE, UISF_HIDEFOCUS, true},   // left to the keys that come
        {false, UIS_INITIALIZE, UISF_HIDEFOCUS, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FocusCuesHiddenAfter(c.hidden, MAKEWPARAM(c.action, c.flags)), c.hiddenAfter)
            << "action " << c.action << " flags " << c.flags << (c.hidden ? " from hidden" : " from shown");
    }
}

TEST(WorkerRecords, OnlyRecordsHandedOutUnderTheirOwnMessageAreTaken)
{
    // A stray pointer is refused without being read: these would crash.
    for (const LPARAM stray : {LPARAM{0}, LPARAM{0x1234}, LPARAM{-1}}) {
        EXPECT_EQ(TakePosted<WorkerResult>(DoneMessage, stray), nullptr) << stray;
        EXPECT_EQ(TakePosted<ProgressUpdate>(ProgressMessage, stray), nullptr) << stray;
    }

    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    auto update = std::make_unique<ProgressUpdate>(ProgressUpdate{40, L"Installing"});
    const auto* posted = update.get();
    ASSERT_TRUE(PostOwned(window, ProgressMessage, update));
    EXPECT_EQ(update, nullptr);
    const LPARAM address = reinterpret_cast<LPARAM>(posted);

    EXPECT_EQ(TakePosted<WorkerResult>(DoneMessage, address), nullptr) << "a progress record taken as a result";
    const auto taken = TakePosted<ProgressUpdate>(ProgressMessage, address);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->text, L"Installing");
    EXPECT_EQ(TakePosted<ProgressUpdate>(ProgressMessage, address), nullptr) << "a record taken twice";

    // A failed post leaves the record with the sender and nothing to take.
    auto result = std::make_unique<WorkerResult>();
    DestroyWindow(window);
    EXPECT_FALSE(PostOwned(window, DoneMessage, result));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(TakePosted<WorkerResult>(DoneMessage, reinterpret_cast<LPARAM>(result.get())), nullptr);
    MSG pending;
    while (PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace
}  // namespace vidlark
