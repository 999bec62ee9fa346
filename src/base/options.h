#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vidlark {

struct Options {
    bool silent = false;
    bool passive = false;  // the window without questions: it runs at once and closes itself
    bool repair = false;
    bool uninstall = false;
    bool launch = false;
    bool desktopShortcut = true;
    bool startMenuShortcut = true;
    bool fromTemp = false;
    bool forceRuntime = false;
    bool testRuntimeDownload = false;
    bool testCoreExtract = false;
    uint32_t waitPid = 0;
    std::wstring language = L"en";
    std::wstring installDir;
    std::wstring setupPath;
    std::wstring logPath;  // --log: this run's setup log instead of the one in the temporary folder
};

// argv as CommandLineToArgvW split it; argv[0] is never examined.
// Throws BootstrapException "Missing value after <option as typed>", and
// "<option> cannot be combined with <option>." for --passive together with a
// switch that runs without a window.
Options ParseCommandLine(int argc, wchar_t** argv);

// The arguments in `text` as CommandLineToArgvW splits the words after the
// program's path: quotes group, backslashes before a quote escape.
std::vector<std::wstring> SplitArguments(std::wstring_view text);

// Ordinal comparison ignoring case, as command-line words are compared.
bool CommandWordEquals(std::wstring_view argument, std::wstring_view word);

// Unsigned 32-bit decimal in the manner of wcstoul: leading blanks, an optional
// sign, digits up to the first other character; saturates at 4294967295 and a
// minus sign negates modulo 2^32.
uint32_t ParseProcessId(std::wstring_view text);

}  // namespace vidlark
