/*
 * Keeps the machine's MAC and a text made from its board and disk serials in a small two-line file
 * of scrambled digits. SetUserBaseInfo writes it when RepaireUserBaseInfo does not accept the
 * present one, and GetUserBaseInfo reads it back, giving the MAC and the MD5 of the identity text
 * as the token. Both reading paths pass through ReadBaseInfo and SplitBaseInfoBytes, so only
 * digits reach the unscrambling. The three outer functions catch exceptions and log them, so
 * callers see just a result or unchanged outputs.
 */
#include "portal/session/UserBaseInfo.h"

#include <windows.h>

#include <exception>

#include "framework/Handles.h"
#include "shell/common/FileUtils.h"
#include "shell/common/Log.h"
#include "shell/common/Md5.h"
#include "shell/common/Scrambler.h"

namespace {

// The log lines of the file's three operations when one fails.
const wchar_t kSetErrorLog[] = L"SetUserBaseInfo_error";
const wchar_t kRepairErrorLog[] = L"RepaireUserBaseInfo_error";
const wchar_t kGetErrorLog[] = L"GetUserBaseInfo_error";

// The scrambled lines are ASCII digits; anything else never got this far.
CString FromDigits(const std::string& digits) {
    CString text;
    // Going through unsigned char keeps a byte of 0x80 or more from being sign-extended.
    for (char c : digits) text += static_cast<wchar_t>(static_cast<unsigned char>(c));
    return text;
}

// The system's text for the last error, as a file error would report it,
// at most 255 characters. Never holds the file's content.
void LogSystemError(DWORD error, const wchar_t* fallback) {
    wchar_t message[256] = {};
    // Inserts are ignored because no arguments are passed for them. On failure the length is 0 and
    // the fallback gets logged.
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                    error, 0, message, ARRAYSIZE(message) - 1, nullptr);
    CString text(message, static_cast<int>(length));
    // System messages usually end in a line break, which would otherwise go into the log.
    text.Trim();
    WriteLog(text.IsEmpty() ? fallback : text.GetString());
}

enum class ReadOutcome { Ok, OpenFailed, Damaged };

