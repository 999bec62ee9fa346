#pragma once

#include <string>
#include <vector>

namespace vidlark {

// The fixed texts that name one product. Fields that the legacy product
// does not have are empty.
struct ProductIdentity {
    std::wstring displayName;
    std::wstring registryName;
    std::wstring manifestPrefix;
    std::wstring executableName;
    std::wstring shortcutFileName;
    std::wstring setupFileName;
    std::wstring version;
    std::wstring publisher;
    std::vector<std::wstring> hostNames;
    std::wstring extensionOrigin;
};

// Fixed names of the setup program's own files and folders.
inline constexpr const wchar_t* StagingFolderName = L"app";            // payload, inside the job's folder
inline constexpr const wchar_t* TempFolderPrefix = L"VidlarkSetup-";  // + process id, in %TEMP%
inline constexpr const wchar_t* UninstallerCopyName = L"VidlarkSetup-uninstall.exe";
inline constexpr const wchar_t* ErrorLogName = L"Vidlark-bootstrapper-error.log";
inline constexpr const wchar_t* RuntimeLogName = L"Vidlark-setup-runtime.log";

const ProductIdentity& CurrentProduct();
const ProductIdentity& LegacyProduct();

}  // namespace vidlark
