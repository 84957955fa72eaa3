#include "shell/settings/AutoStart.h"

#include <cwchar>
#include <vector>

#include "framework/Handles.h"

const wchar_t kRunKeyPath[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

namespace {

const HKEY kSearchOrder[] = {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

struct RunValue {
    CString name;
    CString data;
};

// Every text value under the Run key of one hive. Values of any length are
// read whole: one long value of another program must not hide ours.
std::vector<RunValue> ReadRunValues(HKEY root, const wchar_t* runKeyPath = kRunKeyPath) {
    std::vector<RunValue> values;
    UniqueRegKey key;
    if (::RegOpenKeyExW(root, runKeyPath, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) return values;
    DWORD count = 0, maxNameLength = 0, maxDataBytes = 0;
    if (::RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                           &maxNameLength, &maxDataBytes, nullptr, nullptr) != ERROR_SUCCESS) {
        return values;
    }
    std::vector<wchar_t> name(maxNameLength + 1);
    // Room for a terminating NUL that the stored data may lack.
    std::vector<BYTE> data(maxDataBytes + 2 * sizeof(wchar_t));
    for (DWORD index = 0; index < count; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>(data.size() - 2 * sizeof(wchar_t));
        DWORD type = 0;
        LONG status = ::RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                                      &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        // A value that changed under us is skipped, not a reason to stop.
        if (status != ERROR_SUCCESS) continue;
        if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
        data[dataBytes] = 0;
        data[dataBytes + 1] = 0;
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        values.push_back({CString(name.data(), static_cast<int>(nameLength)),
                          CString(text, static_cast<int>(wcsnlen(text, dataBytes / sizeof(wchar_t))))});
    }
    return values;
}

bool StartsProgram(const RunValue& value, const CString& exePath) {
    return RunValueStartsProgram(value.data, exePath);
}

}  // namespace

bool RunValueStartsProgram(const CString& data, const CString& exePath) {
    const int pathLength = exePath.GetLength();
    if (pathLength == 0) return false;
    for (int at = 0; at + pathLength <= data.GetLength(); ++at) {
        if (::CompareStringOrdinal(data.GetString() + at, pathLength, exePath.GetString(), pathLength,
                                   TRUE) == CSTR_EQUAL) {
            return true;
        }
    }
    return false;
}

CString MakeRunValueData(const CString& exePath) {
    return L"\"" + exePath + L"\" Auto";
}

bool WriteRunValue(const CString& valueName, const CString& exePath) {
    if (exePath.IsEmpty()) return false;
    UniqueRegKey key;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, kRunKeyPath, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          nullptr, key.Put(), nullptr) != ERROR_SUCCESS) {
        return false;
    }
    // A value of our name may be left from a program folder that moved: it
    // counts only when it starts this program.
    for (const RunValue& value : ReadRunValues(HKEY_CURRENT_USER)) {
        if (value.name.CompareNoCase(valueName) == 0 && StartsProgram(value, exePath)) return true;
    }
    CString data = MakeRunValueData(exePath);
    DWORD bytes = static_cast<DWORD>((data.GetLength() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key.Get(), valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.GetString()),
                            bytes) == ERROR_SUCCESS;
}

CString DescribeRunValuesLeft(const RunValueRemoval& removal) {
    if (removal.AllRemoved()) return CString();
    // Two lines: the message box's text is narrow.
    for (const RunValueLeft& left : removal.left) {
        // A machine-wide value of an earlier version and a standard user.
        if (left.error == ERROR_ACCESS_DENIED) {
            return L"\u65e0\u6cd5\u53d6\u6d88\u5f00\u673a\u542f\u52a8\uff1a\n"
                   L"\u9700\u8981\u7ba1\u7406\u5458\u6743\u9650";  // "无法取消开机启动：需要管理员权限"
        }
    }
    return L"\u65e0\u6cd5\u53d6\u6d88\u5f00\u673a\u542f\u52a8\uff1a\n"
           L"\u542f\u52a8\u9879\u65e0\u6cd5\u5220\u9664";  // "无法取消开机启动：启动项无法删除"
}

RunValueRemoval RemoveRunValues(const CString& exePath, const wchar_t* runKeyPath) {
    RunValueRemoval removal;
    for (HKEY root : kSearchOrder) {
        std::vector<RunValue> matching;
        for (RunValue& value : ReadRunValues(root, runKeyPath)) {
            if (StartsProgram(value, exePath)) matching.push_back(std::move(value));
        }
        if (matching.empty()) continue;
        UniqueRegKey key;
        LONG opened = ::RegOpenKeyExW(root, runKeyPath, 0, KEY_SET_VALUE, key.Put());
        for (const RunValue& value : matching) {
            LONG deleted = opened == ERROR_SUCCESS ? ::RegDeleteValueW(key.Get(), value.name) : opened;
            // Gone already (another process removed it meanwhile) is what we wanted.
            if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
                removal.left.push_back({root, value.name, deleted});
        }
    }
    return removal;
}

bool FindRunValue(const CString& exePath, CString& valueName) {
    for (HKEY root : kSearchOrder) {
        for (const RunValue& value : ReadRunValues(root)) {
            if (StartsProgram(value, exePath)) {
                valueName = value.name;
                return true;
            }
        }
    }
    return false;
}