ReadOutcome ReadBaseInfo(const CString& path, BaseInfoLines& lines) {
    UniqueHandle file(::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return ReadOutcome::OpenFailed;
    // One byte more than a good file may hold tells a too-large one.
    std::string bytes(kBaseInfoMaxBytes + 1, '\0');
    DWORD total = 0;
    // ReadFile may deliver less than asked, so reading goes on until it returns 0 bytes or the
    // buffer is full. A full buffer holds kBaseInfoMaxBytes + 1 bytes, which SplitBaseInfoBytes
    // refuses.
    for (DWORD got = 0; total < bytes.size(); total += got) {
        if (!::ReadFile(file.Get(), &bytes[total], static_cast<DWORD>(bytes.size() - total), &got, nullptr)) {
            return ReadOutcome::Damaged;
        }
        if (got == 0) break;
    }
    bytes.resize(total);
    return SplitBaseInfoBytes(bytes, lines) ? ReadOutcome::Ok : ReadOutcome::Damaged;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

// The new file is complete and on disk before it takes the old one's place.
bool ReplaceFileWith(const CString& path, const std::string& bytes) {
    // The temporary file lies beside the target, so the move stays on one volume and is a rename,
    // not a copy.
    CString temporary = path + L".new";
    {
        // The enclosing block closes this handle before the move: with share mode 0, the file
        // could not be renamed while it is open.
        UniqueHandle file(::CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            LogSystemError(::GetLastError(), kSetErrorLog);
            return false;
        }
        if (!WriteAll(file.Get(), bytes) || !::FlushFileBuffers(file.Get())) {
            // The error code is saved first because closing and deleting can overwrite it. The
            // handle is closed before the delete, which the share mode would otherwise block.
            DWORD error = ::GetLastError();
            file.Reset();
            ::DeleteFileW(temporary);
            LogSystemError(error, kSetErrorLog);
            return false;
        }
    }
    // If the move fails, the old file is still in place and only the temporary one is removed.
    if (!::MoveFileExW(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD error = ::GetLastError();
        ::DeleteFileW(temporary);
        LogSystemError(error, kSetErrorLog);
        return false;
    }
    return true;
}

}  // namespace

bool SplitBaseInfoBytes(const std::string& bytes, BaseInfoLines& lines) {
    // Cleared first, so a refused text leaves both lines empty and not with an earlier caller's
    // values.
    lines = BaseInfoLines();
    if (bytes.size() > kBaseInfoMaxBytes) return false;
    size_t separator = bytes.find("\r\n");
    // "12\r\n34" splits into "12" and "34". Without a line break npos makes the whole text the
    // first line and leaves the second empty, which is accepted.
    std::string first = bytes.substr(0, separator);
    std::string second = separator == std::string::npos ? std::string() : bytes.substr(separator + 2);
    for (const std::string* line : {&first, &second}) {
        for (char c : *line) {
            // A further line break after the second line is refused here too, since its characters
            // are not digits.
            if (c < '0' || c > '9') return false;
        }
    }
    lines.mac = first;
    lines.identity = second;
    return true;
}

std::string BaseInfoFileBytes(const CString& mac, const CString& identity) {
    CString macLine = ScrambleText(mac);
    // A blank at either end would fail the digit check when the file is read back.
    macLine.Trim();
    return WideToNarrowDefault(macLine) + "\r\n" + WideToNarrowDefault(ScrambleText(identity));
}

// The serials are taken by value so that trimming leaves the caller's texts alone. With board "B1
// " and disk " D2", one real serial is enough to give "B1D2"; with neither real the result is
// "B1".
CString BaseInfoIdentityText(BOOL boardReal, CString board, BOOL diskReal, CString disk) {
    board.Trim();
    disk.Trim();
    return boardReal || diskReal ? board + disk : board;
}

// Also creates the folder when it is absent, even for a caller that only reads. A failed creation
// is not reported here; it shows when the file is opened. An empty folder gives an empty path,
// which callers must test for.
CString GetUserBaseInfoPath(const CString& appDataFolder) {
    if (appDataFolder.IsEmpty()) return CString();
    CString folder = appDataFolder;
    if (folder[folder.GetLength() - 1] != L'\\') folder += L'\\';
    folder += L"tarnbox\\";
    if (!FileExists(folder)) ::CreateDirectoryW(folder, nullptr);
    return folder + L"data.dat";
}

// Only inspects and changes nothing: 0 means the file can stay, 1 that it must be written anew. A
// file that cannot be opened, a damaged one and an exception all give 1.
int RepaireUserBaseInfo(const CString& path) {
    try {
        BaseInfoLines lines;
        switch (ReadBaseInfo(path, lines)) {
            case ReadOutcome::OpenFailed:
                WriteLog(L"RepaireUserBaseInfo_OpenFileError");
                return 1;
            case ReadOutcome::Damaged:
                WriteLog(kRepairErrorLog);
                return 1;
            case ReadOutcome::Ok:
                break;
        }
        CString identity = UnscrambleText(FromDigits(lines.identity));
        // Digits alone do not prove the content good, so the unscrambled identity is also checked
        // for the damage marker and against a known digest.
        if (identity.Find(kBaseInfoDamageMarker) >= 0) return 1;
        return CMd5A().GetMD5(identity) == kBaseInfoDamagedDigest ? 1 : 0;
    } catch (...) {
        WriteLog(kRepairErrorLog);
        return 1;
    }
}

bool SetUserBaseInfo(const CString& appDataFolder, const MachineIdentity& identity) {
    try {
        CString path = GetUserBaseInfoPath(appDataFolder);
        if (path.IsEmpty()) return false;
        // A good file is kept even if the machine's MAC is now different. The recorded MAC
        // therefore stays the earlier one, and MacChanged can notice the difference.
        if (FileExists(path) && RepaireUserBaseInfo(path) == 0) return true;
        CString mac = identity.macAddress();
        CString board;
        CString disk;
        BOOL boardReal = identity.boardSerial(board);
        BOOL diskReal = identity.diskSerial(disk);
        CString text = BaseInfoIdentityText(boardReal, board, diskReal, disk);
        return ReplaceFileWith(path, BaseInfoFileBytes(mac, text));
    } catch (...) {
        WriteLog(kSetErrorLog);
        return false;
    }
}

// On a failure before the assignments both outputs keep what the caller put in them, so they
// should be initialised first.
void GetUserBaseInfo(const CString& appDataFolder, CString& mac, CString& token) {
    try {
        CString path = GetUserBaseInfoPath(appDataFolder);
        if (path.IsEmpty() || !FileExists(path)) return;
        BaseInfoLines lines;
        switch (ReadBaseInfo(path, lines)) {
            case ReadOutcome::OpenFailed:
                WriteLog(L"GetUserBaseInfo_OpenFileError");
                return;
            case ReadOutcome::Damaged:
                WriteLog(kGetErrorLog);
                return;
            case ReadOutcome::Ok:
                break;
        }
        CString storedMac = UnscrambleText(FromDigits(lines.mac));
        CString identity = UnscrambleText(FromDigits(lines.identity));
        // Assigned only after both lines are unscrambled, so an exception there leaves the outputs
        // untouched.
        mac = storedMac;
        token = CMd5A().GetMD5(identity);
    } catch (...) {
        WriteLog(kGetErrorLog);
    }
}
