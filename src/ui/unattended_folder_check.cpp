#include "ui/unattended_folder_check.h"

#include "base/errors.h"
#include "base/setup_log.h"
#include "ui/folder_refusal_text.h"

#include <optional>

namespace vidlark {

void LogFolderRefusal(const std::wstring& typed, const FolderRefusal& refusal)
{
    LogSetupLine(L"The folder \"" + typed + L"\" was refused: " + refusal.detail + L".");
}

void RefuseFolderOfUnattendedRun(const Options& options)
{
    const std::wstring typed = FolderToCheck(options);
    if (typed.empty()) {
        return;
    }
    // What the folder holds is the run's to judge, once it holds the run
    // lock: another run may be writing there until then.
    if (const std::optional<FolderRefusal> refusal = CheckFolderPlace(typed)) {
        LogFolderRefusal(typed, *refusal);
        throw BootstrapException(RefusalSentence(*refusal, options.language));
    }
}

}  // namespace vidlark
