#pragma once
// The one way tests talk to the loopback portal (tests/tools/loopback_server.py):
// host URLs by role, canned replies written into routes.d, private ports for
// fixed paths, and the request log. Every test uses its own URL paths (or its
// own port), so tests may run side by side.

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/Utf8.h"

struct LoopbackRoute {
    std::wstring role = L"*";
    std::string path;  // "/..." as the server matches it; a trailing "*" matches a prefix
    int port = 0;      // > 0: only requests that arrive on this port (a private host)
    int status = 200;
    std::string body;  // bytes, sent as they are
    std::vector<std::pair<std::string, std::string>> headers;
    double delaySeconds = 0;
    int truncateAfter = -1;  // >= 0: announce the whole body, send this many bytes, close
    // >= 0 with holdFile: send this many bytes, then the rest once the file
    // holdFile (a name in the server's folder, Folder()) no longer exists.
    int holdAfter = -1;
    std::string holdFile;
    // > 0: announce the whole body, then send it one byte at a time, this
    // many seconds apart (a host that answers and then stalls).
    double trickleSeconds = 0;
    // > 0: send the status line, then 600 filler header lines one at a
    // time, this many seconds apart, before the reply itself (a host that
    // answers at once and then stalls before its headers end).
    double trickleHeadersSeconds = 0;
    // > 0: send the headers at once and the body chunked, its first chunk
    // line the size and then chunkExtensionBytes bytes of an extension one
    // at a time, this many seconds apart, before the line ends and the body
    // follows (a host that stalls inside a chunk line, where the reader
    // waits for the line's end).
    double trickleChunkSeconds = 0;
    int chunkExtensionBytes = 600;
    // > 0: send the headers without a length, then filler bytes as fast as
    // the client takes them, for this many seconds at most, then close (a
    // body that does not end; the host stops by itself all the same).
    double endlessSeconds = 0;
    // Not empty: a trickle of any kind (or an endless body) ends, and the host closes the
    // connection, once the file releaseFile (a name in the server's folder,
    // Folder()) no longer exists: the host lets go.
    std::string releaseFile;
};

// One more port of the server serving a role.
struct LoopbackHost {
    int port = 0;       // 0 when it could not be opened
    std::wstring base;  // "http://127.0.0.1:<port>"
};

class LoopbackPortal {
public:
    LoopbackPortal();
    ~LoopbackPortal();  // removes the routes this object added
    LoopbackPortal(const LoopbackPortal&) = delete;
    LoopbackPortal& operator=(const LoopbackPortal&) = delete;

    // False (with Problem() saying why) when the server is not running.
    bool IsReady() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }
    // The server's state folder as a Windows path; empty when it does not run.
    const std::wstring& Folder() const { return m_dir; }

    // "http://127.0.0.1:port" of a host role; empty when unknown.
    std::wstring Base(const wchar_t* role) const;
    // Every role with its base URL, as the [hosts] section of a Config.ini wants them.
    std::vector<std::pair<std::wstring, std::wstring>> Hosts() const;
    // Opens one more port for the role: routes given its port are seen by nobody else.
    LoopbackHost OpenPrivateHost(const wchar_t* role) const;

    // Adds or replaces the route stored under name.
    void SetRoute(const std::wstring& name, const LoopbackRoute& route);
    // Adds a route under a name of its own.
    void AddRoute(const LoopbackRoute& route);

    // The logged requests, one JSON text each.
    std::vector<std::string> Requests() const;
    // Those whose path is path (and, with port > 0, that arrived on port).
    std::vector<std::string> RequestsFor(const std::string& path, int port = 0) const;

private:
    std::wstring m_dir;
    std::vector<std::wstring> m_routeFiles;
    std::string m_problem;
};

// A portal object for the life of the test program, for helpers that add
// routes without an owner of their own.
LoopbackPortal& SharedLoopbackPortal();

std::string EncodeBase64(const std::string& bytes);

// A 127.0.0.1 port on which nothing listens (taken and given back at once).
int UnusedLoopbackPort();
