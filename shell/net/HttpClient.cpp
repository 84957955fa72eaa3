#include "shell/net/HttpClient.h"

#include <memory>
#include <string>

#include "shell/net/BoundedRequest.h"
#include "shell/net/WebDownload.h"

namespace {

const wchar_t kAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 2.0.50727)";
constexpr DWORD_PTR kContext = 1;
constexpr DWORD kReadChunkSize = 1024;

const wchar_t* const kRequestHeaders[] = {
    L"Accept: *,*/*",
    L"Accept-Language: zh-cn",
    L"Content-Type: application/x-www-form-urlencoded",
};

}  // namespace

CHttpClient::CHttpClient() : m_session(OpenInternetSession(kAgent, {})) {}

CHttpClient::~CHttpClient() {
    Close();
    m_session.Reset();
}

void CHttpClient::Close() {
    m_request.Close();
}

void CHttpClient::SetTimeouts(DWORD connectMs, DWORD receiveMs) {
    m_timeouts.connectMs = connectMs;
    m_timeouts.receiveMs = receiveMs;
    if (m_session) ApplyTimeouts(m_session.Get(), m_timeouts);
}

void CHttpClient::SetBodyLimits(DWORD totalMs, ULONGLONG maxBytes) {
    m_totalMs = totalMs;
    m_maxBytes = maxBytes;
}

int CHttpClient::Get(const wchar_t* url, CString& text) {
    text.Empty();
    const ULONGLONG deadline = m_totalMs ? ::GetTickCount64() + m_totalMs : 0;
    HttpUrlParts parts = SplitHttpUrl(url);
    if (!parts.valid || !m_session) return kError;

    HttpGetRequest::Options options;
    options.connectFlags = INTERNET_FLAG_KEEP_CONNECTION;
    options.requestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;
    options.context = kContext;
    options.timeouts = m_timeouts;
    options.headers = kRequestHeaders;
    options.headerCount = sizeof(kRequestHeaders) / sizeof(kRequestHeaders[0]);
    BodyLimits limits;
    limits.deadlineTick = deadline;
    limits.maxBytes = m_maxBytes;

    std::string body;
    bool received = false;
    bool success = false;
    DWORD error = 0;
    if (deadline) {
        // A request with a whole limit runs in a session of its own, which
        // its worker may go on using after this call has given up on it.
        BoundedGetRequest request;
        request.agent = kAgent;
        request.url = parts;
        request.options = options;
        auto read = std::make_shared<std::string>();
        const BoundedGetOutcome outcome = GetBefore(deadline, request, [read, limits](HttpGetRequest& get) {
            return get.ReadAll(*read, kReadChunkSize, limits);
        });
        // Past the deadline the server did not answer in time.
        if (!outcome.inTime) return kTimeout;
        received = outcome.sent && outcome.bodyTaken;
        success = outcome.status >= 200 && outcome.status < 300;
        error = outcome.error;
        body = std::move(*read);
    } else {
        received =
            m_request.Send(m_session.Get(), parts, options) && m_request.ReadAll(body, kReadChunkSize, limits);
        success = received && m_request.IsSuccessStatus();
        error = m_request.Error();
        Close();
    }

    if (!received) return error == ERROR_INTERNET_TIMEOUT ? kTimeout : kError;
    // An error page is not the portal's answer: the callers scan the text
    // for the keys of a real reply.
    if (!success) return kError;
    text = Utf8ToCString(body.c_str());
    return kReplyReceived;
}
