/*
 * Appends time-stamped lines to a log file in code page 936, opening and closing the file for each
 * line. The path and the enabled flag sit in the shared g_log: InitLogPath derives the path from
 * the running program's location, then StartLog empties a log that has grown too large, turns
 * writing on and writes the opening lines. WriteLog silently drops text until both are set, so the
 * path has to come first. ReportToLog sends guard and seam reports through the same WriteLog.
 */
#include "shell/common/Log.h"

#include <windows.h>
#include <oleauto.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "framework/ComValues.h"
#include "framework/Guard.h"
#include "framework/Handles.h"
#include "framework/Seam.h"
#include "shell/common/ProgramFolder.h"

LogState g_log;

namespace {

// Simplified Chinese: the log's bytes are in this code page whatever the
// user's own settings are.
constexpr UINT kLogCodePage = 936;
constexpr LONGLONG kLogSizeLimit = 0x100000;  // 1 MiB

// The current local time in the user's regional format.
CString CurrentDateTimeText() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    DATE date = 0;
    ComBstr text;
    if (!::SystemTimeToVariantTime(&now, &date) ||
        FAILED(::VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, text.Put())) || !text.Get()) {
        return CString(L"Invalid DateTime");
    }
    return CString(text.Get());
}

CString FromAnsi(const char* text) {
    if (!text || !*text) return CString();
    int length = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The length counts the terminating zero because the input length is -1, so 1 means no text at
    // all.
    if (length <= 1) return CString();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (!::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length)) return CString();
    return CString(wide.c_str());
}

// Converts with an explicit length, so the result carries no terminating zero into the file. Empty
// text or a failed conversion gives no bytes.
std::string ToLogBytes(const CString& text) {
    if (text.IsEmpty()) return std::string();
    int length = ::WideCharToMultiByte(kLogCodePage, 0, text, text.GetLength(), nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(kLogCodePage, 0, text, text.GetLength(), &bytes[0], length, nullptr, nullptr);
    return bytes;
}

// Append access without general write access makes the system put each write at the current end of
// the file, even when another handle has made it longer.
UniqueHandle OpenLogForAppend() {
    return UniqueHandle(::CreateFileW(g_log.path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

void InitLogPath() {
    wchar_t exePath[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, exePath, MAX_PATH);
    wchar_t drive[MAX_PATH] = {}, folder[MAX_PATH] = {}, name[MAX_PATH] = {}, ext[MAX_PATH] = {};
    if (_wsplitpath_s(exePath, drive, MAX_PATH, folder, MAX_PATH, name, MAX_PATH, ext, MAX_PATH) != 0) return;
    g_log.path = BinFilePath(CString(drive) + folder, kLogFileName);
}

// CREATE_ALWAYS cuts an existing file to zero bytes; the handle closes on return.
void ClearLog() {
    if (g_log.path.IsEmpty()) return;
    UniqueHandle file(::CreateFileW(g_log.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void StartLog() {
    // The runtime's multibyte conversions in the client follow Simplified Chinese.
    _wsetlocale(LC_CTYPE, L"chs");
    if (!g_log.path.IsEmpty()) {
        LARGE_INTEGER size = {};
        bool tooLarge = false;
        {
            // OPEN_ALWAYS creates a missing log, which then has size 0 and is kept. The inner
            // block closes this handle before ClearLog reopens the file.
            UniqueHandle file(::CreateFileW(g_log.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
            tooLarge = file && ::GetFileSizeEx(file.Get(), &size) && size.QuadPart >= kLogSizeLimit;
        }
        if (tooLarge) ClearLog();
    }
    // Must precede the two calls below, which write nothing while the flag is 0.
    g_log.enabled = 1;
    WriteLog(L"**************************************************");
    WriteLogBanner(g_log.name);
}

void WriteLog(const wchar_t* text) {
    if (!g_log.enabled || g_log.path.IsEmpty()) return;
    GuardedCall("WriteLog", [&] {
        UniqueHandle file = OpenLogForAppend();
        if (!file) return;
        CString line;
        // The text goes in as an argument, not as the format, so a percent sign in it is written
        // as it stands.
        line.Format(L"%s  %s  ", static_cast<const wchar_t*>(CurrentDateTimeText()), text ? text : L"");
        std::string bytes = ToLogBytes(line);
        bytes += "\r\n";
        DWORD written = 0;
        ::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    });
}

void WriteLogBanner(const wchar_t* name) {
    if (!g_log.enabled) return;
    CString banner;
    banner.Format(L"%s Log Trace", name ? name : L"");
    WriteLog(banner);
}

void LogSwallowedException(const char* where, const char* what) {
    CString line(L"exception in ");
    line += FromAnsi(where);
    line += L": ";
    line += FromAnsi(what);
    WriteLog(line);
}

void LogSeamNotGiven(const char* name) {
    CString line(L"seam not given: ");
    line += FromAnsi(name);
    WriteLog(line);
}

void ReportToLog() {
    SetGuardReporter(&LogSwallowedException);
    SetSeamReporter(&LogSeamNotGiven);
}
