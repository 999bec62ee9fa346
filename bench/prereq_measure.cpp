// Times the setup program's own hashing and download code inside one process,
// so that Wine's start-up is not counted:
//   prereq_measure hash FILE
//   prereq_measure download URL DESTINATION
// prints "<milliseconds>" on the first line, then the digest or the byte count.
#include "base/errors.h"
#include "prereq/download.h"
#include "prereq/installer_verification.h"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

double Milliseconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return double(to.QuadPart - from.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        LARGE_INTEGER start, end;
        if (mode == L"hash" && argc == 3) {
            QueryPerformanceCounter(&start);
            const std::wstring digest = vidlark::ComputeFileSha512(argv[2]);
            QueryPerformanceCounter(&end);
            std::wprintf(L"%.0f\n%ls\n", Milliseconds(start, end), digest.c_str());
            return 0;
        }
        if (mode == L"download" && argc == 4) {
            QueryPerformanceCounter(&start);
            vidlark::DownloadFile(argv[2], argv[3], [](int) {});
            QueryPerformanceCounter(&end);
            std::wprintf(L"%.0f\n%llu\n", Milliseconds(start, end),
                         static_cast<unsigned long long>(std::filesystem::file_size(argv[3])));
            return 0;
        }
    } catch (const vidlark::BootstrapException& failure) {
        std::fwprintf(stderr, L"%ls\n", failure.Message().c_str());
        return 1;
    }
    std::fputs("usage: prereq_measure hash FILE | download URL DESTINATION\n", stderr);
    return 2;
}
