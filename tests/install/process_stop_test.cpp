#include "install/process_stop.h"

#include "bootstrap/text_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace vidlark {
namespace {

TEST(StopRunningApplications, MatchesBothApplicationsByNameIgnoringCase)
{
    struct Case {
        const wchar_t* name;
        bool expected;
    };
    const Case cases[] = {
        {L"Vidlark.exe", true},
        {L"VIDLARK.EXE", true},
        {L"OrvantaVurovUdizezariv.exe", true},
        {L"orvantavurovudizezariv.EXE", true},
        {L"VidlarkSetup.exe", false},
        {L"VidlarkSetup-uninstall.exe", false},
        {L"Vidlark", false},
        {L"Vidlark.exe.bak", false},
        {L"explorer.exe", false},
        {L"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(IsApplicationExecutableName(item.name), item.expected) << WideToUtf8(item.name);
    }
}

TEST(StopRunningApplications, MatchesOnlyExecutablesDirectlyInTheFolder)
{
    struct Case {
        const wchar_t* imagePath;
        const wchar_t* folder;
        bool expected;
    };
    const Case cases[] = {
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark", true},
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark\\", true},  // --dir as given
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark/", true},
        {L"C:\\APPS\\vidlark\\Vidlark.exe", L"c:\\apps\\VIDLARK", true},
        {L"C:\\Apps\\Vid lark\\Vidlark.exe", L"C:\\Apps\\Vid lark", true},
        {L"C:\\Программы\\Видларк\\Vidlark.exe", L"C:\\программы\\видларк\\", true},
        {L"C:\\Apps\\Vidlark\\sub\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark\\sub\\Vidlark.exe", L"C:\\Apps\\Vidlark\\", false},
        {L"C:\\Apps\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark2\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps", false},
        {L"D:\\Apps\\Vidlark\\Vidlark.exe", L"C:\\Apps\\Vidlark", false},
        {L"C:\\Vidlark.exe", L"C:\\", true},
        {L"Vidlark.exe", L"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(IsDirectlyInFolder(item.imagePath, item.folder), item.expected)
            << WideToUtf8(item.imagePath) << " in " << WideToUtf8(item.folder);
    }
}

}  // namespace
}  // namespace vidlark
