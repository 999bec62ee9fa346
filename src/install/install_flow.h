#pragma once

#include "base/options.h"
#include "base/progress.h"
#include "payload/payload_archive.h"

#include <string>
#include <vector>

namespace vidlark {

// Install and repair alike: stage and check the payload, make sure of WebView2,
// stop running copies, migrate legacy data, copy the application and the setup
// program into `installFolder`, register hosts, write the manifests, the
// Add/Remove Programs entry and the shortcuts, clean up the legacy product and
// start the application when asked. A folder holding files of the payload's
// names that the installation already there does not own is refused before
// anything changes. Files are recorded as owned before they are written and
// an earlier version's files that the payload lacks are removed, so that a
// run stopped anywhere is completed by running it again, or undone by an
// uninstall.
void RunInstallFlow(const Options& options, const std::wstring& installFolder, const std::wstring& tempFolder,
                    const ProgressCallback& progress);

// Every file an install of `payload` owns, in files-manifest order: the
// payload, the setup program, then the host manifests.
std::vector<std::string> PlannedOwnedFiles(const std::vector<PayloadEntry>& payload);

}  // namespace vidlark
