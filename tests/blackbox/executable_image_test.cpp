/*
 * Inspects the built setup program as a file, without running it. The first test reads its version
 * block through the version functions; the second reads the PE headers and looks up the manifest,
 * icon group and embedded data by resource type and number. The fixed version numbers and the
 * resource numbers are written out here, so a change to them in the program has to be repeated
 * here.
 */
#include "setup_fixture.h"
#include "base/product_version.h"
#include "support/executable_image.h"

#include <map>
#include <vector>

namespace vidlark::test {
namespace {

TEST(SetupExecutable, CarriesTheExactVersionStrings)
{
    const std::map<std::wstring, std::wstring> expected = {
        {L"CompanyName", L"Orvanta"},
        {L"FileDescription", L"Vidlark Setup"},
        {L"FileVersion", L"" VIDLARK_FILE_VERSION_TEXT},
        {L"InternalName", L"Vidlark_Setup.exe"},
        {L"OriginalFilename", L"Vidlark_Setup.exe"},
        {L"ProductName", L"Vidlark Setup"},
        {L"ProductVersion", ProductVersion},
    };
    for (const auto& [name, value] : expected) {
        // Language 1033, Unicode: the block that the version block declares.
        EXPECT_EQ(ReadVersionString(VIDLARK_TEST_SETUP_EXE, name, L"040904B0"), value)
            << std::string(name.begin(), name.end());
    }

    const DWORD size = GetFileVersionInfoSizeW(VIDLARK_TEST_SETUP_EXE, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(VIDLARK_TEST_SETUP_EXE, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, and the high word holds the more significant part. (6, 1)
    // therefore means 1.6 and (0, 49) means 49.0, together 1.6.49.0.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(6, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 49));
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(6, 1));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 49));
}

TEST(SetupExecutable, IsA64BitGuiProgramWithItsResources)
{
    // Loaded as a data file, the image runs no code but its resources can still be found.
    const HMODULE image = LoadLibraryExW(VIDLARK_TEST_SETUP_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE);
    ASSERT_NE(image, nullptr);

    const IMAGE_NT_HEADERS64 nt = ReadNtHeaders(VIDLARK_TEST_SETUP_EXE);
    ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
    EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_EQ(nt.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);

    // The manifest asks for nothing but the invoker's rights.
    const HRSRC manifestResource = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifestResource, nullptr);
    // Resource data has no terminating NUL to rely on, so the length is taken from SizeofResource.
    const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, manifestResource))),
                               SizeofResource(image, manifestResource));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(manifest.find("uiAccess=\"false\""), std::string::npos);
    for (const char* absent : {"dpiAware", "dependency", "requireAdministrator"}) {
        EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
    }

    // Icon group 1 with five images.
    const HRSRC iconGroup = FindResourceW(image, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(iconGroup, nullptr);
    const auto* directory = static_cast<const WORD*>(LockResource(LoadResource(image, iconGroup)));
    // An icon group begins with three WORDs: a reserved one, the type and the number of images.
    // Index 2 is that number.
    EXPECT_EQ(directory[2], 5u);

    // Only the first eight bytes of this resource are compared, with an explicit length because
    // binary data need not contain a NUL.
    const HRSRC payload = FindResourceW(image, MAKEINTRESOURCEW(101), RT_RCDATA);
    ASSERT_NE(payload, nullptr);
    // The build packs the solid-block form unless told to store.
    EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(image, payload))), 8), "VLPAKS01");
    // The digest of the archive beside it.
    const HRSRC digest = FindResourceW(image, MAKEINTRESOURCEW(102), RT_RCDATA);
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(SizeofResource(image, digest), 32u);

    // The resource pointers used above lead into the loaded image, so it is released only after
    // the last of them has been read.
    FreeLibrary(image);
}

}  // namespace
}  // namespace vidlark::test
