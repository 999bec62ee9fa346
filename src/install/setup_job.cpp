#include "install/setup_job.h"

#include "base/errors.h"
#include "base/folder_removal.h"
#include "base/product_identity.h"
#include "base/setup_log.h"
#include "base/setup_path.h"
#include "base/setup_run_lock.h"
#include "base/text_conversion.h"
#include "base/unique_handle.h"
#include "install/earlier_setup_folders.h"
#include "install/flow_dispatch.h"
#include "install/regression_self_test.h"
#include "payload/payload_archive.h"
#include "payload/payload_digest.h"
#include "prereq/desktop_runtime.h"

#include <objbase.h>

#include <exception>
#include <filesystem>

namespace vidlark {

namespace {

void RunCoreExtractTest(const std::wstring& tempFolder)
{
    const std::wstring appFolder = (std::filesystem::path(tempFolder) / StagingFolderName).wstring();
    if (ExtractPayload(appFolder).empty()) {
        throw BootstrapException(L"Payload is empty.");
    }
    RunRegressionSelfTest(tempFolder);
}

void RunWork(const Options& options, const std::wstring& tempFolder, const ProgressCallback& progress,
             const WaitingFirstProcess& waiting)
{
    // Every mode that takes files from the archive checks it first: before
    // the runtime step can change the machine, and before a damaged byte
    // could be installed as the application.
    if (options.testCoreExtract || (!options.uninstall && !options.testRuntimeDownload)) {
        LoggedSteps steps;
        steps.Begin(L"Checking the setup program's payload");
        CheckEmbeddedPayload();
    }
    if (options.testCoreExtract) {
        LoggedSteps steps;
        steps.Begin(L"Extracting the payload and running the self-test");
        RunCoreExtractTest(tempFolder);
        return;
    }
    if (!options.uninstall) {
        LoggedSteps steps;
        steps.Begin(L"Making sure of the .NET Desktop Runtime");
        EnsureDesktopRuntime(options, tempFolder, progress);
    }
    if (!options.testRuntimeDownload) {
        RunInstallTransaction(options, tempFolder, progress, waiting);
    }
}

// The test modes change nothing that the lock guards.
RunLock TakeRunLock(const Options& options, const ProgressCallback& progress, const HandOver& handOver)
{
    if (options.testCoreExtract || options.testRuntimeDownload || handOver.runLockHeld) {
        return {};
    }
    return AcquireRunLock(RunLockPart::Whole, options.language, [&] {
        LogSetupLine(L"Waiting for another setup run to end");
        if (progress) {
            progress(2, WaitingForRunLockText(options.language));
        }
    });
}

}  // namespace

WORD NativeProcessorArchitecture()
{
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture;
}

int RunSetupJob(const Options& options, const ProgressCallback& progress, const HandOver& handOver,
                WORD architecture)
{
    if (architecture != PROCESSOR_ARCHITECTURE_AMD64) {
        throw BootstrapException(L"Vidlark requires 64-bit Windows on an x64 processor.");
    }
    // Released when the job ends, on the thread that took it.
    const RunLock lock = TakeRunLock(options, progress, handOver);
    const std::wstring tempFolder = CreateTempSetupFolder();

    {
        const HRESULT comResult = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ScopeExit cleanUp([&] {
            if (SUCCEEDED(comResult)) {
                CoUninitialize();
            }
            // Whatever cannot be removed (a file held open elsewhere) stays.
            if (!RemoveFolderTree(tempFolder)) {
                LogSetupWarning(L"The temporary folder " + tempFolder + L" could not be removed completely.");
            }
            // Killed runs and uninstaller copies cannot remove their own.
            RemoveEarlierSetupFolders();
        });
        try {
            WaitingFirstProcess waiting = handOver.firstProcess;
            waiting.jobFolder = tempFolder;
            RunWork(options, tempFolder, progress, waiting);
        } catch (const std::exception& error) {
            // Lenient: a parse error quotes the raw bytes of a damaged file, and
            // a strict conversion would turn the message into an error of its own.
            throw BootstrapException(Utf8ToWideReplacing(error.what()));
        }
    }

    if (progress) {
        progress(100, options.language == L"ru" ? L"Готово." : L"Done.");
    }
    return 0;
}

}  // namespace vidlark
