/*
 * Carries one GET from address text to body bytes. SplitHttpUrl turns an address into parts only
 * where the address rule and WinINet's own split agree, and HttpGetRequest::Send asks for those
 * parts. ReadBody is the one loop that applies the limits, and ReadAll and WriteBodyToFile only
 * supply what becomes of each piece. For redirects, NextRedirectHop joins the current parts back
 * into text, resolves the Location against it and puts the result through SplitHttpUrl again. The
 * connection and request handles belong to the HttpGetRequest, so a reply must be read before the
 * next Send or Close.
 */
#include "shell/net/InternetRequest.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <vector>

#include "shell/common/FileUtils.h"
#include "shell/common/InputRules.h"

namespace {

// The platform's own split of an address (WinINet's), which the request
// acts on.
HttpUrlParts CrackHttpUrl(const std::wstring& url) {
    // Starts out invalid, and valid is set only after the last field is filled, so each early
    // return hands back parts that callers refuse.
    HttpUrlParts parts;
    if (url.empty()) return parts;
    const size_t length = url.size();
    // No part can be longer than the whole address, so length + 1 leaves room for each one with
    // its terminator, and the split cannot fail for want of space.
    std::vector<wchar_t> host(length + 1), path(length + 1), extra(length + 1);
    URL_COMPONENTSW components = {};
    components.dwStructSize = sizeof(components);
    components.lpszHostName = host.data();
    components.dwHostNameLength = static_cast<DWORD>(host.size());
    components.lpszUrlPath = path.data();
    components.dwUrlPathLength = static_cast<DWORD>(path.size());
    components.lpszExtraInfo = extra.data();
    components.dwExtraInfoLength = static_cast<DWORD>(extra.size());
    if (!::InternetCrackUrlW(url.c_str(), static_cast<DWORD>(length), 0, &components)) return parts;
    if (components.nScheme != INTERNET_SCHEME_HTTP && components.nScheme != INTERNET_SCHEME_HTTPS)
        return parts;
    if (components.dwHostNameLength == 0) return parts;

    parts.secure = components.nScheme == INTERNET_SCHEME_HTTPS;
    // The lengths now hold what was written, no longer the buffer sizes set above, so they bound
    // each copy.
    parts.host.assign(host.data(), components.dwHostNameLength);
    parts.port = components.nPort;
    parts.object.assign(path.data(), components.dwUrlPathLength);
    // A request line names a path: "http://host?q" asks for "/?q".
    if (parts.object.empty()) parts.object = L"/";
    // The extra part brings its own "?", so path and query join without a separator: "/a" and
    // "?b=1" give "/a?b=1".
    parts.object.append(extra.data(), components.dwExtraInfoLength);
    parts.valid = true;
    return parts;
}

// Makes a port left open comparable with one written out: 0 becomes 443 for https and 80 for http,
// and other values pass through.
INTERNET_PORT PortOrSchemesOwn(int port, bool secure) {
    if (port != 0) return static_cast<INTERNET_PORT>(port);
    return secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
}

// Folds only A to Z, so the result does not depend on the locale and no two different non-ASCII
// letters count as equal.
bool SameTextAsciiCaseAside(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i];
        wchar_t y = b[i];
        if (x >= L'A' && x <= L'Z') x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z') y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y) return false;
    }
    return true;
}

// A reference's parts as RFC 3986 (appendix B) splits one; each "has" tells
// whether the part is there at all, which counts apart from its being empty.
struct UrlReference {
    bool hasScheme = false;
    std::wstring scheme;
    bool hasAuthority = false;
    // Everything between "//" and the next "/", "?" or "#", kept as one piece: user name, host and
    // port are not told apart here.
    std::wstring authority;
    std::wstring path;
    bool hasQuery = false;
    std::wstring query;
    bool hasFragment = false;
    std::wstring fragment;
};

