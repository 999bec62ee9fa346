#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace vidlark {

// "Vidlark-setup.log" in the user's temporary folder: what every run did, for
// the administrator who has to find out afterwards. UTF-8, one line per call,
// appended; each line carries the time and the process id, since the
// uninstaller and its temporary copy write to it at the same time. Best
// effort: a log that cannot be written never fails or slows a run.
void LogSetupLine(const std::wstring& text);

// A line that starts with "WARNING: ": something the run left undone on
// purpose (a legacy folder kept, data not carried over).
void LogSetupWarning(const std::wstring& text);

// The full path of the log: the file UseSetupLogFile chose, or the one in
// LogFolderPath; empty when no folder is known.
std::wstring SetupLogPath();

// Sends every later line of this process to the file at `path` (a full path:
// the run's --log) when it opens as the log opens, creating it when it is
// missing and never through a link (OpenLogFile): true. Otherwise the lines
// go on to the log in LogFolderPath, and false. Called before any other
// thread of the process writes a line.
bool UseSetupLogFile(const std::wstring& path);

// Whether UseSetupLogFile chose a file for this process.
bool SetupLogFileChosen();

// The sentence that refuses a --log file that cannot be opened, in
// `language` ("ru" Russian, anything else English).
std::wstring SetupLogRefusalSentence(const std::wstring& path, const std::wstring& language);

// Where a log of about 1 MB is moved before the next line: "x.log" becomes
// "x.previous.log", replacing the one before.
std::wstring PreviousSetupLogPath(const std::wstring& path);

// One record as it is written: "2026-12-16 00:05:07.123Z [1234] text" and
// CR LF. Line breaks inside the text become spaces, so a record is always
// one line.
std::string FormatSetupLogLine(const SYSTEMTIME& utcTime, DWORD processId, std::wstring_view text);

// Appends `line` to the file at `path` as one whole write, serialised with
// every other process that appends the same way, first moving a file of about
// 1 MB aside (PreviousSetupLogPath). False when it could not, and for a
// link at `path`, which is never written through (OpenLogFile).
bool AppendWholeLine(const std::wstring& path, std::string_view line);

// Logs the steps of one flow with the time each took: Begin ends the step
// before it and starts the next; the last one ends with the object, as
// "failed" when an exception is leaving the flow.
class LoggedSteps {
public:
    LoggedSteps();
    ~LoggedSteps();
    LoggedSteps(const LoggedSteps&) = delete;
    LoggedSteps& operator=(const LoggedSteps&) = delete;

    void Begin(std::wstring name);

private:
    void End(bool failed);

    std::wstring name_;
    ULONGLONG started_ = 0;
    int exceptionsAtStart_ = 0;
};

}  // namespace vidlark
