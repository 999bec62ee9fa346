/*
 * Gives UniqueHandle what it needs to own CNG handles: the type, the empty value and the closing
 * call.
 */
#pragma once

#include "base/unique_handle.h"

#include <windows.h>
#include <bcrypt.h>

namespace vidlark {

struct HashAlgorithmTraits {
    using Type = BCRYPT_ALG_HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type value) { BCryptCloseAlgorithmProvider(value, 0); }
};

// Both handle types are void pointers, so the compiler would not notice traits swapped.
struct HashTraits {
    using Type = BCRYPT_HASH_HANDLE;
    static Type Invalid() { return nullptr; }
    static void Close(Type value) { BCryptDestroyHash(value); }
};

using UniqueHashAlgorithm = UniqueHandle<HashAlgorithmTraits>;
using UniqueHash = UniqueHandle<HashTraits>;

}  // namespace vidlark
