#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace vidlark {

// The worker reaches the window only through these two posted messages; the
// record behind lParam belongs to the window thread once the post succeeded.
inline constexpr UINT ProgressMessage = WM_APP + 1;
inline constexpr UINT DoneMessage = WM_APP + 2;

struct ProgressUpdate {
    int percent = 0;
    std::wstring text;
};

struct WorkerResult {
    int status = 1;  // 0 is success
    std::wstring message;
};

// Posts the record; on success the window thread owns it and `record` is
// left empty, otherwise `record` still owns it.
template <typename Record>
bool PostOwned(HWND window, UINT message, std::unique_ptr<Record>& record)
{
    if (!PostMessageW(window, message, /* wParam */ 0, reinterpret_cast<LPARAM>(record.get()))) {
        return false;
    }
    record.release();
    return true;
}

// The receiving side: the record of a posted message, owned again.
template <typename Record>
std::unique_ptr<Record> TakePosted(LPARAM lParam)
{
    return std::unique_ptr<Record>(reinterpret_cast<Record*>(lParam));
}

}  // namespace vidlark
