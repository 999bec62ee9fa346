/*
 * Gives the black-box tests their view of an installation and the means to run, damage and remove
 * one. CaptureState gathers the folder's files, the uninstall entry, the host keys and the
 * shortcuts into one InstallationState, and Differences turns two such states into lines a test
 * can print. Install and Uninstall run the setup program and fold its exit code and error log into
 * an assertion result. The process and mutex helpers find running copies or stand in for another
 * run of setup. Installations land in the current user's real registry, desktop and Start menu, so
 * ForgetInstallations clears them around each test.
 */
#include "installation_fixture.h"

#include "base/folder_removal.h"
#include "base/quote_argument.h"
#include "base/text_conversion.h"

#include <objbase.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstring>
#include <thread>

namespace vidlark::test {

std::string Utf8(const std::wstring& text)
{
    return WideToUtf8(text);
}

namespace {

// The overload follows the value type of the map being compared. These must stay above
// Differences: for standard string types, its generic lambda finds only the overloads already
// declared there. Only the length is shown for file bytes, so two files of equal size but
// different content print the same number on both sides.
std::string Describe(const std::string& bytes)
{
    return std::to_string(bytes.size()) + " bytes";
}

std::string Describe(const std::wstring& text)
{
    return "\"" + Utf8(text) + "\"";
}

std::string Describe(const ShortcutFields& link)
{
    return "target " + Describe(link.target) + ", working folder " + Describe(link.workingFolder) + ", icon " +
           Describe(link.iconFile) + "," + std::to_string(link.iconIndex);
}

}  // namespace

std::vector<std::string> Differences(const InstallationState& expected, const InstallationState& actual)
{
    std::vector<std::string> differences;
    // Generic because the four maps hold different value types. The first pass reports keys that
    // are missing or differ, the second those found only on the right: with keys A and B expected
    // and B and C found, A is missing, B is compared by value and C is unexpected.
    const auto compare = [&](const auto& left, const auto& right, const std::string& what) {
        for (const auto& [key, value] : left) {
            const auto found = right.find(key);
            if (found == right.end()) {
                differences.push_back(what + " missing: " + Utf8(key));
            } else if (!(found->second == value)) {
                differences.push_back(what + " differs: " + Utf8(key) + ": expected " + Describe(value) +
                                      ", found " + Describe(found->second));
            }
        }
        for (const auto& [key, value] : right) {
            if (!left.contains(key)) {
                differences.push_back(what + " unexpected: " + Utf8(key));
            }
        }
    };
    compare(expected.files, actual.files, "file");
    compare(expected.entryValues, actual.entryValues, "Add/Remove Programs value");
    compare(expected.hostKeys, actual.hostKeys, "host key");
    compare(expected.shortcuts, actual.shortcuts, "shortcut");
    return differences;
}

std::vector<std::wstring> FilesBelow(const std::filesystem::path& folder)
{
    std::vector<std::wstring> files;
    // The directory iterator throws on a missing folder; an empty list lets the state after an
    // uninstall be captured like any other.
    if (!std::filesystem::exists(folder)) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        // Folders themselves are not listed, so an empty one left behind does not show up in a
        // captured state.
        if (entry.is_regular_file()) {
            files.push_back(entry.path().lexically_relative(folder).generic_wstring());
        }
    }
    return files;
}

InstallationState CaptureState(const std::filesystem::path& installFolder)
{
    InstallationState state;
    for (const std::wstring& relative : FilesBelow(installFolder)) {
        state.files[relative] = ReadFileBytes(installFolder / relative);
    }
    state.entryValues = RegistryValues(EntryKey);
    for (const std::wstring& key : HostKeys) {
        // A key without a text default still counts as present, with empty text, so Differences
        // reports it as differing and not as missing.
        if (const auto value = DefaultValue(key)) {
            state.hostKeys[key] = *value;
        }
    }
    for (const std::wstring& link : {DesktopLink(L"Vidlark.lnk"), StartMenuLink(L"Vidlark", L"Vidlark.lnk")}) {
        if (const auto fields = ReadShortcut(link)) {
            state.shortcuts[link] = *fields;
        }
    }
    return state;
}

