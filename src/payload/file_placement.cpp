#include "payload/file_placement.h"

#include <windows.h>

#include <aclapi.h>

#include <filesystem>
#include <system_error>

namespace vidlark {

namespace {

[[noreturn]] void ThrowPlacementError(const char* what, const std::wstring& source, const std::wstring& target,
                                      DWORD code)
{
    throw std::filesystem::filesystem_error(what, std::filesystem::path(source), std::filesystem::path(target),
                                            std::error_code(static_cast<int>(code), std::system_category()));
}

// A file moved within a volume keeps the security descriptor it was given
// in the temporary folder, which only its owner may open. An empty DACL
// that is not protected leaves only the entries the new folder passes on:
// what a file created there, such as a copy, gets.
DWORD InheritAccessFromFolder(const std::wstring& path)
{
    ACL empty{};
    if (!InitializeAcl(&empty, sizeof(empty), ACL_REVISION)) {
        return GetLastError();
    }
    return SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                 DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                                 /* psidOwner */ nullptr, /* psidGroup */ nullptr, &empty, /* pSacl */ nullptr);
}

}  // namespace

// std::filesystem::copy_file cannot replace a file under mingw: file identity
// is not available there, so every existing target counts as the source
// itself and the copy fails with "File exists".
void CopyFileReplacing(const std::wstring& source, const std::wstring& target)
{
    if (!CopyFileW(source.c_str(), target.c_str(), /* bFailIfExists */ FALSE)) {
        ThrowPlacementError("cannot copy file", source, target, GetLastError());
    }
}

void PlaceStagedFile(const std::wstring& source, const std::wstring& target)
{
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails and leaves
    // the source; so does any other failure, which the copy then reports.
    if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        CopyFileReplacing(source, target);
        return;
    }
    const DWORD code = InheritAccessFromFolder(target);
    if (code != ERROR_SUCCESS) {
        ThrowPlacementError("cannot reset the access of a moved file", source, target, code);
    }
}

}  // namespace vidlark
