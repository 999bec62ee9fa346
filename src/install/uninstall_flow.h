#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vidlark {

// The process that handed an uninstall over to this one: it runs from the
// installed setup program until it learns the outcome, so that file and the
// manifests that list it can only go once it has ended.
struct WaitingFirstProcess {
    uint32_t id = 0;  // 0: nobody waits
    // Called once the files that could go are gone: 0, and then the first
    // process ends.
    std::function<void(int exitCode)> tellOutcome;
};

// Removes one installation: refuses a folder without the installation marker
// (unless the Add/Remove Programs entry still records the folder and the files
// manifest is gone too, as after an uninstall stopped once the files were
// gone), stops running copies (never this process nor `sparedProcessId`),
// removes the owned files by manifest, then the host registrations and the
// shortcuts that point into this folder, a marker that an earlier, stopped run
// left without its files manifest, and last the Add/Remove Programs entry when
// it records this folder. The folder itself and anything not owned stay.
// With a waiting first process, its image and both manifests stay until it
// has been told and has ended (30 s at most); a second pass then removes them.
void RunUninstallFlow(const std::wstring& installFolder, uint32_t sparedProcessId,
                      const WaitingFirstProcess& waiting = {});

}  // namespace vidlark
