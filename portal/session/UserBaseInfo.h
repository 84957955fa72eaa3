#pragma once
// The per-user base-info file, <application data>\tarnbox\data.dat: the
// machine's MAC address and identity text as they were when it was written,
// each line scrambled. The portal session compares the recorded MAC with the
// current one and sends a token derived from the identity text.
//
// The file is replaced whole: the new content is written beside it and then
// moved into place, so a failed write leaves the old file as it was. A file
// the writer could not have made counts as damaged and is rewritten at the
// next start; nothing in it can stop the start-up.

#include <string>

#include "framework/CString.h"
#include "portal/identity/MachineIdentity.h"

// Identity texts that must be replaced: one containing the marker, or one
// whose MD5 is the digest. The digest is that of the empty text, so an empty
// identity line counts as damaged. Both belong to the file format.
constexpr wchar_t kBaseInfoDamageMarker[] = L"qzvkxwtjbn";
constexpr wchar_t kBaseInfoDamagedDigest[] = L"d41d8cd98f00b204e9800998ecf8427e";

// Far above what the writer makes (a few hundred bytes); a larger file is damaged.
constexpr size_t kBaseInfoMaxBytes = 16 * 1024;

// The file's two lines as stored (scrambled), read as bytes.
struct BaseInfoLines {
    std::string mac;
    std::string identity;
};
// The lines of a file's bytes: line 1, CR LF, line 2, nothing after it; a
// file of one line has an empty line 2. False for what the writer could not
// have made: more lines, any byte but a digit, or more than kBaseInfoMaxBytes.
bool SplitBaseInfoBytes(const std::string& bytes, BaseInfoLines& lines);
// The bytes the writer puts into the file for this MAC and identity text.
std::string BaseInfoFileBytes(const CString& mac, const CString& identity);
// The identity text: board and disk serial (each trimmed) joined when at
// least one was read for real, else the board's fallback alone.
CString BaseInfoIdentityText(BOOL boardReal, CString board, BOOL diskReal, CString disk);

// The file's full path in the application-data folder, creating "tarnbox"
// in it; empty (no file at all) when the folder is empty.
CString GetUserBaseInfoPath(const CString& appDataFolder);
// 1 when the file at path must be rewritten (unreadable, damaged, or its
// identity text marked), 0 when it is good.
int RepaireUserBaseInfo(const CString& path);
// Writes the file when it is missing or judged damaged; a failure is logged
// and the start goes on. False when there is no file afterwards that the
// caller could rely on being current (a failed write).
bool SetUserBaseInfo(const CString& appDataFolder, const MachineIdentity& identity);
// The recorded MAC and the token (MD5 of the identity text). Outputs are
// left as they were when there is no file or it cannot be read.
void GetUserBaseInfo(const CString& appDataFolder, CString& mac, CString& token);
