#include "base/options.h"

#include "base/errors.h"
#include "base/setup_path.h"
#include "base/unique_handle.h"

#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <iterator>
#include <vector>

namespace vidlark {

bool CommandWordEquals(std::wstring_view argument, std::wstring_view word)
{
    return CompareStringOrdinal(argument.data(), static_cast<int>(argument.size()), word.data(),
                                static_cast<int>(word.size()), /* bIgnoreCase */ TRUE) == CSTR_EQUAL;
}

uint32_t ParseProcessId(std::wstring_view text)
{
    size_t position = 0;
    while (position < text.size() && std::iswspace(text[position])) {
        ++position;
    }
    bool negative = false;
    if (position < text.size() && (text[position] == L'+' || text[position] == L'-')) {
        negative = text[position] == L'-';
        ++position;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; position < text.size() && text[position] >= L'0' && text[position] <= L'9'; ++position) {
        value = value * 10 + static_cast<uint64_t>(text[position] - L'0');
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow) {
        return UINT32_MAX;
    }
    const auto number = static_cast<uint32_t>(value);
    return negative ? static_cast<uint32_t>(0u - number) : number;
}

std::vector<std::wstring> SplitArguments(std::wstring_view text)
{
    // The system's own splitting, as the words before `text` were split; its
    // first word is read by other rules (a program path), so a stand-in
    // takes that place.
    const std::wstring line = L"x " + std::wstring(text);
    int count = 0;
    const UniqueArgumentVector split(CommandLineToArgvW(line.c_str(), &count));
    if (!split) {
        return {};
    }
    return std::vector<std::wstring>(split.Get() + std::min(count, 1), split.Get() + count);
}

Options ParseCommandLine(int argc, wchar_t** argv)
{
    Options options;
    options.setupPath = GetSetupPath();
    // As typed, for the message that refuses the pair.
    std::wstring passiveSwitch;
    std::wstring windowlessSwitch;

    // The words may grow: a --dir value can carry further arguments.
    std::vector<std::wstring> words(argv + std::min(argc, 1), argv + argc);
    for (size_t index = 0; index < words.size(); ++index) {
        const std::wstring_view argument = words[index];
        if (CommandWordEquals(argument, L"--silent")) {
            options.silent = true;
            windowlessSwitch = argument;
        } else if (CommandWordEquals(argument, L"--passive")) {
            options.passive = true;
            passiveSwitch = argument;
        } else if (CommandWordEquals(argument, L"--repair")) {
            options.repair = true;
        } else if (CommandWordEquals(argument, L"--uninstall")) {
            options.uninstall = true;
        } else if (CommandWordEquals(argument, L"--launch")) {
            options.launch = true;
        } else if (CommandWordEquals(argument, L"--from-temp")) {
            options.fromTemp = true;
        } else if (CommandWordEquals(argument, L"--force-runtime")) {
            options.forceRuntime = true;
        } else if (CommandWordEquals(argument, L"--test-runtime-download")) {
            options.testRuntimeDownload = true;
            options.silent = true;
            windowlessSwitch = argument;
        } else if (CommandWordEquals(argument, L"--test-core-extract")) {
            options.testCoreExtract = true;
            options.silent = true;
            windowlessSwitch = argument;
        } else if (CommandWordEquals(argument, L"--log")) {
            if (index + 1 >= words.size()) {
                throw BootstrapException(L"Missing value after " + std::wstring(argument));
            }
            options.logPath = words[++index];
        } else if (CommandWordEquals(argument, L"--language") || CommandWordEquals(argument, L"--dir") ||
                   CommandWordEquals(argument, L"--wait-pid")) {
            if (index + 1 >= words.size()) {
                throw BootstrapException(L"Missing value after " + std::wstring(argument));
            }
            const std::wstring_view value = words[++index];
            if (CommandWordEquals(argument, L"--language")) {
                options.language = CommandWordEquals(value, L"ru") ? L"ru" : L"en";
            } else if (CommandWordEquals(argument, L"--dir")) {
                // A quoted folder that ends in a backslash ("C:\Apps\Vid lark\"),
                // as batch files and package managers write it, arrives with
                // its closing quote escaped into the value, and with every
                // argument after it on the line. No Windows path holds a
                // quote: what follows the first one is read as the arguments
                // it was meant to be.
                const size_t quote = value.find(L'"');
                options.installDir = value.substr(0, quote);
                if (quote != std::wstring_view::npos) {
                    std::vector<std::wstring> further = SplitArguments(value.substr(quote + 1));
                    words.insert(words.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                 std::make_move_iterator(further.begin()), std::make_move_iterator(further.end()));
                }
            } else {
                options.waitPid = ParseProcessId(value);
            }
        }
    }
    // A deployment tool that asks for both has a mistake in its command line;
    // guessing which one it meant would hide it.
    if (options.passive && options.silent) {
        throw BootstrapException(passiveSwitch + L" cannot be combined with " + windowlessSwitch + L".");
    }
    return options;
}

}  // namespace vidlark
