#include "base/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>

namespace vidlark {
namespace {

bool IsOpen(HANDLE handle)
{
    DWORD flags = 0;
    return GetHandleInformation(handle, &flags) != FALSE;
}

// CreateFileW and FindFirstFileW fail with INVALID_HANDLE_VALUE, the others
// with null: an owner that confused the two would close a failure, or keep
// a handle it never closes.
TEST(UniqueHandle, EachKindKnowsItsNoHandleValue)
{
    const UniqueFileHandle missingFile(CreateFileW(L"C:\\no-such-folder-vidlark\\file.txt", GENERIC_READ, 0, nullptr,
                                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(missingFile.Valid());
    WIN32_FIND_DATAW found{};
    const UniqueFindHandle missingSearch(FindFirstFileW(L"C:\\no-such-folder-vidlark\\*", &found));
    EXPECT_FALSE(missingSearch.Valid());
    EXPECT_EQ(UniqueFileHandle().Get(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(UniqueKernelHandle().Get(), nullptr);
    EXPECT_FALSE(UniqueKernelHandle(OpenProcess(SYNCHRONIZE, FALSE, 0)).Valid());
}

TEST(UniqueHandle, AHandleIsClosedOnceByItsLastOwner)
{
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    {
        UniqueKernelHandle first(event);
        UniqueKernelHandle second(std::move(first));
        UniqueKernelHandle third;
        third = std::move(second);
        EXPECT_FALSE(first.Valid());
        EXPECT_FALSE(second.Valid());
        EXPECT_TRUE(IsOpen(event));
    }
    EXPECT_FALSE(IsOpen(event));
}

}  // namespace
}  // namespace vidlark
