#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace vidlark {

// The files and folders that the entries of one archive met so far name, as
// Windows opens them: letter case aside, separator runs as one, "." elements
// dropped.
struct PayloadEntryNames {
    std::unordered_set<std::wstring> files;
    std::unordered_set<std::wstring> folders;
};

// Adds one entry's relative path (UTF-8, already through the owned-path
// rules) and throws BootstrapException when it names a file an earlier entry
// named ("Two payload entries name the same file: <path>"), or uses as a
// folder what another entry writes as a file, or the other way round ("A
// payload entry uses a file as a folder: <path>"), or names a folder rather
// than a file (".", "sub/", "sub/.") or holds a name that no file on Windows
// can have (a character CreateFileW refuses, more than 255 characters).
// Either would make what is installed depend on the order of the writes, or
// fail halfway through them: the read pass refuses what the write would.
void AddPayloadEntryName(PayloadEntryNames& names, std::string_view relativePath);

}  // namespace vidlark
