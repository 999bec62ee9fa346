#pragma once

#include <filesystem>
#include <string>

namespace vidlark::test {

// A fresh folder below the temporary folder, removed with everything in it
// when the test ends.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return (path_ / name).wstring(); }

private:
    std::filesystem::path path_;
};

// Writes bytes to a file, creating missing folders.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace vidlark::test
