#include "shell/zip/ZipEntryName.h"

#include <windows.h>

#include <cstring>

#include "shell/common/InputRules.h"

namespace {

bool IsSeparator(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

// Applies the first rule that matches; false when none does.
bool StripOneHostileStep(CString& name) {
    if (name.GetLength() >= 2 && name[1] == L':') {
        name = name.Mid(2);
        return true;
    }
    if (!name.IsEmpty() && IsSeparator(name[0])) {
        name = name.Mid(1);
        return true;
    }
    for (const wchar_t* step : {L"\\..\\", L"\\../", L"/../", L"/..\\"}) {
        int at = name.Find(step);
        if (at >= 0) {
            name = name.Mid(at + 4);
            return true;
        }
    }
    if (name.GetLength() >= 3 && name[0] == L'.' && name[1] == L'.' && IsSeparator(name[2])) {
        name = name.Mid(3);
        return true;
    }
    return false;
}

CString GetFullPath(const CString& path) {
    wchar_t buffer[MAX_PATH * 2];
    DWORD length = ::GetFullPathNameW(path, MAX_PATH * 2, buffer, nullptr);
    if (length == 0 || length >= MAX_PATH * 2) return CString();
    return CString(buffer, static_cast<int>(length));
}

bool StartsWithNoCase(const CString& text, const CString& prefix) {
    if (text.GetLength() < prefix.GetLength()) return false;
    return ::CompareStringOrdinal(text.GetString(), prefix.GetLength(), prefix.GetString(),
                                  prefix.GetLength(), TRUE) == CSTR_EQUAL;
}

}  // namespace

CString DecodeZipEntryName(const char* bytes, size_t length) {
    if (!bytes) return CString();
    const void* nul = std::memchr(bytes, 0, length);
    if (nul) length = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    if (length == 0) return CString();
    int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(length), nullptr, 0);
    if (wideLength <= 0) return CString();
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(length), &wide[0], wideLength);
    return CString(std::move(wide));
}

CString CleanZipEntryName(const CString& name) {
    CString cleaned = name;
    while (StripOneHostileStep(cleaned)) {
    }
    cleaned.Replace(L":", L"_");
    return cleaned;
}

bool ContainsReservedDeviceName(const CString& relativePath) {
    int start = 0;
    const int length = relativePath.GetLength();
    for (int i = 0; i <= length; ++i) {
        if (i == length || IsSeparator(relativePath[i])) {
            if (i > start && IsDeviceName(relativePath.Mid(start, i - start))) return true;
            start = i + 1;
        }
    }
    return false;
}

bool IsAmbiguousNameComponent(const CString& component) {
    return component != L"." && component != L".." && EndsInDotOrBlank(component);
}

bool ContainsAmbiguousNameComponent(const CString& relativePath) {
    int start = 0;
    const int length = relativePath.GetLength();
    for (int i = 0; i <= length; ++i) {
        if (i == length || IsSeparator(relativePath[i])) {
            if (IsAmbiguousNameComponent(relativePath.Mid(start, i - start))) return true;
            start = i + 1;
        }
    }
    return false;
}

bool ResolveZipTargetPath(const CString& baseFolder, const CString& name, CString& fullPath,
                          CString& relativePath, CString& baseFullPath) {
    fullPath.Empty();
    relativePath.Empty();
    baseFullPath = GetFullPath(baseFolder);
    if (baseFullPath.IsEmpty()) return false;
    if (baseFullPath[baseFullPath.GetLength() - 1] != L'\\') baseFullPath += L'\\';
    // Decided on the name as the archive gives it: normalising would already
    // have dropped what makes such a component ambiguous.
    if (ContainsAmbiguousNameComponent(name)) return false;

    CString joined = baseFolder;
    if (!joined.IsEmpty() && !IsSeparator(joined[joined.GetLength() - 1])) joined += L'\\';
    joined += name;
    CString full = GetFullPath(joined);
    if (full.IsEmpty() || full.GetLength() >= MAX_PATH) return false;

    if (full == baseFullPath || full + L"\\" == baseFullPath) {
        fullPath = baseFullPath;
        return true;
    }
    if (!StartsWithNoCase(full, baseFullPath)) return false;
    CString relative = full.Mid(baseFullPath.GetLength());
    // A ":" below the base could only name a drive or an alternate data stream.
    if (relative.Find(L':') >= 0 || ContainsReservedDeviceName(relative)) return false;
    fullPath = full;
    relativePath = relative;
    return true;
}
