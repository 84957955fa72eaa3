#pragma once
// The tests' side of the loopback portal (tests/tools/loopback_server.py):
// host URLs by role, canned replies written into routes.d, and the request
// log. Every test uses its own URL paths, so tests may run side by side.

#include <windows.h>

#include <string>
#include <vector>

struct LoopbackRoute {
    std::wstring role = L"*";
    std::string path;  // "/..." as the server matches it
    int status = 200;
    std::string body;  // bytes, sent as they are
    std::vector<std::pair<std::string, std::string>> headers;
    double delaySeconds = 0;
    int truncateAfter = -1;  // >= 0: announce the whole body, send this many bytes, close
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

    // "http://127.0.0.1:port" of a host role.
    std::wstring Base(const wchar_t* role) const;
    // Adds or replaces the route stored under name.
    void SetRoute(const std::wstring& name, const LoopbackRoute& route);
    // The logged requests (JSON lines) whose path is path.
    std::vector<std::string> RequestsFor(const std::string& path) const;

private:
    std::wstring m_dir;
    std::vector<std::wstring> m_routeFiles;
    std::string m_problem;
};

// A 127.0.0.1 port on which nothing listens (taken and given back at once).
int UnusedLoopbackPort();

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);
