/*
 * Streams a file through a CryptoAPI hash block by block and returns hex text; a failed call
 * returns empty text, and the wrappers release what was opened.
 */
#include "updater/FileDigest.h"

#include <wincrypt.h>
#include <windows.h>

#include <vector>

#include "framework/Handles.h"

namespace {

struct CryptProviderTraits {
    using Handle = HCRYPTPROV;
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle h) { return h != 0; }
    static void Close(Handle h) { ::CryptReleaseContext(h, 0); }
};
struct CryptHashTraits {
    using Handle = HCRYPTHASH;
    static Handle Invalid() { return 0; }
    static bool IsValid(Handle h) { return h != 0; }
    static void Close(Handle h) { ::CryptDestroyHash(h); }
};

constexpr DWORD kReadSize = 64 * 1024;

}  // namespace

CString GetFileMd5(const wchar_t* path) {
    // Sharing reads only makes the open fail while another handle has write access.
    UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return CString();

    // Declared before the hash so that it is released after it: a hash must be destroyed before
    // its provider goes.
    UniqueResource<CryptProviderTraits> provider;
    if (!::CryptAcquireContextW(provider.Put(), nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        return CString();
    }
    UniqueResource<CryptHashTraits> hash;
    if (!::CryptCreateHash(provider.Get(), CALG_MD5, 0, 0, hash.Put())) return CString();

    std::vector<BYTE> buffer(kReadSize);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.Get(), buffer.data(), kReadSize, &got, nullptr)) return CString();
        // A successful read of zero bytes marks the end, so an empty file still gets a digest.
        if (got == 0) break;
        if (!::CryptHashData(hash.Get(), buffer.data(), got, 0)) return CString();
    }

    BYTE digest[16] = {};
    DWORD length = sizeof digest;
    if (!::CryptGetHashParam(hash.Get(), HP_HASHVAL, digest, &length, 0) || length != sizeof digest) {
        return CString();
    }
    CString text;
    // Padding keeps leading zeros: byte 0x0a gives "0a", not "a".
    for (BYTE b : digest) text.AppendFormat(L"%02x", b);
    return text;
}