// Cuts from left to right, with at marking the start of what is not yet read. It accepts any text
// and checks nothing: what matches no other part ends up in path.
UrlReference SplitReference(const std::wstring& text) {
    UrlReference reference;
    const size_t size = text.size();
    size_t at = 0;
    const size_t schemeEnd = text.find_first_of(L":/?#");
    // A colon makes a scheme only when it comes before any "/", "?" or "#" and has something in
    // front of it. "a/b:c" is therefore all path, while "http:g" has the scheme "http".
    if (schemeEnd != std::wstring::npos && schemeEnd > 0 && text[schemeEnd] == L':') {
        reference.hasScheme = true;
        reference.scheme = text.substr(0, schemeEnd);
        at = schemeEnd + 1;
    }
    if (text.compare(at, 2, L"//") == 0) {
        // A search that finds nothing gives npos, which min turns into the end of the text. The
        // searches below rely on the same step.
        const size_t end = std::min(text.find_first_of(L"/?#", at + 2), size);
        reference.hasAuthority = true;
        reference.authority = text.substr(at + 2, end - at - 2);
        at = end;
    }
    const size_t pathEnd = std::min(text.find_first_of(L"?#", at), size);
    reference.path = text.substr(at, pathEnd - at);
    at = pathEnd;
    if (at < size && text[at] == L'?') {
        // Only "#" ends a query, so a further "?" or "/" stays inside it.
        const size_t end = std::min(text.find(L'#', at), size);
        reference.hasQuery = true;
        reference.query = text.substr(at + 1, end - at - 1);
        at = end;
    }
    if (at < size && text[at] == L'#') {
        reference.hasFragment = true;
        reference.fragment = text.substr(at + 1);
    }
    return reference;
}

// RFC 3986 section 5.2.4.
std::wstring RemoveDotSegments(std::wstring input) {
    std::wstring output;
    auto dropLastSegment = [&output] {
        const size_t slash = output.rfind(L'/');
        // With no slash left the whole output goes, and on an empty output nothing happens, so
        // surplus ".." segments cannot climb above the root.
        output.erase(slash == std::wstring::npos ? 0 : slash);
    };
    while (!input.empty()) {
        if (input.compare(0, 3, L"../") == 0) {
            input.erase(0, 3);
        } else if (input.compare(0, 2, L"./") == 0) {
            input.erase(0, 2);
        } else if (input.compare(0, 3, L"/./") == 0) {
            // Erases two characters of the three: the second slash must stay to begin the next
            // segment.
            input.erase(0, 2);
        } else if (input == L"/.") {
            input = L"/";
        } else if (input.compare(0, 4, L"/../") == 0) {
            input.erase(0, 3);
            dropLastSegment();
        } else if (input == L"/..") {
            input = L"/";
            dropLastSegment();
        } else if (input == L"." || input == L"..") {
            input.clear();
        } else {
            // The search starts at 1 to step over the segment's own leading slash. At least one
            // character is moved each time, which is what lets the loop end.
            const size_t end = std::min(input.find(L'/', 1), input.size());
            output.append(input, 0, end);
            input.erase(0, end);
        }
    }
    return output;
}

// RFC 3986 section 5.2.3.
std::wstring MergePaths(const UrlReference& base, const std::wstring& path) {
    if (base.hasAuthority && base.path.empty()) return L"/" + path;
    const size_t slash = base.path.rfind(L'/');
    return slash == std::wstring::npos ? path : base.path.substr(0, slash + 1) + path;
}

}  // namespace

// Null, a refusal by the rule, a failed split and a disagreement between the two readings all give
// the same invalid parts, so callers need to test only valid.
HttpUrlParts SplitHttpUrl(const wchar_t* url) {
    if (!url) return HttpUrlParts();
    WebUrlAuthority read;
    if (!ReadWebUrl(CString(url), read)) return HttpUrlParts();
    // The fragment names a place inside the reply and is not the server's;
    // the platform's splitter would send it, and reads an '@' or ':' after
    // it as part of the address ("http://good.example#@evil.example:?"
    // splits to host evil.example).
    const std::wstring address(url);
    HttpUrlParts parts = CrackHttpUrl(address.substr(0, address.find(L'#')));
    if (!parts.valid || !SplitMatchesRule(read, parts)) return HttpUrlParts();
    // The platform splits an empty port ("http://host:/x") to 0.
    parts.port = PortOrSchemesOwn(parts.port, parts.secure);
    return parts;
}

