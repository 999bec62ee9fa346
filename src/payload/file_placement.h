#pragma once

#include <string>

namespace vidlark {

// Puts a staged file at `target`, replacing what is there. Within one volume
// the file is moved, so its bytes are not written again, and its access is
// then reset to what the target's folder passes on, as a copy would get it;
// otherwise, or when the move fails, it is copied and the source stays.
// Throws std::filesystem::filesystem_error.
void PlaceStagedFile(const std::wstring& source, const std::wstring& target);

// CopyFileW, replacing the target; throws std::filesystem::filesystem_error.
void CopyFileReplacing(const std::wstring& source, const std::wstring& target);

}  // namespace vidlark
