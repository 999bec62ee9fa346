/*
 * Checks how an installed .NET Desktop Runtime is found, first through registry value names and
 * then through folder names below ProgramFiles. Each probe is tested alone before
 * IsDesktopRuntimeInstalled, which accepts a hit from either. The tests write real keys under
 * HKEY_LOCAL_MACHINE, so they need the rights to do so, and use snapshot and registration objects
 * around those writes. ProgramFilesOverride changes a variable of the whole process, so tests
 * using it must not run side by side in one process.
 */
#include "prereq/runtime_detection.h"

#include "support/prerequisite_rig.h"
#include "support/registry_snapshot.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vidlark {
namespace {

constexpr wchar_t TestKey[] = L"SOFTWARE\\VidlarkTests\\RuntimeVersions";

// Versions are stored as the names of values, not as their data, so the number written is
// arbitrary. An empty list still creates the key, which gives the case of a key without values.
void WriteValueNames(const std::wstring& key, REGSAM view, const std::vector<std::wstring>& names)
{
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS);
    for (const std::wstring& name : names) {
        const DWORD data = 1;
        RegSetValueExW(handle, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    }
    RegCloseKey(handle);
}

TEST(RuntimeDetection, RegistryCountsOnlyValueNamesThatAreSupportedVersions)
{
    // Nines alone would not be a supported version anyway; the case that matters pairs this name
    // with "10.0.13" and shows that the search goes on after a name it cannot hold.
    const std::wstring longName(300, L'9');
    const struct {
        std::vector<std::wstring> names;
        bool found;
    } cases[] = {
        {{L"10.0.12-rc.1"}, false},
        {{L"10.0.11", L"10.0.12"}, true},
        {{L"10.0.12", L"10.0.11"}, true},
        {{L"10.0.7", L"9.0.99", L"10.1.0"}, false},
        // A name too long for the 256-character buffer is passed over.
        {{longName, L"10.0.13"}, true},
        {{longName}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        test::RegistrySnapshot key(HKEY_LOCAL_MACHINE, TestKey, KEY_WOW64_64KEY);
        // Starts each round from an empty key, or a version left by an earlier case could turn an
        // expected miss into a hit.
        key.Clear();
        WriteValueNames(TestKey, KEY_WOW64_64KEY, c.names);
        EXPECT_EQ(RegistryHasSupportedRuntime(TestKey, KEY_WOW64_64KEY), c.found) << c.names.size() << " names";
    }
    // The last snapshot has been destroyed by now, and the check relies on the key being gone. A
    // missing key means no runtime, not an error.
    EXPECT_FALSE(RegistryHasSupportedRuntime(TestKey, KEY_WOW64_64KEY)) << "missing key";
}

TEST(RuntimeDetection, RegistryReadsOnlyTheViewItIsGiven)
{
    // 64-bit Windows keeps separate 32-bit and 64-bit copies of this path, so both are emptied
    // before one is filled.
    test::RegistrySnapshot key64(HKEY_LOCAL_MACHINE, TestKey, KEY_WOW64_64KEY);
    test::RegistrySnapshot key32(HKEY_LOCAL_MACHINE, TestKey, KEY_WOW64_32KEY);
    key64.Clear();
    key32.Clear();
    WriteValueNames(TestKey, KEY_WOW64_32KEY, {L"10.0.12"});
    EXPECT_TRUE(RegistryHasSupportedRuntime(TestKey, KEY_WOW64_32KEY));
    EXPECT_FALSE(RegistryHasSupportedRuntime(TestKey, KEY_WOW64_64KEY));
}

TEST(RuntimeDetection, EachKeyInEachViewIsEnough)
{
    const struct {
        const wchar_t* key;
        REGSAM view;
    } places[] = {
        {RuntimeRegistryKey, KEY_WOW64_64KEY},
        {RuntimeRegistryKey, KEY_WOW64_32KEY},
        {RuntimeRegistryKeyWow, KEY_WOW64_64KEY},
        {RuntimeRegistryKeyWow, KEY_WOW64_32KEY},
    };
    for (const auto& place : places) {
        // Built anew for each place, so that a version written for the previous one cannot satisfy
        // this round. The check that follows confirms the clean start.
        test::PrerequisiteRegistrations registrations;
        EXPECT_FALSE(IsDesktopRuntimeInstalled());
        WriteValueNames(place.key, place.view, {L"10.0.12"});
        EXPECT_TRUE(IsDesktopRuntimeInstalled()) << place.key << " view " << place.view;
    }
}

// Points ProgramFiles at a folder of the test's own for as long as it lives.
class ProgramFilesOverride {
public:
    explicit ProgramFilesOverride(const std::wstring& folder)
    {
        wchar_t saved[32768] = {};
        // A result of 0 means unset or empty; the destructor then removes the variable instead of
        // restoring a text.
        hadValue_ = GetEnvironmentVariableW(L"ProgramFiles", saved, 32768) != 0;
        saved_ = saved;
        // A null value deletes the variable, so an empty folder name stands for a system without
        // ProgramFiles.
        SetEnvironmentVariableW(L"ProgramFiles", folder.empty() ? nullptr : folder.c_str());
    }
    ~ProgramFilesOverride() { SetEnvironmentVariableW(L"ProgramFiles", hadValue_ ? saved_.c_str() : nullptr); }

private:
    bool hadValue_ = false;
    std::wstring saved_;
};

TEST(RuntimeDetection, FolderProbeCountsFoldersNotFiles)
{
    const struct {
        std::vector<std::wstring> folders;
        std::vector<std::wstring> files;
        bool found;
    } cases[] = {
        {{L"10.0.12"}, {}, true},
        {{}, {L"10.0.12"}, false},
        {{L"10.0.12-rc.1", L"10.0.7"}, {}, false},
        {{L"10.0.7", L"10.0.13"}, {}, true},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        test::TempFolder programFiles;
        const auto runtimes = programFiles.Path() / L"dotnet" / L"shared" / L"Microsoft.WindowsDesktop.App";
        std::filesystem::create_directories(runtimes);
        for (const auto& folder : c.folders) {
            std::filesystem::create_directory(runtimes / folder);
        }
        for (const auto& file : c.files) {
            test::WriteFileBytes(runtimes / file, "not a folder");
        }
        // Declared after the folder and so destroyed before it: the variable is put back while the
        // folder still exists.
        ProgramFilesOverride redirect(programFiles.Path().wstring());
        EXPECT_EQ(ProgramFilesHasSupportedRuntime(), c.found) << c.folders.size() << " folders, " << c.files.size();
    }
}

TEST(RuntimeDetection, FolderAloneDecidesWhenNoKeyExists)
{
    // Keeps the registry from answering, so that the result below depends on the folder alone.
    test::PrerequisiteRegistrations registrations;
    test::TempFolder programFiles;
    std::filesystem::create_directories(programFiles.Path() / L"dotnet\\shared\\Microsoft.WindowsDesktop.App\\10.0.12");
    {
        ProgramFilesOverride redirect(programFiles.Path().wstring());
        EXPECT_TRUE(IsDesktopRuntimeInstalled());
    }
    {
        // The first override has ended with its block, so this one saves the real value and not
        // the temporary folder. Without the variable the probe finds nothing and does not fail.
        ProgramFilesOverride missing(L"");
        EXPECT_FALSE(ProgramFilesHasSupportedRuntime());
        EXPECT_FALSE(IsDesktopRuntimeInstalled());
    }
}

}  // namespace
}  // namespace vidlark
