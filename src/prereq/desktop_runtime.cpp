/*
 * Brings the .NET Desktop Runtime onto the machine by downloading its installer, verifying it,
 * running it elevated and then looking for the result. EnsureDesktopRuntime returns early when
 * detection already succeeds; otherwise it calls RunAttempt until one attempt returns. A
 * BootstrapException ends only the current attempt, and its message is kept for the final error.
 * The handle that keeps the installer file unchanged must span both verification and the run, and
 * must be released before the file can be deleted. Each attempt starts its progress again at 15.
 */
#include "prereq/desktop_runtime.h"

#include "base/errors.h"
#include "base/product_facts.h"
#include "base/unique_handle.h"
#include "prereq/download.h"
#include "prereq/download_settings.h"
#include "prereq/installer_hold.h"
#include "prereq/installer_verification.h"
#include "prereq/runtime_detection.h"

#include <windows.h>
#include <shellapi.h>

namespace vidlark {

namespace {

// AttemptText spells this total as a literal 3, so the two must change together.
constexpr int Attempts = 3;
// 900000 ms gives the installer 15 minutes to end.
constexpr DWORD InstallerTimeoutMs = 900000;
constexpr int DetectionChecks = 20;
constexpr DWORD DetectionPauseMs = 500;

// Some entries are fragments completed at run time, so their open parenthesis or trailing space is
// part of the text.
struct RuntimeTexts {
    const wchar_t* alreadyInstalled;
    const wchar_t* downloading;  // + attempt + "/3)..."
    const wchar_t* verifying;
    const wchar_t* verified;
    const wchar_t* installing;
    const wchar_t* finalFailure;  // + the last attempt's message
};

constexpr RuntimeTexts EnglishTexts{
    L".NET Desktop Runtime 10 is already installed.",
    L"Downloading .NET Desktop Runtime 10 (",
    L"Verifying the Microsoft installer...",
    L"The .NET installer was verified successfully.",
    L"Installing .NET Desktop Runtime 10...",
    L".NET Desktop Runtime 10 could not be downloaded or installed. Check your internet connection and retry setup. ",
};

constexpr RuntimeTexts RussianTexts{
    L".NET Desktop Runtime 10 уже установлен.",
    L"Скачиваю .NET Desktop Runtime 10 (",
    L"Проверяю загрузчик Microsoft...",
    L"Загрузчик .NET успешно проверен.",
    L"Устанавливаю .NET Desktop Runtime 10...",
    L"Не удалось скачать или установить .NET Desktop Runtime 10. Проверьте интернет и повторите установку. ",
};

const RuntimeTexts& TextsFor(const std::wstring& language)
{
    // The match is exact and case-sensitive: "ru" selects Russian, while "RU" or "ru-RU" gets
    // English.
    return language == L"ru" ? RussianTexts : EnglishTexts;
}

std::wstring AttemptText(const RuntimeTexts& texts, int attempt)
{
    return texts.downloading + std::to_wstring(attempt) + L"/3)...";
}

void RemoveInstallerFile(const std::wstring& path)
{
    // DeleteFileW refuses a read-only file, so the attributes are reset first. Both results are
    // ignored, which makes the call harmless when no file exists.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// Starts the installer elevated and returns its exit code once it has ended.
DWORD RunInstallerElevated(const std::wstring& installerPath)
{
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof(execute);
    // SEE_MASK_NOCLOSEPROCESS makes the shell hand back the process handle that the wait below
    // needs; closing it is then up to this function. The other flag suppresses the shell's own
    // error boxes, leaving the failure to be reported by exception.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    const RuntimeInstallerStart start = RuntimeInstallerStartOf();
    execute.lpVerb = start.verb;
    execute.lpFile = installerPath.c_str();
    execute.lpParameters = start.parameters;
    execute.nShow = SW_HIDE;
    if (!ShellExecuteExW(&execute)) {
        // ERROR_CANCELLED is what arrives when the user declines the elevation prompt, so it gets
        // a message of its own.
        if (GetLastError() == ERROR_CANCELLED) {
            throw BootstrapException(L".NET Desktop Runtime installation was cancelled.");
        }
        ThrowLastError(L"Could not start .NET Desktop Runtime setup");
    }
    const UniqueKernelHandle process(execute.hProcess);
    if (WaitForSingleObject(process.Get(), InstallerTimeoutMs) != WAIT_OBJECT_0) {
        throw BootstrapException(L".NET Desktop Runtime setup did not finish in time.");
    }
    DWORD exitCode = 1;
    if (!GetExitCodeProcess(process.Get(), &exitCode)) {
        ThrowLastError(L"Could not read .NET Desktop Runtime setup result");
    }
    return exitCode;
}

// Polls because the traces of an installation may show up slightly after the installer's process
// ends: 20 checks with 500 ms after each allow about 10 seconds.
bool DetectAfterSetup()
{
    for (int check = 0; check < DetectionChecks; ++check) {
        if (IsDesktopRuntimeInstalled()) {
            return true;
        }
        Sleep(DetectionPauseMs);
    }
    // One last look, since the loop ends with a pause and not with a check.
    return IsDesktopRuntimeInstalled();
}

// One attempt: returns when the runtime is installed (or, in the test mode,
// the installer verified); throws when the attempt failed.
void RunAttempt(const Options& options, const RuntimeTexts& texts, int attempt, const std::wstring& installerPath,
                const ProgressCallback& progress)
{
    progress(15, AttemptText(texts, attempt));
    // DownloadFile has closed its own write handle by the time it returns; the read-only sharing
    // of the hold below could not be obtained otherwise.
    DownloadFile(RuntimeDownloadUrl(), installerPath, [&](int percent) {
        const auto [mapped, text] = RuntimeDownloadReport(options.language, attempt, percent);
        progress(mapped, text);
    });

    // Held from here until the installer has ended: the file that is verified
    // is the file that runs elevated, whatever else the user's processes do.
    UniqueFileHandle hold = HoldFileAgainstChanges(installerPath);
    progress(72, texts.verifying);
    VerifyRuntimeInstaller(installerPath);

    if (options.testRuntimeDownload) {
        // The hold does not share deletion, so removing the file before this reset would fail.
        hold.Reset();
        RemoveInstallerFile(installerPath);
        progress(100, texts.verified);
        return;
    }

    progress(76, texts.installing);
    const DWORD exitCode = RunInstallerElevated(installerPath);
    hold.Reset();
    RemoveInstallerFile(installerPath);
    // 3010 and 1641 are the Windows Installer codes for success with a restart required or already
    // begun, so they pass like 0.
    if (exitCode != 0 && exitCode != 3010 && exitCode != 1641) {
        throw BootstrapException(L".NET Desktop Runtime setup exited with code " + std::to_wstring(exitCode) + L".");
    }
    if (!DetectAfterSetup()) {
        throw BootstrapException(L".NET Desktop Runtime 10 was not detected after setup.");
    }
}

}  // namespace

RuntimeInstallerStart RuntimeInstallerStartOf()
{
    // The installer writes below Program Files and the machine's registry:
    // it runs elevated, without a window and without restarting Windows.
    return {L"runas", L"/install /quiet /norestart"};
}

std::pair<int, std::wstring> RuntimeDownloadReport(const std::wstring& language, int attempt, int downloadPercent)
{
    // Integer arithmetic maps 0 to 15 and 100 to 70. At 50 percent, 50 * 55 / 100 gives 27, so 42
    // is reported; in attempt 2 the English text ends in "(2/3)... 50%".
    return {downloadPercent * 55 / 100 + 15,
            AttemptText(TextsFor(language), attempt) + L" " + std::to_wstring(downloadPercent) + L"%"};
}

void EnsureDesktopRuntime(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress)
{
    const RuntimeTexts& texts = TextsFor(options.language);
    // Wraps the caller's callback so that an empty one is tolerated and the code below can report
    // without checking.
    const ProgressCallback report = [&](int percent, const std::wstring& status) {
        if (progress) {
            progress(percent, status);
        }
    };
    // Forcing and the download test both skip detection, so they go through the download even
    // where the runtime is present.
    if (!options.forceRuntime && !options.testRuntimeDownload && IsDesktopRuntimeInstalled()) {
        report(12, texts.alreadyInstalled);
        return;
    }

    const std::wstring installerPath = tempFolder + L"\\" + RuntimeInstallerFileName;
    std::wstring lastError;
    for (int attempt = 1; attempt <= Attempts; ++attempt) {
        // Clears what an earlier run or attempt left under the same name.
        RemoveInstallerFile(installerPath);
        try {
            RunAttempt(options, texts, attempt, installerPath, report);
            return;
        } catch (const BootstrapException& failure) {
            lastError = failure.Message();
            RemoveInstallerFile(installerPath);
            // The pause grows with the attempt: 1 second after the first, 2 after the second, none
            // after the last.
            if (attempt < Attempts) {
                Sleep(static_cast<DWORD>(attempt) * 1000);
            }
        }
    }
    throw BootstrapException(texts.finalFailure + lastError);
}

}  // namespace vidlark
