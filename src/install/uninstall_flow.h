#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vidlark {

// The process that handed an uninstall over to this one: it runs from the
// installed setup program and exits with the code it is told, which is all
// its caller learns. Its image cannot be deleted while it runs, only renamed.
struct WaitingFirstProcess {
    uint32_t id = 0;  // 0: nobody waits
    // Called once, with 0, when the whole installation is gone; the first
    // process then ends.
    std::function<void(int exitCode)> tellOutcome;
    // The job's temporary folder, which takes the first process's image until
    // that process has ended.
    std::wstring jobFolder;
};

// Removes one installation: refuses a folder without the installation marker
// (unless the Add/Remove Programs entry still records the folder and the files
// manifest is gone too, as after an uninstall stopped once the files were
// gone), stops running copies (never this process nor `sparedProcessId`),
// removes the owned files by manifest, then the host registrations and the
// shortcuts that point into this folder, a marker that an earlier, stopped run
// left without its files manifest, and last the Add/Remove Programs entry when
// it records this folder. The folder itself and anything not owned stay.
// With a waiting first process whose image the installation owns, that image
// and both manifests go after the shortcuts: the image is renamed out of the
// folder (into `jobFolder`, or on another volume to a name of this run's
// beside it, deleted once the first process has ended, 30 s at most), and
// the first process is told only once the entry is gone. A failure before leaves the entry, the
// image and the manifests, so that the entry's command can run again.
void RunUninstallFlow(const std::wstring& installFolder, uint32_t sparedProcessId,
                      const WaitingFirstProcess& waiting = {});

}  // namespace vidlark
