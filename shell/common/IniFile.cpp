#include "shell/common/IniFile.h"

#include <windows.h>

#include <string>

#include "shell/common/FileUtils.h"

namespace {
constexpr int kValueBufferLength = 260;

bool DecodesWithoutLoss(const std::string& bytes, UINT codePage) {
    if (bytes.empty()) return true;
    const int length = static_cast<int>(bytes.size());
    int wideLength = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wideLength <= 0) return false;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), length, &wide[0], wideLength);
    int backLength =
        ::WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string back(static_cast<size_t>(backLength), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), wideLength, &back[0], backLength, nullptr, nullptr);
    return back == bytes;
}

// The profile functions may rewrite the whole file from what they parsed, in
// their own encoding. A file that is not text in that encoding (a damaged or
// foreign file) would lose bytes to a single write, so it is left alone.
bool ProfileWriteKeepsFile(const CString& path) {
    std::string bytes;
    if (!ReadWholeFileShared(path, bytes)) return true;  // missing: made new; held elsewhere: the write fails by itself
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        return bytes.size() % 2 == 0;  // UTF-16LE text
    }
    if (bytes.find('\0') != std::string::npos) return false;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return DecodesWithoutLoss(bytes, CP_UTF8);
    return DecodesWithoutLoss(bytes, CP_ACP);
}
// The profile functions may keep the file as they last parsed it and trust
// that copy while the file's write time is unchanged (Wine does). Another
// process's write within the same tick of the file-time clock leaves the
// time as it was, and a write from the old copy would put back what that
// write replaced and drop what it added. Under the lock, the copy is
// flushed first, so what follows reads the file as it is.
void ForgetParsedCopy(const CString& path) {
    ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, path);
}

const wchar_t kSettingsLockKind[] = L"VelSettings";

}  // namespace

SettingsLock::SettingsLock(const CString& iniPath, DWORD waitMs) : m_lock(kSettingsLockKind, iniPath) {
    m_lock.Acquire(waitMs);
}

CString CIniFile::ReadString(const wchar_t* key, const wchar_t* defaultValue) const {
    if (m_strPath.IsEmpty()) return CString();
    // Read without it when it cannot be had: the file is as likely whole as
    // it was before there was a lock, and a start must not stop here.
    SettingsLock lock(m_strPath);
    ForgetParsedCopy(m_strPath);
    wchar_t buffer[kValueBufferLength] = {};
    ::GetPrivateProfileStringW(m_strSection, key, defaultValue ? defaultValue : L"", buffer,
                               kValueBufferLength, m_strPath);
    return CString(buffer);
}

int CIniFile::ReadInt(const wchar_t* key, int defaultValue) const {
    if (m_strPath.IsEmpty()) return -1;
    SettingsLock lock(m_strPath);
    ForgetParsedCopy(m_strPath);
    return static_cast<int>(::GetPrivateProfileIntW(m_strSection, key, defaultValue, m_strPath));
}

void CIniFile::WriteString(const wchar_t* key, const wchar_t* value) const {
    if (m_strPath.IsEmpty()) return;
    // Not written: the caller's value stays in force for this run.
    SettingsLock lock(m_strPath);
    if (!lock.IsHeld()) return;
    ForgetParsedCopy(m_strPath);
    if (!ProfileWriteKeepsFile(m_strPath)) return;
    ::WritePrivateProfileStringW(m_strSection, key, value, m_strPath);
}

CString CIniFile::StoredForm(const CString& value) {
    CString stored(value);
    stored.Trim();
    const int length = stored.GetLength();
    if (length >= 2 && (stored[0] == L'"' || stored[0] == L'\'') && stored[length - 1] == stored[0]) {
        stored = stored.Mid(1, length - 2);
    }
    return stored.Left(kValueBufferLength - 1);
}

void CIniFile::WriteInt(const wchar_t* key, int value) const {
    if (m_strPath.IsEmpty()) return;
    CString text;
    text.Format(L"%d", value);
    WriteString(key, text);
}
