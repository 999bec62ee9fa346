#include "installation_fixture.h"

#include "support/roaming_data_guard.h"

namespace vidlark::test {
namespace {

class LegacyData : public InstallationTest {
protected:
    RoamingDataGuard roaming;
};

TEST_F(LegacyData, IsMovedByTheFirstInstallAndMergedByALaterOne)
{
    const std::wstring folder = temp / L"Vidlark";
    WriteFileBytes(roaming.legacy / L"settings.json", "legacy settings");
    WriteFileBytes(roaming.legacy / L"Загрузки" / L"список.txt", "список");

    ASSERT_TRUE(Install(folder));
    EXPECT_FALSE(std::filesystem::exists(roaming.legacy));
    EXPECT_EQ(FilesBelow(roaming.application), (std::vector<std::wstring>{L"settings.json", L"Загрузки/список.txt"}));

    // The legacy product wrote again; the application's own settings win.
    WriteFileBytes(roaming.application / L"settings.json", "application settings");
    WriteFileBytes(roaming.legacy / L"settings.json", "newer legacy settings");
    WriteFileBytes(roaming.legacy / L"history.db", "history");
    ASSERT_TRUE(Install(folder, L"--repair"));
    EXPECT_EQ(ReadFileBytes(roaming.application / L"settings.json"), "application settings");
    EXPECT_EQ(ReadFileBytes(roaming.application / L"history.db"), "history");
    EXPECT_EQ(ReadFileBytes(roaming.legacy / L"settings.json"), "newer legacy settings");
}

}  // namespace
}  // namespace vidlark::test
