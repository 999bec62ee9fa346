#include "payload/payload_archive.h"
#include "bootstrap/errors.h"
namespace vidlark {
std::vector<std::string> ExtractPayloadArchive(std::span<const std::byte>, const std::wstring&) { throw BootstrapException(L"TODO"); }
std::vector<std::string> ExtractPayload(const std::wstring&) { throw BootstrapException(L"TODO"); }
}
