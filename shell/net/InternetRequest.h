#pragma once
// The WinINet plumbing under the web helpers and CHttpClient: owned handles,
// URL splitting, and one GET request from connection to body.

#include <windows.h>
#include <wininet.h>

#include <functional>
#include <string>

#include "framework/CString.h"
#include "framework/Handles.h"
#include "framework/InternetHandle.h"
#include "shell/common/InputRules.h"

// An http or https address split into its parts for a request; valid is
// false for an address the web-address rule (IsWebUrl) refuses, for one the
// platform does not parse, and for one whose platform split names another
// scheme, host or port than the rule read (SplitMatchesRule), so that the
// host asked is the host judged. The fragment is cut before the split: it
// is never sent.
struct HttpUrlParts {
    bool valid = false;
    bool secure = false;
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring object;  // path and query, as given; "/" before a query without a path
};
HttpUrlParts SplitHttpUrl(const wchar_t* url);
// The platform's split of an address (valid, with host and port as it read
// them) names what the address rule read of it: the same scheme, the same
// host (ASCII letter case aside) and the same port, where a port of 0 on
// either side is the scheme's own (the platform splits "http://host:/x",
// which the rule takes, to port 0).
bool SplitMatchesRule(const WebUrlAuthority& read, const HttpUrlParts& split);
// The parts as one absolute address ("http://host:8080/a?b"; the scheme's
// own port left out, an IPv6 host in brackets).
std::wstring JoinHttpUrl(const HttpUrlParts& parts);

// The address a reference (relative or absolute, as a Location header holds
// it) names from the absolute address base, resolved as RFC 3986 section
// 5.2 says: dot segments removed, a relative path merged with the base's,
// a reference of only a query keeping the base's path, one of only a
// fragment naming the base itself. Strict: a reference with a scheme is
// absolute ("http:g" stays "http:g"). Pure text; no rule is applied.
std::wstring ResolveUrlReference(const std::wstring& base, const std::wstring& reference);

// The most redirects one request follows; the next one fails it.
constexpr int kMaxRedirects = 10;

// Where a redirect reply leads, or why it may not be followed.
struct RedirectHop {
    HttpUrlParts url;      // valid when error is 0
    std::wstring address;  // the absolute address the Location resolves to (ResolveUrlReference)
    DWORD error = 0;       // ERROR_HTTP_REDIRECT_FAILED: past the hop limit;
                           // ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR: from https to http;
                           // ERROR_INTERNET_INVALID_URL: no http(s) address that splits for
                           // a request (SplitHttpUrl)
};
// The hop that follows a redirect of the request for from whose Location
// is location (relative or absolute), when followed redirects came before
// it in the same request. Pure: no request is made.
RedirectHop NextRedirectHop(const HttpUrlParts& from, const std::wstring& location, int followed);

// Time-outs in milliseconds; 0 leaves the platform's default.
struct RequestTimeouts {
    DWORD connectMs = 0;
    DWORD receiveMs = 0;
};

// Bounds on reading one body; 0 leaves each open.
struct BodyLimits {
    ULONGLONG deadlineTick = 0;  // a GetTickCount64 value: the body must have ended before it
    ULONGLONG maxBytes = 0;      // a longer body (announced or received) is refused
};

// Sets the time-outs that are not 0 on a session, connection or request.
void ApplyTimeouts(HINTERNET handle, const RequestTimeouts& timeouts);

// A session with the system's proxy settings. The time-outs are set here
// for the platforms that take them from the session; SendGet sets them on
// the request too, where Wine reads them.
UniqueInternetHandle OpenInternetSession(const wchar_t* agent, const RequestTimeouts& timeouts);

// The running program's name (its file name without extension): the agent
// text of the helpers' sessions.
CString ProgramAgentName();

// One GET request: connection and request handle, closed in that order's
// reverse when the object goes.
class HttpGetRequest {
public:
    struct Options {
        DWORD connectFlags = 0;  // INTERNET_FLAG_* for the connection
        DWORD requestFlags = 0;  // INTERNET_FLAG_* for the request
        DWORD_PTR context = 0;
        RequestTimeouts timeouts;
        const wchar_t* const* headers = nullptr;  // added with HTTP_ADDREQ_FLAG_ADD_IF_NEW, in order
        size_t headerCount = 0;
    };

    HttpGetRequest() = default;
    HttpGetRequest(const HttpGetRequest&) = delete;
    HttpGetRequest& operator=(const HttpGetRequest&) = delete;

    // Connects and sends. False on failure; Error() tells the WinINet code,
    // ERROR_INTERNET_TIMEOUT when the server did not answer in time,
    // ERROR_INTERNET_INVALID_URL for parts the web-address rule refuses.
    bool Send(HINTERNET session, const HttpUrlParts& url, const Options& options);
    // The reply's HTTP status (0 when unknown).
    DWORD StatusCode() const;
    bool IsSuccessStatus() const {
        DWORD status = StatusCode();
        return status >= 200 && status < 300;
    }
    // Reads up to chunkSize bytes; false on a read error. 0 bytes: the end.
    // Waits until chunkSize bytes or the end have come: a server that sends
    // a byte now and then holds it far beyond the receive time-out.
    bool Read(void* buffer, DWORD chunkSize, DWORD& bytesRead);
    // Reads what has arrived, up to chunkSize bytes, waiting (at most the
    // receive time-out) only while nothing has. 0 bytes: the end.
    bool ReadArrived(void* buffer, DWORD chunkSize, DWORD& bytesRead);
    // Hands the rest of the body to take, piece by piece as it arrives,
    // within limits. False on a read error, when take says false, when a
    // limit is passed (Error() then ERROR_INTERNET_TIMEOUT for the
    // deadline), or when fewer bytes came than the reply's Content-Length
    // announced. The deadline is checked between reads: a read already
    // under way ends when the platform's wait does, at most one receive
    // time-out later for a host that falls silent, but only when the host
    // lets go for one that trickles inside a chunk line (the bounded request
    // of BoundedRequest.h does not wait for that).
    bool ReadBody(DWORD chunkSize, const BodyLimits& limits,
                  const std::function<bool(const char* bytes, DWORD count)>& take);
    // The whole body as ReadBody reads it.
    bool ReadAll(std::string& body, DWORD chunkSize, const BodyLimits& limits = BodyLimits());
    // The reply's Location header; empty when it has none.
    std::wstring Location() const;
    // The body length the reply announced; false when it announced none.
    bool ContentLength(ULONGLONG& length) const;

    DWORD Error() const { return m_error; }
    void Close();

private:
    UniqueInternetHandle m_connection;
    UniqueInternetHandle m_request;
    DWORD m_error = 0;
};

// Removes a URL's entry from the WinINet cache together with its file (a
// file that a reader holds open stays until the reader lets go; the entry
// no longer names it).
void EvictFromUrlCache(const wchar_t* url);

// Writes the rest of a request's body into an open file, as ReadBody reads
// it. False on a read or write error, when the body ended before its
// announced Content-Length, or when a limit is passed.
bool WriteBodyToFile(HttpGetRequest& request, HANDLE file, DWORD chunkSize,
                     const BodyLimits& limits = BodyLimits());

// The extension of the file name a URL ends in ("ini" for ".../start.ini?v=2"),
// empty when it names none.
std::wstring UrlFileExtension(const std::wstring& object);