// Needs COM entered on the calling thread, which SetUp does; without it an existing link reads as
// unreadable.
std::optional<ShortcutFields> ReadShortcut(const std::wstring& linkPath)
{
    if (!std::filesystem::exists(linkPath)) {
        return std::nullopt;
    }
    UniqueComPointer<IShellLinkW> link;
    UniqueComPointer<IPersistFile> file;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Put()))) ||
        FAILED(link.Get()->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put()))) ||
        FAILED(file.Get()->Load(linkPath.c_str(), STGM_READ))) {
        // A link that exists but cannot be loaded gets a marker value, so a comparison shows it as
        // different and not as absent.
        return ShortcutFields{L"<unreadable>", {}, {}, -1};
    }
    ShortcutFields fields;
    wchar_t buffer[MAX_PATH] = {};
    // The target as the shell resolves it, through the item list: Wine keeps
    // the link's plain path text in the ANSI code page only, which loses
    // letters outside it.
    UniqueCoTaskMemory<PIDLIST_ABSOLUTE> items;
    // The call can succeed without giving a list, hence the second test; the target then stays
    // empty.
    if (SUCCEEDED(link.Get()->GetIDList(items.Put())) && items) {
        SHGetPathFromIDListW(items.Get(), buffer);
    }
    fields.target = buffer;
    // Emptied before each further query, so that a call that writes nothing leaves an empty field
    // and not the text of the previous one.
    buffer[0] = 0;
    link.Get()->GetWorkingDirectory(buffer, MAX_PATH);
    fields.workingFolder = buffer;
    buffer[0] = 0;
    link.Get()->GetIconLocation(buffer, MAX_PATH, &fields.iconIndex);
    fields.iconFile = buffer;
    return fields;
}

std::map<std::wstring, std::wstring> RegistryValues(const std::wstring& key)
{
    std::map<std::wstring, std::wstring> values;
    UniqueRegistryKey opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS) {
        return values;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384] = {};
        // Both lengths are in-out parameters that the call overwrites with the actual sizes, so
        // they are set afresh for each value.
        DWORD nameLength = 16384;
        DWORD type = 0;
        std::vector<BYTE> data(65536);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegEnumValueW(opened.Get(), index, name, &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS) {
            break;
        }
        if (type == REG_SZ) {
            // The buffer starts zeroed, so text stored without a terminator still ends, provided
            // it does not fill the whole buffer.
            values[name] = reinterpret_cast<const wchar_t*>(data.data());
        } else if (type == REG_DWORD && size == sizeof(DWORD)) {
            values[name] = L"dword:" + std::to_wstring(*reinterpret_cast<const DWORD*>(data.data()));
        } else {
            values[name] = L"<type " + std::to_wstring(type) + L">";
        }
    }
    return values;
}

// Tells two cases apart: no value when the key cannot be opened, and empty text when it opens but
// has no default value of type REG_SZ.
std::optional<std::wstring> DefaultValue(const std::wstring& key)
{
    UniqueRegistryKey opened;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(32768, L'\0');
    // Counted in bytes, not characters: 32768 characters make 65536.
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (RegGetValueW(opened.Get(), nullptr, nullptr, RRF_RT_REG_SZ, nullptr, buffer.data(), &size) != ERROR_SUCCESS) {
        return L"";
    }
    return std::wstring(buffer.data());
}