// Testing split.valid first keeps an unfilled split from matching. With the ports evened out, a
// rule port of 0 matches a split port of 443 for https.
bool SplitMatchesRule(const WebUrlAuthority& read, const HttpUrlParts& split) {
    return split.valid && split.secure == read.secure &&
           SameTextAsciiCaseAside(split.host, read.host.str()) &&
           PortOrSchemesOwn(split.port, split.secure) == PortOrSchemesOwn(read.port, read.secure);
}

// Gives empty text for invalid parts, which NextRedirectHop takes as its sign to stop.
std::wstring JoinHttpUrl(const HttpUrlParts& parts) {
    if (!parts.valid) return std::wstring();
    std::wstring url = parts.secure ? L"https://" : L"http://";
    // A colon inside a host marks an IPv6 address, which needs brackets to keep it apart from the
    // port. A host that already has them is not wrapped twice.
    const bool bracket = parts.host.find(L':') != std::wstring::npos && parts.host[0] != L'[';
    url += bracket ? L"[" + parts.host + L"]" : parts.host;
    const INTERNET_PORT ownPort = parts.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    // "Own" depends on the scheme: 443 is left out after https but written as ":443" after http.
    if (parts.port != ownPort) url += L":" + std::to_wstring(parts.port);
    return url + parts.object;
}

std::wstring ResolveUrlReference(const std::wstring& base, const std::wstring& reference) {
    const UrlReference from = SplitReference(base);
    const UrlReference relative = SplitReference(reference);
    UrlReference target;
    if (relative.hasScheme) {
        target = relative;
        target.path = RemoveDotSegments(relative.path);
    } else {
        target.hasScheme = from.hasScheme;
        target.scheme = from.scheme;
        if (relative.hasAuthority) {
            target.hasAuthority = true;
            target.authority = relative.authority;
            // An authority of its own makes the reference complete but for the scheme, so neither
            // path nor query is taken from the base.
            target.path = RemoveDotSegments(relative.path);
            target.hasQuery = relative.hasQuery;
            target.query = relative.query;
        } else {
            target.hasAuthority = from.hasAuthority;
            target.authority = from.authority;
            if (relative.path.empty()) {
                target.path = from.path;
                // The base's query survives only when the reference has neither path nor query. On
                // "/a/b?x", an empty reference keeps "?x", "?y" replaces it, and a lone "?"
                // replaces it with an empty query.
                target.hasQuery = relative.hasQuery || from.hasQuery;
                target.query = relative.hasQuery ? relative.query : from.query;
            } else {
                target.path = RemoveDotSegments(relative.path[0] == L'/' ? relative.path
                                                                         : MergePaths(from, relative.path));
                target.hasQuery = relative.hasQuery;
                target.query = relative.query;
            }
        }
        // The fragment comes from the reference alone; one on the base is dropped.
        target.hasFragment = relative.hasFragment;
        target.fragment = relative.fragment;
    }
    // RFC 3986 section 5.3.
    std::wstring text;
    if (target.hasScheme) text += target.scheme + L":";
    if (target.hasAuthority) text += L"//" + target.authority;
    text += target.path;
    // The has flags decide, not the text, so an empty query keeps its "?".
    if (target.hasQuery) text += L"?" + target.query;
    if (target.hasFragment) text += L"#" + target.fragment;
    return text;
}

