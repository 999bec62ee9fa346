/*
 * Puts an installation marker, .vidlark-install.json, into temporary folders and checks when
 * RefuseDowngrade throws and when it lets the run go on. RefusalCode turns the thrown exception
 * into a plain value, so that one table can hold refusals and acceptances side by side. The first
 * test passes each marker once through the run's folder and once through the recorded folder. The
 * second fixes the exact wording of the refusal in English and Russian.
 */
#include "install/downgrade_check.h"

#include "base/product_version.h"
#include "support/failure_matchers.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vidlark {
namespace {

using test::TempFolder;
using test::WriteFileBytes;

// The exit code RefuseDowngrade leaves with, or none when it refuses nothing.
std::optional<int> RefusalCode(const std::wstring& folder, const std::wstring& recorded, const std::wstring& language,
                               std::wstring* message = nullptr)
{
    // A normal return counts as acceptance. Only BootstrapException is caught, so an exception of
    // another type leaves the helper and fails the test instead of passing for a result.
    try {
        RefuseDowngrade(folder, recorded, language);
        return std::nullopt;
    } catch (const BootstrapException& failure) {
        // Filled in only on a refusal; after an acceptance the caller's string keeps its earlier
        // text.
        if (message) {
            *message = failure.Message();
        }
        return failure.ExitCode();
    }
}

TEST(Downgrade, ANewerInstallationHereOrWhereTheEntryPointsIsRefusedWith1638)
{
    const std::string offered = VIDLARK_VERSION_TEXT;
    const struct {
        std::string marker;  // empty: no marker at all
        bool refused;
        const char* what;
    } cases[] = {
        {"{\"product\": \"Vidlark\", \"version\": \"99.0\"}", true, "newer"},
        {"{\"product\": \"Vidlark\", \"version\": \"" + offered + ".1\"}", true, "newer by a fourth number"},
        {"{\"product\": \"Vidlark\", \"version\": \"" + offered + "\"}", false, "the same version is a repair"},
        {"{\"product\": \"Vidlark\", \"version\": \"" + offered + ".0\"}", false, "the same, written longer"},
        {"{\"product\": \"Vidlark\", \"version\": \"1.0\"}", false, "older: an upgrade"},
        {"{\"product\": \"Vidlark\"}", false, "no version recorded"},
        {"{\"product\": \"Vidlark\", \"version\": \"99.0-beta\"}", false, "a version that is no numbers"},
        {"{\"product\": \"Vidlark\", \"version\": 99}", false, "a version that is no text"},
        {"{\"product\": \"Someone Else\", \"version\": \"99.0\"}", false, "another product's marker"},
        {"{\"product\": \"Vidlark\", \"version\": \"99.0\"", false, "a torn marker"},
        {"", false, "no marker"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        TempFolder here;
        TempFolder recorded;
        // Only the path is formed here and the test never creates the folder, so a refusal in the
        // second check has to come from the recorded folder.
        const std::wstring empty = here / L"empty";
        if (!test.marker.empty()) {
            WriteFileBytes(here.Path() / L".vidlark-install.json", test.marker);
            WriteFileBytes(recorded.Path() / L".vidlark-install.json", test.marker);
        }
        // The marker in the folder of the run, then in the recorded folder.
        const std::optional<int> expected = test.refused ? std::optional(1638) : std::nullopt;
        EXPECT_EQ(RefusalCode(here.Path().wstring(), L"", L"en"), expected);
        EXPECT_EQ(RefusalCode(empty, recorded.Path().wstring(), L"en"), expected);
    }
}

TEST(Downgrade, TheRefusalNamesBothVersionsInTheRunsLanguage)
{
    TempFolder folder;
    // Has to stay newer than ProductVersion, because an equal or older marker is not refused and
    // the assertions below expect 1638.
    WriteFileBytes(folder.Path() / L".vidlark-install.json", "{\"product\": \"Vidlark\", \"version\": \"2.0.1\"}");
    const std::wstring offered = ProductVersion;
    std::wstring message;
    ASSERT_EQ(RefusalCode(folder.Path().wstring(), L"", L"en", &message), 1638);
    EXPECT_EQ(message, L"A newer version of Vidlark (2.0.1) is already installed, and this setup program installs " +
                           offered + L". To install the older version, uninstall the newer one first.");
    // The string still holds the English text at this point. ASSERT stops the test if this call
    // refuses nothing, so the old text is not compared with the Russian one.
    ASSERT_EQ(RefusalCode(folder.Path().wstring(), L"", L"ru", &message), 1638);
    EXPECT_EQ(message, L"Уже установлена более новая версия Vidlark (2.0.1), а эта программа установки ставит " +
                           offered + L". Чтобы установить более старую версию, сначала удалите новую.");
}

}  // namespace
}  // namespace vidlark