// Creates the key if it is missing, and an empty name addresses the key's default value. A failed
// assertion here leaves only this helper; the calling test runs on unless it checks for that.
void SetValue(const std::wstring& key, const std::wstring& name, const std::wstring& text)
{
    UniqueRegistryKey opened;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, opened.Put(), nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(opened.Get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void SetDefaultValue(const std::wstring& key, const std::wstring& text)
{
    SetValue(key, L"", text);
}

std::wstring ShellFolder(int csidl)
{
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}

std::wstring DesktopLink(const std::wstring& fileName)
{
    return ShellFolder(CSIDL_DESKTOPDIRECTORY) + L"\\" + fileName;
}

std::wstring StartMenuLink(const std::wstring& folderName, const std::wstring& fileName)
{
    return ShellFolder(CSIDL_PROGRAMS) + L"\\" + folderName + L"\\" + fileName;
}

// Walks the archive's directory without unpacking anything. An archive that is too short or starts
// with neither signature gives an empty list.
std::vector<std::string> PayloadEntries()
{
    const std::string archive = ReadFileBytes(VIDLARK_TEST_PAYLOAD_ARCHIVE);
    std::vector<std::string> entries;
    // Copied out byte by byte because paths of arbitrary length leave the numbers at unaligned
    // offsets.
    const auto readNumber = [&](size_t offset) {
        uint32_t value = 0;
        std::memcpy(&value, archive.data() + offset, sizeof(value));
        return value;
    };
    // The compressed form lists its blocks first, and keeps the files'
    // bytes after the whole directory.
    const bool compressed = archive.compare(0, 8, "VLPAKS01") == 0;
    // Sixteen bytes cover the numbers at offsets 8 and 12, so this test has to come before either
    // is read.
    if (archive.size() < 16 || (!compressed && archive.compare(0, 8, "VLPAK001") != 0)) {
        return entries;
    }
    const size_t fields = compressed ? 16 : 8;
    const uint32_t count = readNumber(8);
    // The compressed form has 8 bytes per block after a 16-byte header, so with 3 blocks the first
    // entry starts at 40. The other form starts its entries at 12.
    size_t offset = compressed ? 16 + 8 * size_t{readNumber(12)} : 12;
    for (uint32_t index = 0; index < count && offset + fields <= archive.size(); ++index) {
        const uint32_t pathLength = readNumber(offset);
        // Only the uncompressed form has file bytes between entries to step over. There, an entry
        // at 12 with a 5-byte path and 10 bytes of data puts the next at 12 + 8 + 5 + 10 = 35.
        const uint32_t dataLength = compressed ? 0 : readNumber(offset + 4);
        entries.push_back(archive.substr(offset + fields, pathLength));
        offset += fields + pathLength + dataLength;
    }
    return entries;
}

std::filesystem::path PublishFolder()
{
    return std::filesystem::path(VIDLARK_TEST_APP_EXE).parent_path();
}

ChildProcess FindUninstallerCopy(DWORD parentId, std::wstring* imagePath)
{
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the structure's size is filled in first.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        // The snapshot keeps the parent's id even after that process has ended, so the copy is
        // still found once the first uninstaller is gone.
        if (entry.th32ParentProcessID != parentId || _wcsicmp(entry.szExeFile, L"VidlarkSetup-uninstall.exe") != 0) {
            continue;
        }
        ChildProcess copy;
        copy.process.Reset(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE,
                                       entry.th32ProcessID));
        // Set even when the process could not be opened, so callers have to test the handle and
        // not the id.
        copy.id = entry.th32ProcessID;
        if (imagePath != nullptr && copy.process) {
            wchar_t buffer[32768] = {};
            DWORD size = 32768;
            QueryFullProcessImageNameW(copy.process.Get(), 0, buffer, &size);
            *imagePath = buffer;
        }
        return copy;
    }
    return {};
}

HeldSetupMutex::HeldSetupMutex(const wchar_t* name) : mutex_(CreateMutexW(nullptr, FALSE, name))
{
    const DWORD taken = mutex_ ? WaitForSingleObject(mutex_.Get(), 10000) : WAIT_FAILED;
    // An abandoned mutex also passes to the waiting thread, so it counts as held and must be
    // released.
    held_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
    EXPECT_TRUE(held_) << "the setup lock is held by a run that no test started";
}

// May be called again, as the destructor does after an explicit call. It has to run on the thread
// that built the object, since only the owning thread can release a mutex.
void HeldSetupMutex::Release()
{
    if (held_) {
        ReleaseMutex(mutex_.Get());
        held_ = false;
    }
}

// Ask from a thread that does not hold the mutex itself: its owner can take it again at once, and
// the answer would be false.
bool IsSetupMutexHeld(const wchar_t* name)
{
    UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, name));
    const DWORD taken = WaitForSingleObject(mutex.Get(), 0);
    if (taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED) {
        ReleaseMutex(mutex.Get());
        return false;
    }
    return true;
}