RedirectHop NextRedirectHop(const HttpUrlParts& from, const std::wstring& location, int followed) {
    RedirectHop hop;
    // followed counts from 0, so values 0 to 9 may go on and 10 is refused before the location is
    // looked at.
    if (followed >= kMaxRedirects) {
        hop.error = ERROR_HTTP_REDIRECT_FAILED;
        return hop;
    }
    // Set ahead of the checks so that each early return below carries it; it is cleared only once
    // the hop has passed them all.
    hop.error = ERROR_INTERNET_INVALID_URL;
    const std::wstring base = JoinHttpUrl(from);
    if (base.empty() || location.empty()) return hop;
    hop.address = ResolveUrlReference(base, location);
    // The same rule as the callers' own addresses, and the host it judged
    // is the host asked.
    const HttpUrlParts to = SplitHttpUrl(hop.address.c_str());
    if (!to.valid) return hop;
    // What was asked over TLS is not answered in the clear: WinINet's own
    // following refuses this too unless told otherwise.
    if (from.secure && !to.secure) {
        hop.error = ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
        return hop;
    }
    // Filled only on success. A refused hop may still have its address set, so error is what tells
    // whether to go on.
    hop.url = to;
    hop.error = 0;
    return hop;
}

void ApplyTimeouts(HINTERNET handle, const RequestTimeouts& timeouts) {
    if (timeouts.connectMs) {
        DWORD value = timeouts.connectMs;
        ::InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &value, sizeof(value));
    }
    if (timeouts.receiveMs) {
        DWORD value = timeouts.receiveMs;
        ::InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof(value));
    }
}

