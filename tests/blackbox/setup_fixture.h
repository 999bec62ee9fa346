#pragma once

#include "support/process_driver.h"
#include "support/temp_folder.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vidlark::test {

// Sets the temporary folder of the programs this test starts, and puts the
// old one back when it goes.
class TemporaryFolderOverride {
public:
    explicit TemporaryFolderOverride(const std::wstring& folder)
    {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            wchar_t old[32768] = {};
            const DWORD length = GetEnvironmentVariableW(name, old, 32768);
            saved_.emplace_back(name, length != 0 ? std::optional<std::wstring>(old) : std::nullopt);
            SetEnvironmentVariableW(name, folder.c_str());
        }
    }
    ~TemporaryFolderOverride()
    {
        for (const auto& [name, value] : saved_) {
            SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
        }
    }
    TemporaryFolderOverride(const TemporaryFolderOverride&) = delete;
    TemporaryFolderOverride& operator=(const TemporaryFolderOverride&) = delete;

private:
    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> saved_;
};

// Runs the built setup program as a user or an administrator would and looks
// at what it leaves in the user's temporary folder.
class SetupProgram : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(ErrorLog()); }
    void TearDown() override { std::filesystem::remove(ErrorLog()); }

    static std::filesystem::path ErrorLog()
    {
        return std::filesystem::temp_directory_path() / L"Vidlark-bootstrapper-error.log";
    }

    static std::filesystem::path JobFolder(DWORD processId)
    {
        return std::filesystem::temp_directory_path() / (L"VidlarkSetup-" + std::to_wstring(processId));
    }

    // The error log as it must be: a UTF-16LE byte order mark and the message.
    static std::string LogBytes(const std::wstring& message)
    {
        std::string bytes = "\xFF\xFE";
        bytes.append(reinterpret_cast<const char*>(message.data()), message.size() * sizeof(wchar_t));
        return bytes;
    }

    static std::string ErrorLogBytes() { return ReadFileBytes(ErrorLog()); }

    static std::filesystem::path SetupLog()
    {
        return std::filesystem::temp_directory_path() / L"Vidlark-setup.log";
    }

    // What one process wrote to the setup log, in order, each line without
    // its time and process id (UTF-8, no line break).
    static std::vector<std::string> SetupLogLines(DWORD processId, const std::filesystem::path& log = SetupLog())
    {
        const std::string marker = "Z [" + std::to_string(processId) + "] ";
        std::vector<std::string> lines;
        const std::string content = ReadFileBytes(log);
        for (size_t start = 0; start < content.size();) {
            size_t end = content.find("\r\n", start);
            if (end == std::string::npos) {
                end = content.size();
            }
            const std::string line = content.substr(start, end - start);
            const size_t found = line.find(marker);
            if (found != std::string::npos) {
                lines.push_back(line.substr(found + marker.size()));
            }
            start = end + 2;
        }
        return lines;
    }

    // The setup window of a process started without --silent, waiting up to
    // `timeoutMs`; null when none appears. It stays until it is closed.
    static HWND WaitForWizard(DWORD processId, DWORD timeoutMs)
    {
        struct Search {
            DWORD processId;
            HWND found;
        } search{processId, nullptr};
        const auto match = [](HWND window, LPARAM parameter) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            if (owner != search.processId || std::wstring(className) != L"VidlarkBootstrapperWindow" ||
                !IsWindowVisible(window)) {
                return TRUE;
            }
            search.found = window;
            return FALSE;
        };
        const ULONGLONG deadline = GetTickCount64() + timeoutMs;
        do {
            EnumWindows(match, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                return search.found;
            }
            Sleep(100);
        } while (GetTickCount64() < deadline);
        return nullptr;
    }
};

}  // namespace vidlark::test