UniqueKernelHandle AbandonSetupMutex(const wchar_t* name)
{
    UniqueKernelHandle mutex(CreateMutexW(nullptr, FALSE, name));
    // Joining ensures the owning thread has ended before the handle is returned, so the next
    // waiter gets WAIT_ABANDONED.
    std::thread([&] { WaitForSingleObject(mutex.Get(), 10000); }).join();
    return mutex;
}

std::string ErrorLogMessage()
{
    const std::string bytes = ReadFileBytes(std::filesystem::temp_directory_path() / L"Vidlark-bootstrapper-error.log");
    if (bytes.size() < 2) {
        return {};
    }
    // Skips the first two bytes and reads the rest as two-byte characters: a 12-byte log gives 5.
    return Utf8(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 2), (bytes.size() - 2) / 2));
}

DWORD RunSetup(const std::wstring& arguments, const std::wstring& program)
{
    return RunProgram(program, arguments, 120000).value_or(9999);
}

std::wstring DirArgument(const std::filesystem::path& folder)
{
    return L"--dir " + QuoteArgument(folder.wstring());
}

void InstallationTest::SetUp()
{
    SetupProgram::SetUp();
    // Remembered because only a successful call, including one that finds COM already entered, may
    // be paired with CoUninitialize.
    comEntered_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ForgetInstallations();
}

void InstallationTest::TearDown()
{
    ForgetInstallations();
    if (comEntered_) {
        CoUninitialize();
    }
    SetupProgram::TearDown();
}

// Also called within tests, between one installation and the next. Failures are ignored because
// most of these items are usually absent.
void InstallationTest::ForgetInstallations()
{
    for (const std::wstring& key : HostKeys) {
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, key.c_str());
    }
    for (const wchar_t* key : {EntryKey, LegacyEntryKey}) {
        RegDeleteTreeW(HKEY_CURRENT_USER, key);
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
    }
    for (const auto& [folder, file] : {std::pair<std::wstring, std::wstring>{L"Vidlark", L"Vidlark.lnk"},
                                       {L"Orvanta Media Downloader", L"Orvanta Media Downloader.lnk"}}) {
        std::error_code ignored;
        std::filesystem::remove(DesktopLink(file), ignored);
        std::filesystem::remove(StartMenuLink(folder, file), ignored);
        // Comes after the links because remove takes a folder only when it is empty; one holding
        // anything else stays.
        std::filesystem::remove(ShellFolder(CSIDL_PROGRAMS) + L"\\" + folder, ignored);
    }
    RemoveFolderTree(ShellFolder(CSIDL_LOCAL_APPDATA) + L"\\OrvantaVurovUdizezariv");
}

::testing::AssertionResult InstallationTest::Install(const std::filesystem::path& folder, const std::wstring& extra)
{
    const DWORD code = RunSetup(L"--silent " + DirArgument(folder) + (extra.empty() ? L"" : L" " + extra));
    if (code != 0) {
        return ::testing::AssertionFailure() << "install exit code " << code << ", log: " << ErrorLogMessage();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult InstallationTest::Uninstall(const std::filesystem::path& folder)
{
    const DWORD code = RunSetup(L"--silent --uninstall --from-temp " + DirArgument(folder));
    if (code != 0) {
        return ::testing::AssertionFailure() << "uninstall exit code " << code << ", log: " << ErrorLogMessage();
    }
    return ::testing::AssertionSuccess();
}

// The folder must come without a trailing separator, since the image path is compared as whole
// text, ignoring only case.
ChildProcess FindApplication(const std::wstring& folder)
{
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (_wcsicmp(entry.szExeFile, L"Vidlark.exe") != 0) {
            continue;
        }
        // A plain handle until the image matches: the owner record would end
        // a copy started from another folder.
        UniqueKernelHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE,
                                               FALSE, entry.th32ProcessID));
        wchar_t image[32768] = {};
        DWORD size = 32768;
        if (process && QueryFullProcessImageNameW(process.Get(), 0, image, &size) &&
            _wcsicmp(image, (folder + L"\\Vidlark.exe").c_str()) == 0) {
            ChildProcess application;
            application.process = std::move(process);
            application.id = entry.th32ProcessID;
            return application;
        }
    }
    return {};
}

}  // namespace vidlark::test
