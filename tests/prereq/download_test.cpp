/*
 * Runs DownloadFile against a test server and looks at the failure text, the bytes left at the
 * destination and the percentages reported. ServedBytes puts a file below the server's root, and
 * its Url picks the server's behaviour, such as a redirect or a dropped connection, by the first
 * path segment. DownloadFailure turns a BootstrapException into text that can be compared. Request
 * counts build up over the server's life, so tests that count a real file take the number before
 * the download and compare afterwards. The last test needs no server and checks two number helpers
 * directly.
 */
#include "prereq/download.h"

#include "base/errors.h"
#include "support/prerequisite_rig.h"
#include "support/temp_folder.h"
#include "test_paths.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vidlark {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::Le;
using ::testing::StartsWith;

// A file below the server's root with a name no other test uses.
class ServedBytes {
public:
    ServedBytes(const std::wstring& name, size_t size) : name_(L"download-test/" + name)
    {
        // The size is the seed and the generator's output is fixed by the standard, so a given
        // size yields the same bytes on every run.
        std::mt19937 random(static_cast<unsigned>(size));
        bytes_.resize(size);
        for (char& byte : bytes_) {
            byte = static_cast<char>(random());
        }
        test::WriteFileBytes(test::ServerRoot() / name_, bytes_);
    }
    ~ServedBytes() { std::filesystem::remove(test::ServerRoot() / name_); }

    // With kind "redirect" and name "redirected.bin" the path becomes
    // /redirect/download-test/redirected.bin; the kind "files" serves the file plainly.
    std::wstring Url(const std::wstring& kind) const { return std::wstring(VIDLARK_TEST_SERVER) + L"/" + kind + L"/" + name_; }
    const std::string& Bytes() const { return bytes_; }

private:
    std::wstring name_;
    std::string bytes_;
};

// Gives the message of a BootstrapException, or a marker text when the download succeeds. The
// marker is not empty, so a failure with an empty message could not pass for success. Other
// exception types are not caught and fail the test.
std::wstring DownloadFailure(const std::wstring& url, const std::wstring& destination)
{
    try {
        DownloadFile(url, destination, [](int) {});
    } catch (const BootstrapException& failure) {
        return failure.Message();
    }
    return L"(no failure)";
}

TEST(Download, RefusesAnythingButHttpsBeforeAnyRequest)
{
    test::TempFolder folder;
    // Cutting the five characters of "https" leaves "://" with the host and port, so putting
    // "http" in front reaches for the same server without encryption.
    const std::wstring server = std::wstring(VIDLARK_TEST_SERVER).substr(std::wstring(L"https").size());
    for (const std::wstring& url : {L"http" + server + L"/files/refused-plain-http", std::wstring(L"ftp://127.0.0.1/refused"),
                                   std::wstring(L"not a url"), std::wstring(L"")}) {
        EXPECT_EQ(DownloadFailure(url, folder / L"out.bin"), L"The prerequisite download URL is invalid.") << url;
    }
    // The path is used nowhere else, so the count can be compared with zero instead of with an
    // earlier reading.
    EXPECT_EQ(test::CountRequests(L"/refused-plain-http"), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder / L"out.bin"));
}

TEST(Download, ErrorStatusLeavesAnExistingDestinationUntouched)
{
    test::TempFolder folder;
    // Written once, before the loop: a round that emptied or replaced the file would show up in
    // that round's comparison.
    test::WriteFileBytes(folder / L"out.bin", "previous content");
    for (const auto& [path, message] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"/status/404", L"The Microsoft download server returned HTTP 404."},
             {L"/status/500", L"The Microsoft download server returned HTTP 500."},
             // A 3xx answer that is not a redirect (no Location) is the final status, not success.
             {L"/status/300", L"The Microsoft download server returned HTTP 300."},
             {L"/status/304", L"The Microsoft download server returned HTTP 304."},
             {L"/files/download-test/missing.bin", L"The Microsoft download server returned HTTP 404."},
         }) {
        EXPECT_EQ(DownloadFailure(VIDLARK_TEST_SERVER + path, folder / L"out.bin"), message) << path;
        EXPECT_EQ(test::ReadFileBytes(folder / L"out.bin"), "previous content") << path;
    }
}

TEST(Download, AnnouncedLengthGivesRisingPercentagesEndingAtHundred)
{
    const ServedBytes served(L"announced.bin", 1000000);
    test::TempFolder folder;
    std::vector<int> percents;
    DownloadFile(served.Url(L"files"), folder / L"out.bin", [&](int percent) { percents.push_back(percent); });
    EXPECT_EQ(test::ReadFileBytes(folder / L"out.bin"), served.Bytes());
    ASSERT_FALSE(percents.empty());
    // Equal neighbours count as sorted, so a percentage may be reported twice but must not fall
    // back.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);
}

TEST(Download, FollowsARedirectToAnotherHttpsPath)
{
    const ServedBytes served(L"redirected.bin", 300000);
    test::TempFolder folder;
    const size_t before = test::CountRequests(L"/files/download-test/redirected.bin");
    DownloadFile(served.Url(L"redirect"), folder / L"out.bin", [](int) {});
    EXPECT_EQ(test::ReadFileBytes(folder / L"out.bin"), served.Bytes());
    // The count is for the target path, not the redirecting one. Exactly one more request shows
    // that the redirect was followed and the file fetched once.
    EXPECT_EQ(test::CountRequests(L"/files/download-test/redirected.bin"), before + 1);
}

// Reads the port from a file below the server's root, "untrusted.port" for the name "untrusted".
// Widening byte by byte is enough because a port is plain digits.
std::wstring ServerPort(const wchar_t* name)
{
    const std::string port = test::ReadFileBytes(test::ServerRoot() / (std::wstring(name) + L".port"));
    return std::wstring(port.begin(), port.end());
}

