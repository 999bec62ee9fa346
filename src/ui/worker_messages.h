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
    std::wstring installFolder;  // the folder the run worked on, once it is known
};

// Any program may post WM_APP messages to the window, with any lParam. A
// record is therefore noted as handed out before its post, and the window
// takes only what is noted under that same message: a stray pointer is never
// read or freed.
void NoteHandedOut(UINT message, const void* record);
void ForgetHandedOut(UINT message, const void* record);
// Removes the note; false for a record this process never handed out.
bool ClaimHandedOut(UINT message, const void* record);

// Posts the record; on success the window thread owns it and `record` is
// left empty, otherwise `record` still owns it.
template <typename Record>
bool PostOwned(HWND window, UINT message, std::unique_ptr<Record>& record)
{
    // Noted first: the window thread may take it before PostMessageW returns.
    NoteHandedOut(message, record.get());
    if (!PostMessageW(window, message, /* wParam */ 0, reinterpret_cast<LPARAM>(record.get()))) {
        ForgetHandedOut(message, record.get());
        return false;
    }
    record.release();
    return true;
}

// The receiving side: the record of a posted message, owned again; empty
// when the message did not come from this process's worker.
template <typename Record>
std::unique_ptr<Record> TakePosted(UINT message, LPARAM lParam)
{
    auto* record = reinterpret_cast<Record*>(lParam);
    if (record == nullptr || !ClaimHandedOut(message, record)) {
        return nullptr;
    }
    return std::unique_ptr<Record>(record);
}

}  // namespace vidlark
