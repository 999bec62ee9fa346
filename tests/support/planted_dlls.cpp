/*
 * Copies a setup program into a temporary folder beside one planted DLL per delay-loaded name, and
 * tells Wine to prefer those DLLs for the copy. LoadedDlls then looks for the marker files, so it
 * has something to report only after the copy has run.
 */
#include "support/planted_dlls.h"

#include "base/registry_access.h"
#include "test_paths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

namespace vidlark::test {
namespace {

// The system DLLs that the setup program delay-loads, from the build.
std::vector<std::wstring> DelayLoadedDllNames()
{
    std::vector<std::wstring> names;
    std::wstring_view list = VIDLARK_TEST_DELAY_LOADED_DLLS;
    while (!list.empty()) {
        const size_t comma = list.find(L',');
        names.emplace_back(list.substr(0, comma));
        // With "a,b" the first pass adds "a" and keeps "b"; the second finds no comma, takes the
        // whole rest and empties the list. Without that case npos + 1 would wrap to 0 and the loop
        // would never end.
        list = comma == std::wstring_view::npos ? std::wstring_view{} : list.substr(comma + 1);
    }
    return names;
}

std::wstring OverridesKey(const std::wstring& copyName)
{
    return L"Software\\Wine\\AppDefaults\\" + copyName;
}

}  // namespace

PlantedDllFolder::PlantedDllFolder(const std::wstring& program, const std::wstring& copyName)
    : program_(folder_ / copyName), overrides_(OverridesKey(copyName)), names_(DelayLoadedDllNames())
{
    EXPECT_FALSE(names_.empty());
    EXPECT_TRUE(CopyFileW(program.c_str(), program_.c_str(), /* bFailIfExists */ TRUE)) << copyName;
    for (const std::wstring& name : names_) {
        EXPECT_TRUE(CopyFileW(VIDLARK_TEST_PLANTED_DLL, (folder_ / (name + L".dll")).c_str(), TRUE)) << name;
        WriteRegistryString(OverridesKey(copyName) + L"\\DllOverrides", name.c_str(), L"native,builtin");
    }
}

std::vector<std::wstring> PlantedDllFolder::LoadedDlls() const
{
    std::vector<std::wstring> loaded;
    for (const std::wstring& name : names_) {
        if (std::filesystem::exists(folder_ / (name + L".dll.loaded"))) {
            loaded.push_back(name);
        }
    }
    return loaded;
}

}  // namespace vidlark::test
