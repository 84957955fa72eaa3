#pragma once
// The settings file bin\Config.ini, section "main" unless another is named.
// An empty path switches the accessor off: reads give empty text or -1,
// writes do nothing. Writes leave a file alone that is not text the profile
// functions can keep (NUL bytes, bytes invalid in the code page): one write
// would rewrite it whole.
//
// The profile functions rewrite the whole file in place: while one writes,
// the file is cut, and two writers in turn each write back what they read.
// So every read and write here holds the settings lock of the file's program
// folder (SettingsLock), which every program of ours takes for the file; a
// write that cannot get it in time is not made, silently, as a profile
// write that fails. Every write of the settings file goes through here.

#include <windows.h>

#include "framework/CString.h"
#include "shell/common/FolderLock.h"

constexpr wchar_t kMainSection[] = L"main";
// The keys of section "main" that more than one part of the client reads or writes.
constexpr wchar_t kCloseTypeKey[] = L"CloseType";
constexpr wchar_t kLaunchCountKey[] = L"num";
constexpr wchar_t kRunKeyNameKey[] = L"key";
constexpr wchar_t kUserNameKey[] = L"username";
constexpr wchar_t kChannelKey[] = L"filename";
constexpr wchar_t kUidKey[] = L"uid";
constexpr wchar_t kUpdateKeyKey[] = L"updatekey";

// How long a read or a write of the settings file waits for its lock. A
// write holds it for milliseconds; the updater holds it while it ends a
// program of ours by force, until that program is gone.
constexpr DWORD kSettingsLockWaitMs = 5000;

// The settings lock of the program folder that holds the settings file at
// iniPath, taken for the object's life (waiting up to waitMs). A scope that
// reads a key to decide what to write, or reads keys that belong together,
// holds it across them; the reads and writes inside take it again on the
// same thread at once.
class SettingsLock {
public:
    explicit SettingsLock(const CString& iniPath, DWORD waitMs = kSettingsLockWaitMs);
    bool IsHeld() const { return m_lock.IsHeld(); }

private:
    FolderLock m_lock;
};

class CIniFile {
public:
    CIniFile() = default;
    explicit CIniFile(const CString& path, const wchar_t* section = kMainSection)
        : m_strPath(path), m_strSection(section) {}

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
    CString m_strSection = kMainSection;
};
