#pragma once

#include <windows.h>

#include <string>

namespace vidlark::test {

// Deletes a key below HKEY_CURRENT_USER (with its subkeys) when the test
// starts and again when it ends, so tests never see each other's values.
class RegistryKeyGuard {
public:
    explicit RegistryKeyGuard(std::wstring subkey) : subkey_(std::move(subkey)) { Delete(); }
    ~RegistryKeyGuard() { Delete(); }
    RegistryKeyGuard(const RegistryKeyGuard&) = delete;
    RegistryKeyGuard& operator=(const RegistryKeyGuard&) = delete;

private:
    void Delete() const { RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str()); RegDeleteKeyW(HKEY_CURRENT_USER, subkey_.c_str()); }
    std::wstring subkey_;
};

}  // namespace vidlark::test
