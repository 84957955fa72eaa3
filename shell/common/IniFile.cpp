#include "shell/common/IniFile.h"

#include <windows.h>

namespace {
const wchar_t kSection[] = L"main";
constexpr int kValueBufferLength = 260;
}  // namespace

CString CIniFile::ReadString(const wchar_t* key, const wchar_t* defaultValue) const {
    if (m_strPath.IsEmpty()) return CString();
    wchar_t buffer[kValueBufferLength] = {};
    ::GetPrivateProfileStringW(kSection, key, defaultValue ? defaultValue : L"", buffer, kValueBufferLength,
                               m_strPath);
    return CString(buffer);
}

int CIniFile::ReadInt(const wchar_t* key, int defaultValue) const {
    if (m_strPath.IsEmpty()) return -1;
    return static_cast<int>(::GetPrivateProfileIntW(kSection, key, defaultValue, m_strPath));
}

void CIniFile::WriteString(const wchar_t* key, const wchar_t* value) const {
    if (m_strPath.IsEmpty()) return;
    ::WritePrivateProfileStringW(kSection, key, value, m_strPath);
}

void CIniFile::WriteInt(const wchar_t* key, int value) const {
    if (m_strPath.IsEmpty()) return;
    CString text;
    text.Format(L"%d", value);
    WriteString(key, text);
}
