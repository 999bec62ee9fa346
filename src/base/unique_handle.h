#pragma once

#include <windows.h>
#include <bcrypt.h>
#include <objbase.h>
#include <winhttp.h>

#include <utility>

namespace vidlark {

// Which value a kind of handle uses for "no handle". Most APIs give null;
// CreateFileW and FindFirstFileW fail with INVALID_HANDLE_VALUE, and an owner
// that tested those for null would close an invalid handle.
enum class NoHandle { Null, InvalidHandleValue };

// Move-only owner of one Windows handle of type `T`, closed by `Close`.
template <typename T, auto Close, NoHandle Empty = NoHandle::Null>
class UniqueHandle {
public:
    using Type = T;

    static Type Invalid()
    {
        if constexpr (Empty == NoHandle::InvalidHandleValue) {
            return INVALID_HANDLE_VALUE;
        } else {
            return nullptr;
        }
    }

    UniqueHandle() = default;
    explicit UniqueHandle(Type value) : value_(value) {}
    UniqueHandle(UniqueHandle&& other) noexcept : value_(std::exchange(other.value_, Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.value_, Invalid()));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Type Get() const { return value_; }
    bool Valid() const { return value_ != Invalid(); }
    explicit operator bool() const { return Valid(); }
    // Hands the handle over to the caller, who then closes it.
    Type Release() { return std::exchange(value_, Invalid()); }
    Type* Put()
    {
        Reset();
        return &value_;
    }
    void Reset(Type value = Invalid())
    {
        if (Valid()) {
            Close(value_);
        }
        value_ = value;
    }

private:
    Type value_ = Invalid();
};

// Closers whose signature does not fit an owner as it stands.
inline void CloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm)
{
    BCryptCloseAlgorithmProvider(algorithm, /* dwFlags */ 0);
}
template <typename Interface>
void ReleaseInterface(Interface* pointer)
{
    pointer->Release();
}

// Processes, threads, events and mutexes: null when absent.
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;
using UniqueFileHandle = UniqueHandle<HANDLE, CloseHandle, NoHandle::InvalidHandleValue>;
using UniqueFindHandle = UniqueHandle<HANDLE, FindClose, NoHandle::InvalidHandleValue>;
using UniqueRegistryKey = UniqueHandle<HKEY, RegCloseKey>;
// WinHTTP's own closer: CloseHandle and the WinINet one do not free these.
using UniqueHttpHandle = UniqueHandle<HINTERNET, WinHttpCloseHandle>;
using UniqueHashAlgorithm = UniqueHandle<BCRYPT_ALG_HANDLE, CloseAlgorithmProvider>;
using UniqueHash = UniqueHandle<BCRYPT_HASH_HANDLE, BCryptDestroyHash>;
using UniqueFont = UniqueHandle<HFONT, DeleteObject>;
using UniqueBrush = UniqueHandle<HBRUSH, DeleteObject>;
using UniquePen = UniqueHandle<HPEN, DeleteObject>;
// Memory the system hands over: FormatMessageW's text and CommandLineToArgvW's
// vector go back with LocalFree, a shell item list with CoTaskMemFree.
template <typename Pointer>
using UniqueLocalMemory = UniqueHandle<Pointer, LocalFree>;
using UniqueArgumentVector = UniqueLocalMemory<wchar_t**>;
template <typename Pointer>
using UniqueCoTaskMemory = UniqueHandle<Pointer, CoTaskMemFree>;
// A COM interface pointer, released once.
template <typename Interface>
using UniqueComPointer = UniqueHandle<Interface*, ReleaseInterface<Interface>>;

// Runs a one-off clean-up (COM apartment, temporary folder) on every way out.
template <typename Function>
class ScopeExit {
public:
    explicit ScopeExit(Function function) : function_(std::move(function)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit()
    {
        if (active_) {
            function_();
        }
    }
    void Dismiss() { active_ = false; }

private:
    Function function_;
    bool active_ = true;
};

}  // namespace vidlark