UniqueInternetHandle OpenInternetSession(const wchar_t* agent, const RequestTimeouts& timeouts) {
    UniqueInternetHandle session(::InternetOpenW(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (session) ApplyTimeouts(session.Get(), timeouts);
    return session;
}

CString ProgramAgentName() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    CString name(path, static_cast<int>(length));
    int slash = name.ReverseFind(L'\\');
    if (slash >= 0) name = name.Mid(slash + 1);
    int dot = name.ReverseFind(L'.');
    // Cuts at the last dot only, so "tool.v2.exe" gives "tool.v2". A name whose only dot comes
    // first is kept whole.
    if (dot > 0) name = name.Left(dot);
    return name;
}

// True means the request was sent and a reply began, whatever its status: a 404 is true as well,
// so callers look at StatusCode too. After a failure both handles are closed and only Error()
// remains.
bool HttpGetRequest::Send(HINTERNET session, const HttpUrlParts& url, const Options& options) {
    // Lets one object serve several requests in turn; the handles of the previous one go first.
    Close();
    m_error = 0;
    // Whoever put the parts together, what is asked is an address the
    // web-address rule takes (SplitHttpUrl and NextRedirectHop give no
    // other).
    if (!session || !url.valid || !IsWebUrl(CString(JoinHttpUrl(url)))) {
        m_error = ERROR_INTERNET_INVALID_URL;
        return false;
    }
    // Goes into both the connection and the request flags, so the scheme decides on TLS and not
    // the port number.
    DWORD secureFlag = url.secure ? INTERNET_FLAG_SECURE : 0;
    m_connection.Reset(::InternetConnectW(session, url.host.c_str(), url.port, nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, options.connectFlags | secureFlag,
                                          options.context));
    if (!m_connection) {
        m_error = ::GetLastError();
        return false;
    }
    m_request.Reset(::HttpOpenRequestW(m_connection.Get(), L"GET", url.object.c_str(), nullptr, nullptr,
                                       nullptr, options.requestFlags | secureFlag, options.context));
    if (!m_request) {
        m_error = ::GetLastError();
        Close();
        return false;
    }
    ApplyTimeouts(m_request.Get(), options.timeouts);
    for (size_t i = 0; i < options.headerCount; ++i) {
        ::HttpAddRequestHeadersW(m_request.Get(), options.headers[i], static_cast<DWORD>(-1L),
                                 HTTP_ADDREQ_FLAG_ADD_IF_NEW);
    }
    // Wine cannot be asked for the time-out in force, so the one set here
    // counts first.
    DWORD receiveTimeoutMs = options.timeouts.receiveMs;
    // If the platform does not tell its value either, this stays 0, and an aborted connection
    // below is then reported as just that.
    if (!receiveTimeoutMs) {
        DWORD size = sizeof(receiveTimeoutMs);
        if (!::InternetQueryOptionW(m_request.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receiveTimeoutMs,
                                    &size)) {
            receiveTimeoutMs = 0;
        }
    }
    auto start = std::chrono::steady_clock::now();
    if (!::HttpSendRequestW(m_request.Get(), nullptr, 0, nullptr, 0)) {
        // Read before the clock and Close, since later calls may overwrite the thread's last
        // error.
        m_error = ::GetLastError();
        // Wine reports a reply that does not come within the receive
        // time-out as an aborted connection. A connection that ends only
        // after the whole time-out has passed is the time-out.
        auto waitedMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        // Counts from 95 percent of the time-out, leaving room for timer differences: with 10000
        // ms, an abort after 9500 ms is a time-out and one after 9000 ms stays an abort.
        if (m_error == ERROR_INTERNET_CONNECTION_ABORTED && receiveTimeoutMs > 0 &&
            static_cast<ULONGLONG>(waitedMs.count()) * 100 >= static_cast<ULONGLONG>(receiveTimeoutMs) * 95) {
            m_error = ERROR_INTERNET_TIMEOUT;
        }
        Close();
        return false;
    }
    return true;
}

// The 0 for a closed request or an unreadable status lies outside 200 to 299, so IsSuccessStatus
// is false for it.
DWORD HttpGetRequest::StatusCode() const {
    if (!m_request) return 0;
    DWORD status = 0;
    DWORD size = sizeof(status);
    if (!::HttpQueryInfoW(m_request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                          nullptr)) {
        return 0;
    }
    return status;
}

// Asks twice: the first call has no buffer and only yields the size needed, the second fetches the
// text.
std::wstring HttpGetRequest::Location() const {
    if (!m_request) return std::wstring();
    DWORD size = 0;
    ::HttpQueryInfoW(m_request.Get(), HTTP_QUERY_LOCATION, nullptr, &size, nullptr);
    if (size == 0) return std::wstring();
    // WinINet counts this size in bytes while the vector counts characters: 40 bytes make 20
    // characters and one spare. After the second call size excludes the terminator, so it gives
    // the text's length.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (!::HttpQueryInfoW(m_request.Get(), HTTP_QUERY_LOCATION, text.data(), &size, nullptr)) {
        return std::wstring();
    }
    return std::wstring(text.data(), size / sizeof(wchar_t));
}

bool HttpGetRequest::ContentLength(ULONGLONG& length) const {
    if (!m_request) return false;
    wchar_t text[32] = {};
    DWORD size = sizeof(text);
    if (!::HttpQueryInfoW(m_request.Get(), HTTP_QUERY_CONTENT_LENGTH, text, &size, nullptr)) return false;
    wchar_t* end = nullptr;
    length = wcstoull(text, &end, 10);
    // The whole header must be a number: empty text or "12, 12" counts as no announced length.
    // length may have been written even so, and means something only when the result is true.
    return end != text && *end == L'\0';
}

bool HttpGetRequest::Read(void* buffer, DWORD chunkSize, DWORD& bytesRead) {
    bytesRead = 0;
    if (!m_request) return false;
    if (!::InternetReadFile(m_request.Get(), buffer, chunkSize, &bytesRead)) {
        m_error = ::GetLastError();
        bytesRead = 0;
        return false;
    }
    return true;
}

bool HttpGetRequest::ReadArrived(void* buffer, DWORD chunkSize, DWORD& bytesRead) {
    bytesRead = 0;
    if (!m_request) return false;
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(m_request.Get(), &available, 0, 0)) {
        m_error = ::GetLastError();
        return false;
    }
    // True with 0 bytes is how the end of the body is told apart from an error, which returns
    // false.
    if (available == 0) return true;
    // Asking for no more than has arrived keeps Read from waiting to fill the chunk, so ReadBody
    // gets back to its deadline check between pieces.
    return Read(buffer, available < chunkSize ? available : chunkSize, bytesRead);
}

