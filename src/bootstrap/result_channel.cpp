#include "bootstrap/result_channel.h"

#include "base/errors.h"
#include "base/product_facts.h"

#include <string>
#include <string_view>

namespace vidlark {

namespace {

// Named after the uninstaller's copy that posts to them (its file name
// without ".exe"), so that the product's name is written in its facts alone.
// "Local\": the copy runs in the first process's session.
std::wstring ChannelName(const wchar_t* kind, uint32_t firstProcessId)
{
    const std::wstring_view copyName = UninstallerCopyName;
    const std::wstring_view copyStem = copyName.substr(0, copyName.rfind(L'.'));
    return L"Local\\" + std::wstring(copyStem) + L"-" + kind + L"-" + std::to_wstring(firstProcessId);
}

// Reads or writes the one code in the mapping; false when it cannot be mapped.
template <typename Use>
bool WithCode(HANDLE mapping, DWORD access, Use use)
{
    void* view = MapViewOfFile(mapping, access, /* dwFileOffsetHigh */ 0, /* dwFileOffsetLow */ 0, sizeof(DWORD));
    if (view == nullptr) {
        return false;
    }
    use(*static_cast<volatile DWORD*>(view));
    UnmapViewOfFile(view);
    return true;
}

void RefuseExisting(HANDLE created)
{
    if (created == nullptr) {
        ThrowLastError(L"Could not start the uninstaller");
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(created);
        SetLastError(ERROR_ALREADY_EXISTS);
        ThrowLastError(L"Could not start the uninstaller");
    }
}

}  // namespace

ResultChannel CreateResultChannel(uint32_t firstProcessId)
{
    ResultChannel channel;
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, /* lpFileMappingAttributes */ nullptr, PAGE_READWRITE,
                                        /* dwMaximumSizeHigh */ 0, sizeof(DWORD),
                                        ChannelName(L"result", firstProcessId).c_str());
    RefuseExisting(mapping);
    channel.mapping.Reset(mapping);
    HANDLE posted = CreateEventW(/* lpEventAttributes */ nullptr, /* bManualReset */ TRUE, /* bInitialState */ FALSE,
                                 ChannelName(L"posted", firstProcessId).c_str());
    RefuseExisting(posted);
    channel.posted.Reset(posted);
    return channel;
}

std::optional<ResultChannel> OpenResultChannel(uint32_t firstProcessId)
{
    ResultChannel channel;
    channel.mapping.Reset(OpenFileMappingW(FILE_MAP_WRITE, /* bInheritHandle */ FALSE,
                                           ChannelName(L"result", firstProcessId).c_str()));
    channel.posted.Reset(
        OpenEventW(EVENT_MODIFY_STATE | SYNCHRONIZE, /* bInheritHandle */ FALSE, ChannelName(L"posted", firstProcessId).c_str()));
    if (!channel.mapping || !channel.posted) {
        return std::nullopt;
    }
    return channel;
}

void PostResult(const ResultChannel& channel, DWORD exitCode)
{
    if (WaitForSingleObject(channel.posted.Get(), 0) == WAIT_OBJECT_0) {
        return;
    }
    if (WithCode(channel.mapping.Get(), FILE_MAP_WRITE, [&](volatile DWORD& code) { code = exitCode; })) {
        SetEvent(channel.posted.Get());
    }
}

std::optional<DWORD> WaitForResult(const ResultChannel& channel, HANDLE copyProcess)
{
    const HANDLE waited[] = {channel.posted.Get(), copyProcess};
    WaitForMultipleObjects(2, waited, /* bWaitAll */ FALSE, INFINITE);
    // Both may be signalled by now: a posted code wins over the copy's end.
    DWORD exitCode = 1;
    if (WaitForSingleObject(channel.posted.Get(), 0) == WAIT_OBJECT_0 &&
        WithCode(channel.mapping.Get(), FILE_MAP_READ, [&](volatile DWORD& code) { exitCode = code; })) {
        return exitCode;
    }
    return std::nullopt;
}

}  // namespace vidlark
