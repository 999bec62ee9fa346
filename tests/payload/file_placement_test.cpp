#include "payload/file_placement.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vidlark {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempFolder;
using test::WriteFileBytes;

// The DACL of a file as SDDL ("D:AI(A;ID;FR;;;WD)..."), or "" when it cannot be read.
std::wstring AccessText(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
        return L"";
    }
    wchar_t* text = nullptr;
    std::wstring result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

// Replaces a folder's DACL with the given SDDL one, not inheriting from above.
void SetFolderAccess(const std::wstring& folder, const wchar_t* sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    EXPECT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    dacl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    LocalFree(descriptor);
}

TEST(PlaceStagedFile, MovesWithinAVolumeReplacingTheTargetAndCopiesAcrossVolumes)
{
    const TempFolder folder;
    WriteFileBytes(folder.Path() / L"staged" / L"new.bin", "new bytes");
    WriteFileBytes(folder.Path() / L"installed" / L"new.bin", "old bytes, longer than the new ones");
    PlaceStagedFile(folder / L"staged\\new.bin", folder / L"installed\\new.bin");
    EXPECT_EQ(ReadFileBytes(folder.Path() / L"installed" / L"new.bin"), "new bytes");
    EXPECT_FALSE(fs::exists(folder.Path() / L"staged" / L"new.bin")) << "copied, not moved";

    // /dev/shm is a file system of its own on the Linux host: the move cannot
    // rename across it, and the copy takes over.
    const fs::path otherVolume = L"Z:\\dev\\shm\\vidlark-placement-" + std::to_wstring(GetCurrentProcessId());
    if (!fs::is_directory(L"Z:\\dev\\shm")) {
        GTEST_SKIP() << "no second volume to copy from";
    }
    WriteFileBytes(otherVolume / L"far.bin", "far bytes");
    PlaceStagedFile((otherVolume / L"far.bin").wstring(), folder / L"installed\\far.bin");
    EXPECT_EQ(ReadFileBytes(folder.Path() / L"installed" / L"far.bin"), "far bytes");
    EXPECT_TRUE(fs::exists(otherVolume / L"far.bin")) << "the source across volumes went";
    fs::remove_all(otherVolume);
}

TEST(PlaceStagedFile, FailureLeavesTheSourceAndNamesBothFiles)
{
    const TempFolder folder;
    WriteFileBytes(folder.Path() / L"staged" / L"file.bin", "bytes");
    // The target's folder is missing: neither a move nor a copy can make it.
    try {
        PlaceStagedFile(folder / L"staged\\file.bin", folder / L"missing\\file.bin");
        FAIL() << "placed into a missing folder";
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(error.path1().wstring(), folder / L"staged\\file.bin");
        EXPECT_EQ(error.path2().wstring(), folder / L"missing\\file.bin");
    }
    EXPECT_EQ(ReadFileBytes(folder.Path() / L"staged" / L"file.bin"), "bytes");
}

// A moved file must not keep the access of the folder it was staged in: it
// ends with what the installation folder passes on, like a copied file.
TEST(PlaceStagedFile, MovedFileGetsTheAccessACopyGets)
{
    const TempFolder folder;
    const std::wstring staged = folder / L"staged";
    const std::wstring installed = folder / L"installed";
    fs::create_directories(staged);
    fs::create_directories(installed);
    // Staging: full access for the owner only; installation: read for everyone too.
    SetFolderAccess(staged, L"D:P(A;OICI;FA;;;OW)");
    SetFolderAccess(installed, L"D:P(A;OICI;FA;;;OW)(A;OICI;FR;;;WD)");
    WriteFileBytes(fs::path(staged) / L"moved.bin", "moved");
    WriteFileBytes(fs::path(staged) / L"copied.bin", "copied");

    PlaceStagedFile(staged + L"\\moved.bin", installed + L"\\moved.bin");
    ASSERT_TRUE(CopyFileW((staged + L"\\copied.bin").c_str(), (installed + L"\\copied.bin").c_str(), FALSE));
    // Wine gives every new file the same default access, wherever it is made;
    // there the comparison still shows that the reset leaves no empty DACL.
    const std::wstring copiedAccess = AccessText(installed + L"\\copied.bin");
    ASSERT_NE(copiedAccess, L"");
    EXPECT_EQ(AccessText(installed + L"\\moved.bin"), copiedAccess);
    EXPECT_EQ(ReadFileBytes(fs::path(installed) / L"moved.bin"), "moved");
}

}  // namespace
}  // namespace vidlark
