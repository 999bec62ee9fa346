// The yardstick for extraction: copies a folder tree file by file with
// CopyFileW into a fresh folder below the temporary folder, then removes the
// copy, as the setup job removes its extraction. Prints both times.
// Given a destination, the yardstick for an install instead: copies into that
// folder and keeps the copy, as an install keeps what it wrote.
//
//   copy_tree.exe SOURCE [DESTINATION]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 && argc != 3) {
        std::fwprintf(stderr, L"usage: copy_tree.exe SOURCE [DESTINATION]\n");
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const bool keepCopy = argc == 3;
    const std::filesystem::path destination = keepCopy
        ? std::filesystem::path(argv[2])
        : std::filesystem::temp_directory_path() / (L"bench-copy-" + std::to_wstring(GetCurrentProcessId()));

    const auto copyStart = std::chrono::steady_clock::now();
    std::filesystem::create_directories(destination);
    size_t files = 0;
    // The source is generated and holds no links, so walking it is safe.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(source)) {
        const std::filesystem::path target = destination / entry.path().lexically_relative(source);
        if (entry.is_directory()) {
            std::filesystem::create_directories(target);
        } else if (!CopyFileW(entry.path().c_str(), target.c_str(), /* bFailIfExists */ FALSE)) {
            std::fwprintf(stderr, L"copy failed: %ls (%lu)\n", entry.path().c_str(), GetLastError());
            return 1;
        } else {
            ++files;
        }
    }
    const double copyMs = MillisecondsSince(copyStart);

    if (keepCopy) {
        std::printf("files=%zu copy_ms=%.0f\n", files, copyMs);
        return 0;
    }
    const auto removeStart = std::chrono::steady_clock::now();
    std::filesystem::remove_all(destination);
    const double removeMs = MillisecondsSince(removeStart);

    std::printf("files=%zu copy_ms=%.0f remove_ms=%.0f\n", files, copyMs, removeMs);
    return 0;
}
