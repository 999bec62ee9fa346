/*
 * Checks how the install folder is chosen and normalised: the folder asked for comes first, then
 * the InstallLocation value recorded in the registry, then a folder under the user's local
 * application data. Cases go through Resolve, which sets just installDir and leaves the other
 * options at their defaults. The tests share one registry key, so each takes a guard on it before
 * resolving anything, and results are compared as exact text.
 */
#include "base/errors.h"
#include "install/install_location.h"
#include "base/registry_access.h"

#include "support/failure_matchers.h"
#include "support/registry_guard.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <filesystem>

namespace vidlark {
namespace {

const std::wstring ProductKey = std::wstring(UninstallKeyPath) + L"Vidlark";

std::wstring Resolve(const std::wstring& installDir)
{
    Options options;
    options.installDir = installDir;
    return ResolveInstallDirectory(options);
}

// Runs the body with the process's current folder set to `folder`.
template <typename Body>
void InCurrentFolder(const std::filesystem::path& folder, Body body)
{
    // The current folder belongs to the whole process, so a change left behind would reach later
    // tests. Windows also refuses to delete a folder while it is a process's current one, so the
    // way back has to come before a temporary folder is removed.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    body();
    std::filesystem::current_path(previous);
}

TEST(ResolveInstallDirectory, NormalisesTheFolderAsked)
{
    test::RegistryKeyGuard guard(ProductKey);
    // One trailing separator survives while two collapse into one, and ".." takes the element
    // before it along: C:\Apps\..\Vidlark loses Apps and becomes C:\Vidlark.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"C:\\Apps\\..\\Vidlark", L"C:\\Vidlark"},
        {L"C:\\Apps\\.\\Vidlark", L"C:\\Apps\\Vidlark"},
        {L"C:/Apps//Vidlark", L"C:\\Apps\\Vidlark"},
        {L"C:\\Apps\\Vidlark\\", L"C:\\Apps\\Vidlark\\"},
        {L"C:\\Apps\\Vidlark\\\\", L"C:\\Apps\\Vidlark\\"},
        {L"C:\\Программы\\Vidlark", L"C:\\Программы\\Vidlark"},
        // Network and extended-length folders keep their double-backslash prefix.
        {L"\\\\server\\share\\Vidlark", L"\\\\server\\share\\Vidlark"},
        {L"//server/share/Apps/../Vidlark", L"\\\\server\\share\\Vidlark"},
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
        {L"\\\\?\\UNC\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
    };
    for (const auto& [asked, expected] : cases) {
        EXPECT_EQ(Resolve(asked), expected);
    }
}

TEST(ResolveInstallDirectory, RefusesADriveRoot)
{
    test::RegistryKeyGuard guard(ProductKey);
    for (const wchar_t* root :
         {L"C:\\", L"C:\\.", L"C:/", L"C:\\Apps\\..", L"C:\\Apps\\..\\.\\", L"\\\\server\\share",
          L"\\\\server\\share\\", L"\\\\server\\share\\Apps\\..", L"\\\\?\\C:\\", L"\\\\?\\c:",
          L"\\\\?\\UNC\\server\\share\\", L"\\\\.\\C:\\"}) {
        EXPECT_THAT([&] { Resolve(root); }, test::ThrowsFailure(L"A drive root cannot be used for installation."))
            << root;
    }
}

TEST(ResolveInstallDirectory, ResolvesARelativeFolderAgainstTheCurrentFolder)
{
    test::RegistryKeyGuard guard(ProductKey);
    test::TempFolder current;
    InCurrentFolder(current.Path(), [&] {
        EXPECT_EQ(Resolve(L"Apps\\Vidlark"), (current.Path() / L"Apps\\Vidlark").wstring());
        EXPECT_EQ(Resolve(L"..\\Vidlark"), (current.Path().parent_path() / L"Vidlark").wstring());
    });
}

TEST(ResolveInstallDirectory, FallsBackToTheRecordedThenTheDefaultFolder)
{
    test::RegistryKeyGuard guard(ProductKey);
    wchar_t localAppData[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, localAppData), S_OK);
    const std::wstring defaultFolder = (std::filesystem::path(localAppData) / L"Vidlark").wstring();

    // Nothing has been written to InstallLocation in this test yet, so this is the last fallback.
    EXPECT_EQ(Resolve(L""), defaultFolder);

    WriteRegistryString(ProductKey, L"InstallLocation", L"");
    EXPECT_EQ(Resolve(L""), defaultFolder) << "an empty recorded value counts as absent";

    WriteRegistryString(ProductKey, L"InstallLocation", L"D:\\Recorded\\Vidlark\\");
    EXPECT_EQ(Resolve(L""), L"D:\\Recorded\\Vidlark\\");
    EXPECT_EQ(Resolve(L"E:\\Asked"), L"E:\\Asked") << "the folder asked for wins over the recorded one";

    WriteRegistryString(ProductKey, L"InstallLocation", L"\\\\server\\share\\Vidlark");
    EXPECT_EQ(Resolve(L""), L"\\\\server\\share\\Vidlark") << "a recorded network folder stays one";

    WriteRegistryString(ProductKey, L"InstallLocation", L"C:\\");
    EXPECT_THROW(Resolve(L""), BootstrapException) << "a recorded drive root is refused too";
}

}  // namespace
}  // namespace vidlark
