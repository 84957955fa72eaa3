#pragma once
// Helpers of the updater's tests: release archives made on the spot, a
// private update host on the loopback portal (through LoopbackPortal),
// snapshots of a folder tree and the start records of the stand-in program
// (through StandInControl) copied under the programs' names.

#include <windows.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "framework/CString.h"

namespace updater_test {

struct ZipItem {
    std::string name;  // UTF-8, "/" between folders; a folder ends with "/"
    std::string bytes;
};
// A ZIP archive holding the items uncompressed, names flagged as UTF-8.
std::string MakeZip(const std::vector<ZipItem>& items);

std::string Base64(const std::string& bytes);
std::string Utf8(const wchar_t* text);

// One more port of the loopback portal serving a role, for routes that no
// other test sees (the release manifest has a fixed path).
struct PrivateHost {
    int port = 0;
    CString base;  // "http://127.0.0.1:<port>"
};
PrivateHost OpenPrivateHost(const wchar_t* role);
void AddPrivateRoute(const PrivateHost& host, const std::string& path, const std::string& body,
                     int status = 200);
// A route that announces the whole body but sends only its first sendBytes
// bytes and closes the connection: a transfer cut short.
void AddPrivateTruncatedRoute(const PrivateHost& host, const std::string& path, const std::string& body,
                              int sendBytes);
// A route that sends its status line at once and then one header line a
// second, for ten minutes, before its headers end.
void AddPrivateSlowHeadRoute(const PrivateHost& host, const std::string& path, const std::string& body);
// A route that sends its headers at once and its body chunked, the first
// chunk line's extension one byte a second, for ten minutes, before the
// line ends.
void AddPrivateSlowChunkRoute(const PrivateHost& host, const std::string& path, const std::string& body);
// Requests that arrived on the host's port with the given path.
int CountPrivateRequests(const PrivateHost& host, const std::string& path);

// Every file below root: relative path -> size and hash of its bytes (or
// "unreadable"); folders as "<path>\" -> "". Relative paths listed in skip
// (and what lies below them) are left out.
using TreeSnapshot = std::map<std::wstring, std::string>;
TreeSnapshot SnapshotTree(const CString& root, const std::vector<std::wstring>& skip = {});
// The paths that differ between two snapshots, one per line; empty when none.
std::string TreeDifferences(const TreeSnapshot& before, const TreeSnapshot& after);

// The stand-in program (tests folder); a copy records its starts in
// "<its path>.starts" unless its options say otherwise.
CString StandInProgram();
struct StartRecord {
    DWORD processId = 0;
    bool usesShowWindow = false;
    int showWindow = -1;
    std::string commandLine;
};
std::vector<StartRecord> ReadStarts(const CString& programPath);
// Ends the processes that the records name (started by the programs under test).
void EndRecordedProcesses(const CString& programPath);

bool IsProcessRunning(DWORD processId);

// Reads one key of section "main" of an ini file.
CString ReadMainKey(const CString& iniPath, const wchar_t* key);

}  // namespace updater_test

// Readable values in failure messages.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << updater_test::Utf8(text) << '"';
}
