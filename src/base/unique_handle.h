#pragma once

#include <windows.h>

#include <utility>

namespace vidlark {

// Move-only owner of one Windows handle; Traits names the type, the
// "no handle" value and the close function.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() = default;
    explicit UniqueHandle(Type value) : value_(value) {}
    UniqueHandle(UniqueHandle&& other) noexcept : value_(std::exchange(other.value_, Traits::Invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        if (this != &other) {
            Reset(std::exchange(other.value_, Traits::Invalid()));
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { Reset(); }

    Type Get() const { return value_; }
    bool Valid() const { return value_ != Traits::Invalid(); }
    explicit operator bool() const { return Valid(); }
    // Hands the handle over to the caller, who then closes it.
    Type Release() { return std::exchange(value_, Traits::Invalid()); }
    Type* Put()
    {
        Reset();
        return &value_;
    }
    void Reset(Type value = Traits::Invalid())
    {
        if (Valid()) {
            Traits::Close(value_);
        }
        value_ = value;
    }

private:
    Type value_ = Traits::Invalid();
};

struct KernelHandleTraits {  // processes, threads, events: null when absent
    using Type = HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type value) { CloseHandle(value); }
};

struct FileHandleTraits {  // CreateFileW: INVALID_HANDLE_VALUE when absent
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type value) { CloseHandle(value); }
};

struct FindHandleTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Close(Type value) { FindClose(value); }
};

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type Invalid() { return nullptr; }
    static void Close(Type value) { RegCloseKey(value); }
};

template <typename T>
struct LocalMemoryTraits {
    using Type = T;
    static Type Invalid() { return nullptr; }
    static void Close(Type value) { LocalFree(value); }
};

// A COM interface pointer, released once.
template <typename Interface>
struct ComInterfaceTraits {
    using Type = Interface*;
    static Type Invalid() { return nullptr; }
    static void Close(Type value) { value->Release(); }
};

using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueFileHandle = UniqueHandle<FileHandleTraits>;
using UniqueFindHandle = UniqueHandle<FindHandleTraits>;
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;
using UniqueArgumentVector = UniqueHandle<LocalMemoryTraits<wchar_t**>>;
template <typename Interface>
using UniqueComPointer = UniqueHandle<ComInterfaceTraits<Interface>>;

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
