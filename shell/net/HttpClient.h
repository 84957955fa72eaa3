#pragma once
// The portal's GET client: the signed API request at session start and the
// statistics report. One session for the object's life (a request with a
// whole limit gets one of its own), one connection and request per Get,
// fixed request headers, three result codes.

#include <windows.h>

#include "framework/CString.h"
#include "shell/net/InternetRequest.h"

class CHttpClient {
public:
    enum Result {
        kReplyReceived = 0,
        kError = 1,
        kTimeout = 2,
    };

    CHttpClient();
    virtual ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // GETs an http(s) URL. kReplyReceived with the body decoded from UTF-8
    // (up to its first zero byte) when the server answered with a 2xx
    // status; kTimeout when the server did not answer in time; kError for
    // everything else (refused, unknown host, not http(s), an error status,
    // a redirect that may not be followed).
    // text is empty unless the result is kReplyReceived.
    int Get(const wchar_t* url, CString& text);
    // Closes the current request and connection; the session stays.
    void Close();

    // Time-outs for the following requests, in milliseconds; 0 keeps the
    // platform's default.
    void SetTimeouts(DWORD connectMs, DWORD receiveMs);
    // Bounds on each following request: the whole of it (connect, headers,
    // redirects, body) within totalMs of the call, kTimeout past it (a body
    // cut by it too, its reader allowed one receive time-out more), and a
    // body of no more than maxBytes (a longer body is an error). The
    // time-outs above bound each wait, not a host that trickles; 0 leaves a
    // bound open. A request with a whole limit runs in a session of its own
    // and follows redirects itself (shell/net/BoundedRequest.h).
    void SetBodyLimits(DWORD totalMs, ULONGLONG maxBytes);

private:
    UniqueInternetHandle m_session;
    HttpGetRequest m_request;
    RequestTimeouts m_timeouts;
    DWORD m_totalMs = 0;
    ULONGLONG m_maxBytes = 0;
};