// chunkSize must be at least 1, since a read of 0 bytes is taken as the end of the body.
bool HttpGetRequest::ReadBody(DWORD chunkSize, const BodyLimits& limits,
                              const std::function<bool(const char*, DWORD)>& take) {
    ULONGLONG announced = 0;
    const bool hasLength = ContentLength(announced);
    // Refuses before a byte is read. A size refusal leaves m_error as it was, so callers can tell
    // it from the deadline, which sets ERROR_INTERNET_TIMEOUT.
    if (limits.maxBytes && hasLength && announced > limits.maxBytes) return false;
    std::vector<char> chunk(chunkSize);
    ULONGLONG total = 0;
    for (;;) {
        if (limits.deadlineTick && ::GetTickCount64() >= limits.deadlineTick) {
            m_error = ERROR_INTERNET_TIMEOUT;
            return false;
        }
        DWORD read = 0;
        if (!ReadArrived(chunk.data(), chunkSize, read)) return false;
        if (read == 0) break;
        total += read;
        // Checked before take, so take never receives more than maxBytes in all. With a limit of
        // 3000 and pieces of 1024, the third makes 3072 and is withheld, but the first 2048 have
        // already been handed over.
        if (limits.maxBytes && total > limits.maxBytes) return false;
        if (!take(chunk.data(), read)) return false;
    }
    // Without an announced length the end of the stream is accepted as the end of the body; with
    // one, the count must match exactly.
    return !hasLength || announced == total;
}

// On failure body keeps the pieces that came before it, so its content counts only when the result
// is true.
bool HttpGetRequest::ReadAll(std::string& body, DWORD chunkSize, const BodyLimits& limits) {
    body.clear();
    return ReadBody(chunkSize, limits, [&](const char* bytes, DWORD count) {
        body.append(bytes, count);
        return true;
    });
}

void HttpGetRequest::Close() {
    // The request was opened on the connection, so it is closed first.
    m_request.Reset();
    m_connection.Reset();
}

void EvictFromUrlCache(const wchar_t* url) {
    // Looked up before the entry is deleted, because the entry is what leads from the URL to the
    // file.
    CString cached = GetUrlCacheFile(url);
    if (cached.IsEmpty()) return;
    ::DeleteUrlCacheEntryW(url);
    ::DeleteFileW(cached);
}

bool WriteBodyToFile(HttpGetRequest& request, HANDLE file, DWORD chunkSize, const BodyLimits& limits) {
    return request.ReadBody(chunkSize, limits, [file](const char* bytes, DWORD count) {
        DWORD written = 0;
        // A short write counts as a failure and ends the reading. What was written before stays in
        // the file, which the caller still owns and closes.
        return ::WriteFile(file, bytes, count, &written, nullptr) && written == count;
    });
}

// Expects the path and query of an address, as HttpUrlParts::object holds them. Cutting the query
// first keeps its dots and slashes out: "/get?f=a.txt" has no extension.
std::wstring UrlFileExtension(const std::wstring& object) {
    std::wstring path = object.substr(0, object.find_first_of(L"?#"));
    // Only the last segment counts, so the dot in "/v1.2/file" is not taken. Without a slash, npos
    // + 1 wraps to 0 and the whole text is the name.
    std::wstring name = path.substr(path.find_last_of(L'/') + 1);
    size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return std::wstring();
    std::wstring extension = name.substr(dot + 1);
    // A name ending in a dot, an extension over 16 characters or one with anything but letters and
    // digits counts as having none.
    if (extension.empty() || extension.size() > 16) return std::wstring();
    for (wchar_t ch : extension) {
        if (!std::iswalnum(ch)) return std::wstring();
    }
    return extension;
}
