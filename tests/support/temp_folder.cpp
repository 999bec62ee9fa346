/*
 * Gives a test its own folder, emptied at the start and removed with the object, and reads and
 * writes whole files in binary mode so that line ends stay unchanged.
 */
#include "support/temp_folder.h"

#include "base/folder_removal.h"

#include <windows.h>

#include <atomic>
#include <fstream>
#include <iterator>

namespace vidlark::test {

TempFolder::TempFolder()
{
    static std::atomic<unsigned> counter{0};
    // The process id separates test programs running at once and the atomic counter separates
    // folders within one: process 812 gets 812-1, then 812-2.
    path_ = std::filesystem::temp_directory_path() /
            (L"vidlark-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter));
    RemoveFolderTree(path_.wstring());
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    RemoveFolderTree(path_.wstring());
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes)
{
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vidlark::test
