#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vidlark::test {

// Keeps the values of one registry key (any root, one view) as the test found
// them and puts them back when the test ends: for registrations outside the
// tests' own keys, such as the machine-wide runtime records. Subkeys are not
// kept; the keys it is used on have none.
class RegistrySnapshot {
public:
    RegistrySnapshot(HKEY root, std::wstring subkey, REGSAM view = 0) : root_(root), subkey_(std::move(subkey)), view_(view)
    {
        HKEY key = nullptr;
        existed_ = RegOpenKeyExW(root_, subkey_.c_str(), 0, KEY_READ | view_, &key) == ERROR_SUCCESS;
        if (!existed_) {
            return;
        }
        for (DWORD index = 0;; ++index) {
            wchar_t name[16384] = {};
            DWORD nameLength = 16384;
            Value value;
            DWORD size = 0;
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS) {
                break;
            }
            value.name = name;
            value.data.resize(size);
            nameLength = 16384;
            RegEnumValueW(key, index, name, &nameLength, nullptr, &value.type, value.data.data(), &size);
            values_.push_back(std::move(value));
        }
        RegCloseKey(key);
    }
    ~RegistrySnapshot() { Restore(); }
    RegistrySnapshot(const RegistrySnapshot&) = delete;
    RegistrySnapshot& operator=(const RegistrySnapshot&) = delete;

    // Removes the key so that the test starts from nothing.
    void Clear() const { RegDeleteKeyExW(root_, subkey_.c_str(), view_, 0); }

    void Restore() const
    {
        Clear();
        if (!existed_) {
            return;
        }
        HKEY key = nullptr;
        if (RegCreateKeyExW(root_, subkey_.c_str(), 0, nullptr, 0, KEY_WRITE | view_, nullptr, &key, nullptr) !=
            ERROR_SUCCESS) {
            return;
        }
        for (const Value& value : values_) {
            RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(), DWORD(value.data.size()));
        }
        RegCloseKey(key);
    }

private:
    struct Value {
        std::wstring name;
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    HKEY root_;
    std::wstring subkey_;
    REGSAM view_;
    bool existed_ = false;
    std::vector<Value> values_;
};

}  // namespace vidlark::test
