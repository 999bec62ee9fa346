#include "prereq/installer_hold.h"

#include "base/errors.h"

namespace vidlark {

UniqueFileHandle HoldFileAgainstChanges(const std::wstring& filePath)
{
    // Also fails while another process still has the file open for writing,
    // so whatever is held is what is verified next and what runs after.
    UniqueFileHandle file(CreateFileW(filePath.c_str(), GENERIC_READ, FILE_SHARE_READ,
                                      /* lpSecurityAttributes */ nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                      /* hTemplateFile */ nullptr));
    if (!file) {
        ThrowLastError(L"Could not open the downloaded prerequisite");
    }
    return file;
}

}  // namespace vidlark
