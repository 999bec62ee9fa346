#pragma once

#include "support/process_driver.h"
#include "support/temp_folder.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

namespace vidlark::test {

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
};

}  // namespace vidlark::test
