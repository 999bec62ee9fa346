#include "installation_fixture.h"
#include "patched_setup.h"
#include "ui/ui_state.h"

#include <algorithm>
#include <optional>

namespace vidlark::test {
namespace {

using PayloadTrust = InstallationTest;

// Nothing of an installation anywhere: the refusal came before the first write.
void ExpectNothingInstalled(const std::filesystem::path& folder)
{
    EXPECT_FALSE(std::filesystem::exists(folder));
    for (const std::string& difference : Differences(InstallationState{}, CaptureState(folder))) {
        ADD_FAILURE() << difference;
    }
}

TEST_F(PayloadTrust, AChangedByteOfTheArchiveIsRefusedBeforeAnythingChanges)
{
    const std::filesystem::path folder = temp / L"Vidlark";
    // The last byte belongs to the last file's data: the archive still reads
    // as well-formed, and only the digest can tell.
    const std::filesystem::path damaged = SavePatchedSetupProgram(
        temp / L"download", [](std::string& archive) { archive.back() ^= 0x20; }, /* rewriteDigest */ false);
    ASSERT_FALSE(damaged.empty());

    EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder), damaged), 1u);
    EXPECT_EQ(ErrorLogMessage(), "The setup program is damaged. Download it again.");
    ExpectNothingInstalled(folder);
}

std::wstring ControlText(HWND window, int id)
{
    wchar_t text[1024] = {};
    GetDlgItemTextW(window, id, text, 1024);
    return text;
}

// Presses the window's main button, as Enter would, and waits for the page
// it leads to.
void PressPrimaryButton(HWND window)
{
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(GetDlgItem(window, PrimaryButtonId), BM_CLICK, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

// Every mode that takes files from the archive checks its digest before it
// changes anything: a repair over an installation, which must stay as it
// was, a passive run and a run started from the wizard's options page.
TEST_F(PayloadTrust, EveryModeThatReadsTheArchiveChecksItsDigestFirst)
{
    const std::filesystem::path damaged = SavePatchedSetupProgram(
        temp / L"download", [](std::string& archive) { archive.back() ^= 0x20; }, /* rewriteDigest */ false);
    ASSERT_FALSE(damaged.empty());
    const std::wstring refusal = L"The setup program is damaged. Download it again.";

    {
        SCOPED_TRACE("repair");
        const std::filesystem::path folder = temp / L"Installed";
        ASSERT_TRUE(Install(folder));
        // The damaged setup program in the installation's place, as a repair
        // runs the installed copy.
        ASSERT_TRUE(CopyFileW(damaged.c_str(), (folder / L"VidlarkSetup.exe").c_str(), /* bFailIfExists */ FALSE));
        const InstallationState before = CaptureState(folder);
        EXPECT_EQ(RunSetup(L"--silent --repair " + DirArgument(folder), (folder / L"VidlarkSetup.exe").wstring()), 1u);
        EXPECT_EQ(ErrorLogMessage(), Utf8(refusal));
        for (const std::string& difference : Differences(before, CaptureState(folder))) {
            ADD_FAILURE() << difference;
        }
        ASSERT_TRUE(Uninstall(folder.wstring()));
    }
    const struct {
        const char* name;
        std::wstring arguments;
        bool passive;
    } windowed[] = {
        {"passive", L"--passive ", true},
        {"wizard", L"", false},
    };
    for (const auto& mode : windowed) {
        SCOPED_TRACE(mode.name);
        const std::filesystem::path folder = temp / L"Vidlark";
        std::filesystem::remove(ErrorLog());
        ChildProcess setup = StartProgram(damaged.wstring(), mode.arguments + DirArgument(folder));
        const HWND window = WaitForWizard(setup.id, 30000);
        ASSERT_NE(window, nullptr);
        if (!mode.passive) {
            PressPrimaryButton(window);  // the language page
            PressPrimaryButton(window);  // the options page: install
        }
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (ControlText(window, StatusLabelId) != refusal && GetTickCount64() < deadline) {
            Sleep(100);
        }
        EXPECT_EQ(Utf8(ControlText(window, StatusLabelId)), Utf8(refusal));
        PostMessageW(window, WM_CLOSE, 0, 0);
        // The wizard shows its own failures and ends with 0; a passive run
        // ends with its run's code.
        EXPECT_EQ(WaitForExit(setup, 30000), std::optional<DWORD>(mode.passive ? 1u : 0u));
        if (mode.passive) {
            EXPECT_EQ(ErrorLogMessage(), Utf8(refusal));
        }
        ExpectNothingInstalled(folder);
    }
}

// The longest entry's path (not the executable's) is replaced by one of the
// same length, padded with separators, that the read pass must refuse; the
// digest is made to match, as a build of a hostile archive would.
TEST_F(PayloadTrust, EveryEntryIsCheckedBeforeAnythingChanges)
{
    std::vector<std::string> entries = PayloadEntries();
    std::erase(entries, "Vidlark.exe");
    const std::string replaced = *std::max_element(
        entries.begin(), entries.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const std::string unsafe = "Unsafe path in installation manifest.";
    const struct {
        const char* name;
        std::string head;
        std::string tail;
        std::string message;  // the start of the error log's message
    } cases[] = {
        {"an element of dots only", "...", "x", unsafe},
        {"an element ending in a blank", ".. ", "x", unsafe},
        {"an element ending in a dot", "notes.", "x", unsafe},
        {"a device name with a superscript digit", "x", "COM\xC2\xB9.txt", unsafe},
        {"a file used as a folder", "Vidlark.exe", "inner.txt",
         "A payload entry uses a file as a folder: Vidlark.exe\\inner.txt"},
        {"two entries naming one file, case aside", ".", "VIDLARK.EXE", "Two payload entries name the same file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = temp / L"Vidlark";
        const std::string hostile = c.head + std::string(replaced.size() - c.head.size() - c.tail.size(), '/') + c.tail;
        const std::filesystem::path setup = SavePatchedSetupProgram(
            temp / L"download",
            [&](std::string& archive) { archive.replace(archive.find(replaced), replaced.size(), hostile); },
            /* rewriteDigest */ true);
        ASSERT_FALSE(setup.empty());

        EXPECT_EQ(RunSetup(L"--silent " + DirArgument(folder), setup), 1u);
        EXPECT_EQ(ErrorLogMessage().rfind(c.message, 0), 0u) << ErrorLogMessage();
        ExpectNothingInstalled(folder);
        ForgetInstallations();
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
}  // namespace vidlark::test
