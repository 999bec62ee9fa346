/*
 * Notes the setup log's size at the start and later returns the bytes beyond it; a missing log
 * counts as size 0, and one that hasn't grown gives an empty string.
 */
#include "support/setup_log_watch.h"

#include "base/setup_log.h"
#include "support/temp_folder.h"

#include <filesystem>

namespace vidlark::test {

SetupLogWatch::SetupLogWatch()
{
    std::error_code missing;
    const std::uintmax_t size = std::filesystem::file_size(SetupLogPath(), missing);
    start_ = missing ? 0 : size;
}

std::string SetupLogWatch::Added() const
{
    const std::string content = ReadFileBytes(SetupLogPath());
    return content.size() > start_ ? content.substr(start_) : std::string();
}

}  // namespace vidlark::test
