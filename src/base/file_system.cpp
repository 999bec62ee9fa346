#include "base/file_system.h"

#include <filesystem>
#include <system_error>

namespace vidlark {

bool PathExists(const std::wstring& path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error) {
        throw std::filesystem::filesystem_error("exists", path, error);
    }
    return exists;
}

}  // namespace vidlark
