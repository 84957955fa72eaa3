#pragma once
// Section "main" of the client's settings file bin\Config.ini. An empty path
// switches the accessor off: reads give empty text or -1, writes do nothing.
// Writes leave a file alone that is not text the profile functions can keep
// (NUL bytes, bytes invalid in the code page): one write would rewrite it whole.

#include "framework/CString.h"

constexpr wchar_t kMainSection[] = L"main";
// The keys of section "main" that more than one part of the client reads or writes.
constexpr wchar_t kCloseTypeKey[] = L"CloseType";
constexpr wchar_t kLaunchCountKey[] = L"num";
constexpr wchar_t kRunKeyNameKey[] = L"key";
constexpr wchar_t kUserNameKey[] = L"username";
constexpr wchar_t kChannelKey[] = L"filename";
constexpr wchar_t kUidKey[] = L"uid";
constexpr wchar_t kUpdateKeyKey[] = L"updatekey";

class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(const CString& path) : m_strPath(path) {}

    void SetPath(const CString& path) { m_strPath = path; }
    const CString& GetPath() const { return m_strPath; }

    // At most 259 characters come back.
    CString ReadString(const wchar_t* key, const wchar_t* defaultValue) const;
    // -1 with an empty path, whatever the default.
    int ReadInt(const wchar_t* key, int defaultValue) const;
    void WriteString(const wchar_t* key, const wchar_t* value) const;
    void WriteInt(const wchar_t* key, int value) const;

    // What ReadString gives back once WriteString stored value: the profile
    // functions drop the blanks around a value, then one pair of the same
    // quotes (' or ") around what is left, and ReadString keeps 259
    // characters. A value read back is compared with this, not with the
    // value that was written.
    static CString StoredForm(const CString& value);

private:
    CString m_strPath;
};