// The file is there to be had in both cases: only the client's refusal keeps
// it from arriving.
TEST(Download, RefusesAnUntrustedCertificateAndARedirectToPlainHttp)
{
    const ServedBytes served(L"refused.bin", 1000);
    test::TempFolder folder;
    // Both downloads below are measured against this one reading, so it has to be taken before the
    // first of them.
    const size_t before = test::CountRequests(L"/files/download-test/refused.bin");
    const std::wstring untrusted = L"https://127.0.0.1:" + ServerPort(L"untrusted") + L"/files/download-test/refused.bin";
    const std::wstring failure = DownloadFailure(untrusted, folder / L"untrusted.bin");
    EXPECT_THAT(failure, StartsWith(L"Could not download the Microsoft prerequisite: "));
    EXPECT_EQ(failure.find(L"Windows error"), std::wstring::npos) << failure;
    EXPECT_FALSE(std::filesystem::exists(folder / L"untrusted.bin"));

    const std::wstring downgraded = DownloadFailure(served.Url(L"redirect-plain"), folder / L"plain.bin");
    // Any failure will do here; the wording is left open, and only the marker for a successful
    // download is ruled out.
    EXPECT_NE(downgraded, L"(no failure)");
    EXPECT_FALSE(std::filesystem::exists(folder / L"plain.bin"));
    // Neither server was asked for the file itself.
    EXPECT_EQ(test::CountRequests(L"/files/download-test/refused.bin"), before) << downgraded;
}

TEST(Download, BodyWithoutLengthArrivesWholeWithoutPercentages)
{
    const ServedBytes served(L"chunked.bin", 700000);
    test::TempFolder folder;
    std::vector<int> percents;
    DownloadFile(served.Url(L"chunked"), folder / L"out.bin", [&](int percent) { percents.push_back(percent); });
    EXPECT_EQ(test::ReadFileBytes(folder / L"out.bin"), served.Bytes());
    EXPECT_TRUE(percents.empty());
}

TEST(Download, BodyPastItsAnnouncedLengthNeverReportsMoreThanHundred)
{
    // The client stops at the announced length; whatever it delivers, the
    // percentage stays capped.
    const ServedBytes served(L"overlong.bin", 600000);
    test::TempFolder folder;
    std::vector<int> percents;
    DownloadFile(served.Url(L"overlong"), folder / L"out.bin", [&](int percent) { percents.push_back(percent); });
    // This check also passes on an empty list, so the next one is needed to show that percentages
    // were reported at all, and it guards the call to back().
    EXPECT_THAT(percents, Each(Le(100)));
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    // Half of 600000 is 300000 bytes, the least that must reach the file; how much more arrives is
    // left open.
    EXPECT_GE(test::ReadFileBytes(folder / L"out.bin").size(), served.Bytes().size() / 2);
}

TEST(Download, ConnectionDroppedMidBodyFailsOrLeavesAShortFile)
{
    const ServedBytes served(L"dropped.bin", 2000000);
    test::TempFolder folder;
    const std::wstring message = DownloadFailure(served.Url(L"dropped"), folder / L"out.bin");
    // Either the read fails, or the body simply ends early; the file that
    // remains is short in both cases, and the runtime's verification refuses it.
    if (message != L"(no failure)") {
        EXPECT_THAT(message, StartsWith(L"The prerequisite download was interrupted: "));
    }
    // A file must remain even when the download fails, so its presence alone says nothing about
    // success. Stopping here if it is missing also keeps file_size from throwing.
    ASSERT_TRUE(std::filesystem::exists(folder / L"out.bin"));
    EXPECT_LT(std::filesystem::file_size(folder / L"out.bin"), served.Bytes().size());
}

TEST(Download, DestinationHeldOpenByAnotherProgramIsRefused)
{
    const ServedBytes served(L"held.bin", 1000);
    test::TempFolder folder;
    const std::wstring destination = folder / L"out.bin";
    test::WriteFileBytes(destination, "held");
    // A share mode of 0 refuses further opens of the file until this handle is closed, even from
    // the same process, which is what DownloadFile runs into.
    const HANDLE held = CreateFileW(destination.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(DownloadFailure(served.Url(L"files"), destination),
              L"Could not create the prerequisite download file: " + WindowsErrorText(ERROR_SHARING_VIOLATION));
    // Closed before the folder goes out of scope, because a file held without delete sharing
    // cannot be removed.
    CloseHandle(held);
}

TEST(Download, ContentLengthAndPercentArithmetic)
{
    // Leading digits are read and the rest is ignored, so "12abc" gives 12. Text that does not
    // start with a digit gives 0, and the largest 64-bit value still comes through whole.
    const struct {
        const wchar_t* header;
        unsigned long long length;
    } headers[] = {{L"50000000", 50000000}, {L"18446744073709551615", 18446744073709551615ull}, {L"12abc", 12},
                   {L"abc", 0}, {L"", 0}, {L"-5", 0}};
    for (const auto& c : headers) {
        EXPECT_EQ(ParseContentLength(c.header), c.length) << c.header;
    }
    EXPECT_EQ(DownloadPercent(0, 200), 0);
    // 199 * 100 / 200 is 99.5 and is cut to 99, so 100 is not shown before the last byte. The 500
    // of 200 below would be 250 and is capped.
    EXPECT_EQ(DownloadPercent(199, 200), 99);
    EXPECT_EQ(DownloadPercent(200, 200), 100);
    EXPECT_EQ(DownloadPercent(500, 200), 100);
}

}  // namespace
}  // namespace vidlark
