#include "installation_fixture.h"

#include "base/folder_removal.h"

namespace vidlark::test {
namespace {

using LinkedNames = InstallationTest;

// A user's document and the owned name that leads to it.
struct LinkedDocument {
    std::wstring ownedName;  // relative to the installation folder
    std::filesystem::path document;
};

// Made on the host (install_link_fixture.cmake): installations whose owned
// names are symbolic links to files, which Wine reads as plain files.
const std::wstring SymbolicFixture = L"C:\\vidlark-install-links\\linked-names";

std::vector<LinkedDocument> SymbolicLinks(const std::wstring& operation)
{
    const std::filesystem::path documents = SymbolicFixture + L"\\documents";
    std::vector<LinkedDocument> links = {{L"Vidlark.exe", documents / (operation + L".txt")}};
    if (operation == L"repair") {
        links.push_back({L"VidlarkSetup.exe", documents / L"repair-setup.txt"});
        links.push_back({L"com.orvanta.vidlark.json", documents / L"repair-host.txt"});
    }
    return links;
}

// Second names of user's documents, made here in an installation: a payload
// file, the setup program's copy, a host manifest, and the partial copy that
// the files manifest is written to first.
std::vector<LinkedDocument> MakeHardLinks(const std::wstring& folder, const std::filesystem::path& documents)
{
    std::vector<LinkedDocument> links;
    for (const wchar_t* name : {L"automation\\Invoke-Vidlark.ps1", L"VidlarkSetup.exe", L"com.orvanta.vidlark.json",
                                L".vidlark-files.json.partial"}) {
        const std::wstring owned = folder + L"\\" + name;
        const std::filesystem::path document = documents / (std::to_wstring(links.size()) + L".txt");
        WriteFileBytes(document, "the user's document " + Utf8(name) + "\n");
        std::filesystem::remove(owned);
        EXPECT_TRUE(CreateHardLinkW(owned.c_str(), document.c_str(), nullptr)) << Utf8(name) << " " << GetLastError();
        links.push_back({name, document});
    }
    return links;
}

TEST_F(LinkedNames, NoRunWritesOrDeletesWhatALinkAtAnOwnedNameLeadsTo)
{
    const std::wstring later = temp / L"Later";
    for (const std::wstring operation : {L"repair", L"uninstall", L"moved"}) {
        for (const bool symbolic : {true, false}) {
            SCOPED_TRACE(Utf8(operation) + (symbolic ? ", symbolic links" : ", hard links"));
            ForgetInstallations();
            RemoveFolderTree(later);
            std::wstring folder;
            std::vector<LinkedDocument> links;
            if (symbolic) {
                folder = SymbolicFixture + L"\\" + operation;
                links = SymbolicLinks(operation);
                ASSERT_TRUE(std::filesystem::exists(links.front().document)) << "run through ctest, which makes the fixture";
                SetValue(EntryKey, L"InstallLocation", folder);
            } else {
                folder = temp / (L"Hard-" + operation);
                ASSERT_TRUE(Install(folder));
                links = MakeHardLinks(folder, temp / (L"documents-" + operation));
            }
            std::vector<std::string> before;
            for (const LinkedDocument& link : links) {
                before.push_back(ReadFileBytes(link.document));
            }

            // A failed run is reported and the documents still checked.
            if (operation == L"repair") {
                EXPECT_TRUE(Install(folder));
            } else if (operation == L"uninstall") {
                EXPECT_TRUE(Uninstall(folder));
            } else {
                EXPECT_TRUE(Install(later));  // removes the installation it moves from
            }

            for (size_t index = 0; index < links.size(); ++index) {
                const LinkedDocument& link = links[index];
                SCOPED_TRACE(Utf8(link.ownedName));
                EXPECT_EQ(ReadFileBytes(link.document), before[index]);
                const std::wstring owned = folder + L"\\" + link.ownedName;
                const std::filesystem::path published = PublishFolder() / link.ownedName;
                if (operation == L"repair" && std::filesystem::exists(published)) {
                    EXPECT_EQ(ReadFileBytes(owned), ReadFileBytes(published));
                } else if (operation != L"repair") {
                    EXPECT_FALSE(std::filesystem::exists(owned));
                }
            }
        }
    }
}

}  // namespace
}  // namespace vidlark::test
