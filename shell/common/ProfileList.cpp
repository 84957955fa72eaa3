#include "shell/common/ProfileList.h"

#include <windows.h>

#include <vector>

CString ReadListValue(const CString& listFile, const wchar_t* section, const wchar_t* key) {
    if (listFile.IsEmpty()) return CString();
    // One character more than a value may have, and the end: a longer value
    // fills the buffer and is known to be cut.
    const DWORD size = kListValueMaxLength + 2;
    std::vector<wchar_t> buffer(size, L'\0');
    const DWORD length = ::GetPrivateProfileStringW(section, key, L"", buffer.data(), size, listFile);
    if (length > static_cast<DWORD>(kListValueMaxLength)) return CString();
    return CString(buffer.data()).Trim();
}
