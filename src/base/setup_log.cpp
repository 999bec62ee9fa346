#include "base/setup_log.h"

#include "base/log_file.h"
#include "base/product_facts.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace vidlark {

namespace {

// Every run appends a few kilobytes; past this the log goes aside to one
// previous file, so that a machine that runs setup daily keeps its disk.
constexpr LONGLONG RotationBytes = 1024 * 1024;

// Wine does not make an append-only handle's writes atomic between
// processes: two of them lose or overwrite each other's lines. A named
// mutex orders every writer of the log, on Windows as here.
constexpr const wchar_t* LogMutexName = L"Local\\VidlarkSetupLogWriter";

// Longer than any one write of a few hundred bytes takes; a writer that
// somehow holds the mutex longer must not stall the run.
constexpr DWORD LogMutexWaitMs = 2000;

// Set once a wait for the mutex ran out: a process that keeps it (hung, or
// hostile) would otherwise cost every later line of the run the whole wait.
// From then on each line takes the mutex only when it is free at once.
std::atomic<bool> logMutexWaitedOut = false;

class MutexLock {
public:
    explicit MutexLock(HANDLE mutex) : mutex_(mutex)
    {
        const DWORD waitMs = logMutexWaitedOut ? 0 : LogMutexWaitMs;
        // An abandoned mutex (its holder was killed) is ours all the same.
        const DWORD result = mutex_ ? WaitForSingleObject(mutex_, waitMs) : WAIT_FAILED;
        held_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        if (result == WAIT_TIMEOUT) {
            logMutexWaitedOut = true;
        }
    }
    ~MutexLock()
    {
        if (held_) {
            ReleaseMutex(mutex_);
        }
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    HANDLE mutex_;
    bool held_ = false;
};

// Set once, before the process starts other threads (UseSetupLogFile).
std::wstring& ChosenLogPath()
{
    static std::wstring path;
    return path;
}

void Log(std::wstring_view text) noexcept
{
    try {
        const std::wstring path = SetupLogPath();
        if (path.empty()) {
            return;
        }
        SYSTEMTIME now{};
        GetSystemTime(&now);
        AppendWholeLine(path, FormatSetupLogLine(now, GetCurrentProcessId(), text));
    } catch (...) {
        // Out of memory while formatting: the line is lost, the run goes on.
    }
}

}  // namespace

std::wstring SetupLogPath()
{
    if (!ChosenLogPath().empty()) {
        return ChosenLogPath();
    }
    const std::wstring folder = LogFolderPath();
    return folder.empty() ? std::wstring() : folder + SetupLogName;
}

bool UseSetupLogFile(const std::wstring& path)
{
    constexpr DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const bool opened = !path.empty() && OpenLogFile(path, access, sharing);
    if (!opened) {
        // A link is refused after a successful open: the error may be 0.
        const DWORD error = GetLastError();
        LogSetupLine(L"The setup log " + path + L" cannot be opened (last error " + std::to_wstring(error) +
                     L"); the lines stay here");
        return false;
    }
    ChosenLogPath() = path;
    return true;
}

bool SetupLogFileChosen()
{
    return !ChosenLogPath().empty();
}

std::wstring SetupLogRefusalSentence(const std::wstring& path, const std::wstring& language)
{
    if (language == L"ru") {
        return L"Не удаётся записать журнал установки в " + path +
               L". Файл журнала должен лежать в существующей папке и не может быть папкой или ссылкой.";
    }
    return L"The setup log cannot be written to " + path +
           L". The log file must be in a folder that exists, and cannot be a folder or a link.";
}

std::wstring PreviousSetupLogPath(const std::wstring& path)
{
    constexpr std::wstring_view extension = L".log";
    const bool named = path.size() >= extension.size() &&
                       path.compare(path.size() - extension.size(), extension.size(), extension) == 0;
    return (named ? path.substr(0, path.size() - extension.size()) : path) + L".previous.log";
}

std::string FormatSetupLogLine(const SYSTEMTIME& utcTime, DWORD processId, std::wstring_view text)
{
    char prefix[64] = {};
    std::snprintf(prefix, sizeof(prefix), "%04u-%02u-%02u %02u:%02u:%02u.%03uZ [%lu] ", utcTime.wYear,
                  utcTime.wMonth, utcTime.wDay, utcTime.wHour, utcTime.wMinute, utcTime.wSecond,
                  utcTime.wMilliseconds, static_cast<unsigned long>(processId));
    std::string line = prefix;
    std::string body = WideToUtf8(text);
    for (char& character : body) {
        if (character == '\r' || character == '\n') {
            character = ' ';
        }
    }
    line += body;
    line += "\r\n";
    return line;
}

bool AppendWholeLine(const std::wstring& path, std::string_view line)
{
    UniqueKernelHandle mutex(CreateMutexW(/* lpMutexAttributes */ nullptr, /* bInitialOwner */ FALSE, LogMutexName));
    const MutexLock lock(mutex.Get());
    // Readers, and another writer that could not get the mutex, may hold it
    // too; the rotation renames it under them.
    constexpr DWORD access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES;
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    UniqueFileHandle file = OpenLogFile(path, access, sharing);
    if (!file) {
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.Get(), &size) && size.QuadPart >= RotationBytes) {
        file.Reset();
        // A rename replaces a link at the previous file's name, never what
        // it points to. When the move fails the log just grows.
        MoveFileExW(path.c_str(), PreviousSetupLogPath(path).c_str(), MOVEFILE_REPLACE_EXISTING);
        file = OpenLogFile(path, access, sharing);
        if (!file) {
            return false;
        }
    }
    DWORD written = 0;
    return WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

void LogSetupLine(const std::wstring& text)
{
    Log(text);
}

void LogSetupWarning(const std::wstring& text)
{
    try {
        Log(L"WARNING: " + text);
    } catch (...) {
    }
}

LoggedSteps::LoggedSteps() : exceptionsAtStart_(std::uncaught_exceptions()) {}

LoggedSteps::~LoggedSteps()
{
    End(/* failed */ std::uncaught_exceptions() > exceptionsAtStart_);
}

void LoggedSteps::Begin(std::wstring name)
{
    End(/* failed */ false);
    name_ = std::move(name);
    started_ = GetTickCount64();
    try {
        Log(name_ + L"...");
    } catch (...) {
    }
}

void LoggedSteps::End(bool failed)
{
    if (name_.empty()) {
        return;
    }
    try {
        const std::wstring elapsed = std::to_wstring(GetTickCount64() - started_) + L" ms";
        Log(name_ + (failed ? L": failed after " : L": done in ") + elapsed);
    } catch (...) {
    }
    name_.clear();
}

}  // namespace vidlark
