/*
 * Feeds argument lists to ParseCommandLine and compares the resulting Options, or the message of
 * the failure it throws. There are two ways in: Parse hands over arguments that are already
 * separate, while ParseLine lets the system split a whole command line, which is needed to
 * reproduce what a backslash before a closing quote does. Both put the program's name first, as
 * the parser expects it there. The numeric conversion behind --wait-pid is tested directly at the
 * end.
 */
#include "base/errors.h"
#include "base/options.h"
#include "base/setup_path.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"

#include "support/failure_matchers.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vidlark {
namespace {

// Takes the list by value because argv needs writable characters. The name is inserted before any
// pointer is taken: an insertion moves the strings and would leave earlier pointers dangling. The
// strings live until the parser has returned.
Options Parse(std::vector<std::wstring> arguments)
{
    arguments.insert(arguments.begin(), L"VidlarkSetup.exe");
    std::vector<wchar_t*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(ParseCommandLine, NoArgumentsKeepsEveryDefault)
{
    const Options options = Parse({});
    EXPECT_FALSE(options.silent || options.repair || options.uninstall || options.launch || options.fromTemp ||
                 options.forceRuntime || options.testRuntimeDownload || options.testCoreExtract);
    EXPECT_TRUE(options.desktopShortcut);
    EXPECT_TRUE(options.startMenuShortcut);
    // Zero stands for no process id given; the two empty paths below likewise mean that the option
    // was absent.
    EXPECT_EQ(options.waitPid, 0u);
    EXPECT_EQ(options.language, L"en");
    EXPECT_EQ(options.installDir, L"");
    EXPECT_EQ(options.logPath, L"");
    EXPECT_EQ(options.setupPath, GetSetupPath());
}

TEST(ParseCommandLine, RecognisesEachOptionAsWrittenIgnoringCase)
{
    // Each case carries a predicate instead of a full Options, so it states just the fields it is
    // about, often including one that must stay unset, such as silent after --repair.
    struct Case {
        std::vector<std::wstring> arguments;
        std::function<bool(const Options&)> holds;
        const char* what;
    };
    // An option with a value takes the next argument whatever it looks like, so --dir --silent
    // names a folder and leaves silent off. Repeated options overwrite: ru followed by the
    // unsupported fr ends as en, not as the earlier ru. Only the two leading dashes make an
    // option; other spellings and unknown words are skipped without an error.
    const std::vector<Case> cases = {
        {{L"--silent"}, [](const Options& o) { return o.silent; }, "silent"},
        {{L"--SILENT"}, [](const Options& o) { return o.silent; }, "upper case"},
        {{L"--SiLeNt"}, [](const Options& o) { return o.silent; }, "mixed case"},
        {{L"-silent"}, [](const Options& o) { return !o.silent; }, "single dash ignored"},
        {{L"/silent"}, [](const Options& o) { return !o.silent; }, "slash ignored"},
        {{L"--silent=1"}, [](const Options& o) { return !o.silent; }, "attached value ignored"},
        {{L"--passive"}, [](const Options& o) { return o.passive && !o.silent; }, "passive"},
        {{L"--Passive", L"--uninstall"},
         [](const Options& o) { return o.passive && o.uninstall && !o.silent; },
         "passive uninstall"},
        {{L"--dir", L"--passive"},
         [](const Options& o) { return o.installDir == L"--passive" && !o.passive; },
         "passive as a folder"},
        {{L"--repair"}, [](const Options& o) { return o.repair && !o.silent; }, "repair"},
        {{L"--uninstall"}, [](const Options& o) { return o.uninstall; }, "uninstall"},
        {{L"--repair", L"--uninstall"}, [](const Options& o) { return o.repair && o.uninstall; }, "both kept"},
        {{L"--launch"}, [](const Options& o) { return o.launch; }, "launch"},
        {{L"--from-temp"}, [](const Options& o) { return o.fromTemp; }, "from temp"},
        {{L"--force-runtime"}, [](const Options& o) { return o.forceRuntime && !o.silent; }, "force runtime"},
        {{L"--test-runtime-download"},
         [](const Options& o) { return o.testRuntimeDownload && o.silent; },
         "runtime test implies silent"},
        {{L"--test-core-extract"},
         [](const Options& o) { return o.testCoreExtract && o.silent; },
         "extract test implies silent"},
        {{L"--silent", L"--silent"}, [](const Options& o) { return o.silent; }, "repeated flag"},
        {{L"--language", L"ru"}, [](const Options& o) { return o.language == L"ru"; }, "russian"},
        {{L"--LANGUAGE", L"RU"}, [](const Options& o) { return o.language == L"ru"; }, "russian, upper case"},
        {{L"--language", L"de"}, [](const Options& o) { return o.language == L"en"; }, "unsupported language"},
        {{L"--language", L""}, [](const Options& o) { return o.language == L"en"; }, "empty language"},
        {{L"--language", L"ru", L"--language", L"fr"},
         [](const Options& o) { return o.language == L"en"; },
         "last language wins"},
        {{L"--dir", L"  D:\\Apps\\..\\x "},
         [](const Options& o) { return o.installDir == L"  D:\\Apps\\..\\x "; },
         "folder stored unchanged"},
        {{L"--dir", L"--silent"},
         [](const Options& o) { return o.installDir == L"--silent" && !o.silent; },
         "value taken even when it looks like an option"},
        {{L"--dir", L"C:\\Apps\\Vid lark\""},
         [](const Options& o) { return o.installDir == L"C:\\Apps\\Vid lark"; },
         "closing quote escaped by a final backslash dropped"},
        {{L"--dir", L"a", L"--dir", L"b"}, [](const Options& o) { return o.installDir == L"b"; }, "last folder wins"},
        {{L"--wait-pid", L"1234"}, [](const Options& o) { return o.waitPid == 1234u; }, "process id"},
        {{L"--LOG", L"C:\\Logs\\setup run.log", L"--silent"},
         [](const Options& o) { return o.logPath == L"C:\\Logs\\setup run.log" && o.silent; },
         "log path, the next argument as it is"},
        {{L"--log", L"--silent"}, [](const Options& o) { return o.logPath == L"--silent" && !o.silent; },
         "log path taken even when it looks like an option"},
        {{L"--log", L"a.log", L"--log", L"b.log"}, [](const Options& o) { return o.logPath == L"b.log"; },
         "last log wins"},
        {{L"--bogus", L"--launch"}, [](const Options& o) { return o.launch; }, "unknown arguments ignored"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.holds(Parse(c.arguments))) << c.what;
    }
}

// Command lines as a batch file passes them, split by the system: a quoted
// folder that ends in a backslash escapes its closing quote, and every
// argument after it arrives inside the --dir value.
Options ParseLine(const std::wstring& commandLine)
{
    int count = 0;
    // The array from CommandLineToArgvW is a single block freed by its owner, so it must outlive
    // the parser call that reads it.
    const UniqueArgumentVector split(CommandLineToArgvW(commandLine.c_str(), &count));
    EXPECT_TRUE(split);
    return ParseCommandLine(count, split.Get());
}

TEST(ParseCommandLine, ArgumentsCaughtInAFolderWithAClosingBackslashAreReadAsArguments)
{
    // The system splits the first argument by rules of its own, so a quoted program name has to
    // lead the line. The closing space separates it from the options added behind it.
    const std::wstring setup = L"\"C:\\deploy\\VidlarkSetup.exe\" ";
    struct Case {
        std::wstring line;
        std::wstring folder;
        bool silent;
        bool passive;
        std::wstring language;
    };
    // In the first line the backslash turns the closing quote into a plain character, so --dir
    // receives C:\x y" --silent as one value. The folder is the part before the quote, and the
    // rest is read as options. In the line with two folders the later quotes are used up by the
    // splitting, the value is C:\x y" --dir C:\z --silent, and the second folder wins. The last
    // line has no closing backslash and serves as the ordinary case.
    const Case cases[] = {
        {L"--dir \"C:\\x y\\\" --silent", L"C:\\x y", true, false, L"en"},
        {L"--dir \"C:\\x y\\\" --language ru --silent", L"C:\\x y", true, false, L"ru"},
        {L"--dir \"C:\\x y\\\" --passive --language RU", L"C:\\x y", false, true, L"ru"},
        {L"--silent --dir \"C:\\x y\\\"", L"C:\\x y", true, false, L"en"},
        {L"--dir \"C:\\x y\\\"", L"C:\\x y", false, false, L"en"},
        {L"--dir \"C:\\x y\\\"   ", L"C:\\x y", false, false, L"en"},
        {L"--dir \"C:\\x y\\\" --dir \"C:\\z\" --silent", L"C:\\z", true, false, L"en"},
        {L"--dir \"C:\\x y\" --silent", L"C:\\x y", true, false, L"en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        const Options options = ParseLine(setup + c.line);
        EXPECT_EQ(options.installDir, c.folder);
        EXPECT_EQ(options.silent, c.silent);
        EXPECT_EQ(options.passive, c.passive);
        EXPECT_EQ(options.language, c.language);
    }
    // Read as arguments, they follow the rules of arguments.
    EXPECT_THAT([&] { ParseLine(setup + L"--dir \"C:\\x y\\\" --silent --passive"); },
                test::ThrowsFailure(L"--passive cannot be combined with --silent."));
    // An option at the very end of the caught text has no value either; it must not fall back to a
    // default without a word.
    EXPECT_THAT([&] { ParseLine(setup + L"--dir \"C:\\x y\\\" --language"); },
                test::ThrowsFailure(L"Missing value after --language"));
}

TEST(ParseCommandLine, MissingValueNamesTheOptionAsTyped)
{
    // The option without a value stands last in each list, so back() is the name exactly as typed.
    // The message must keep that spelling, as in --DIR, although matching ignores case.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"--dir"}, {L"--silent", L"--DIR"}, {L"--Language"}, {L"--wait-pid"}, {L"--silent", L"--Log"}};
    for (const auto& arguments : cases) {
        EXPECT_THAT([&] { Parse(arguments); }, test::ThrowsFailure(L"Missing value after " + arguments.back()));
    }
}

TEST(ParseCommandLine, PassiveWithAWindowlessSwitchIsRefusedNamingBoth)
{
    // The passive switch is named first in the message even when it was typed second. The test
    // switches imply silent, yet the message must name the switch that was typed, not a --silent
    // the user never wrote.
    const std::vector<std::pair<std::vector<std::wstring>, std::wstring>> cases = {
        {{L"--passive", L"--silent"}, L"--passive cannot be combined with --silent."},
        {{L"--SILENT", L"--dir", L"C:\\x", L"--Passive"}, L"--Passive cannot be combined with --SILENT."},
        {{L"--test-core-extract", L"--passive"}, L"--passive cannot be combined with --test-core-extract."},
        {{L"--passive", L"--test-runtime-download"}, L"--passive cannot be combined with --test-runtime-download."},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_THAT([&] { Parse(arguments); }, test::ThrowsFailure(message));
    }
}

// Leading white space and one sign are accepted, and reading stops at the first character that is
// not a decimal digit: 123abc gives 123, 0x10 gives 0. Text with no digits to read gives 0 and no
// error. A minus wraps around in 32 bits, so -4294967295 becomes 4294967296 - 4294967295 = 1.
// Values too large stop at 4294967295 instead of wrapping.
TEST(ParseProcessId, ConvertsLikeAnUnsignedDecimal)
{
    const std::vector<std::pair<std::wstring, uint32_t>> cases = {
        {L"1234", 1234u},
        {L"  \t42", 42u},
        {L"+7", 7u},
        {L"-1", 4294967295u},
        {L"-2", 4294967294u},
        {L"123abc", 123u},
        {L"abc", 0u},
        {L"", 0u},
        {L"- 5", 0u},
        {L"4294967295", 4294967295u},
        {L"4294967296", 4294967295u},
        {L"99999999999999999999999", 4294967295u},
        {L"-4294967295", 1u},
        {L"0x10", 0u},
        {L"007", 7u},
    };
    for (const auto& [text, expected] : cases) {
        // The text is narrowed character by character for the failure message, which holds only
        // while the cases stay plain ASCII.
        EXPECT_EQ(ParseProcessId(text), expected) << "'" << std::string(text.begin(), text.end()) << "'";
    }
}

}  // namespace
}  // namespace vidlark
