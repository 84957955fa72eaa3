#pragma once
// One GET bounded as a whole: the deadline covers the connect (every address
// tried), the request, the reply's headers, each redirect and the body.
//
// WinINet has no time-out for a whole request: its time-outs bound each wait,
// and a host that sends its headers a line at a time, or redirects to itself,
// passes every one of them. So the request, from its session to its body,
// runs on a thread of its own in plain blocking WinINet, and the caller waits
// for that thread until the deadline. Until the headers have come the caller
// gives up at the deadline and goes on with a failure; the worker is left to
// end by itself (when the host lets it go) and drops what it got. It owns its
// session, request and result, and commits nothing: the caller moves a file
// into place or commits a cache entry only for a request that ended in time.
// Once the headers have come, the body's reader keeps the same deadline (at
// most one receive time-out late, as it always did) and the caller waits for
// it, so that no half file outlives the call. Redirects are followed one
// request at a time, each only within the deadline.
//
// Why a worker and not an asynchronous session whose request handle is
// closed at the deadline: that shape rests on how each platform aborts a
// pending call and when it sends the handle's closing notice, which frees the
// context; blocking WinINet, which every helper here already uses, behaves
// the same under Wine and Windows, and the worker closes no handle under a
// call in progress.
//
// The caller's thread waits without dispatching messages, as it waited in
// the blocking calls before: a window whose thread waits answers what was
// sent to it right after the request ends, and none of its handlers runs
// inside the request.

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

#include "shell/net/InternetRequest.h"

// Runs run on a thread of its own and waits for it until deadlineTick (a
// GetTickCount64 value). True when run ended in time: whatever it left is the
// caller's. False when the deadline came first or no thread could be made:
// the worker then ends by itself and calls drop (when given) to remove what
// run left. run sets endsByItself once what is left of it keeps the deadline
// on its own (a body read bounded by the same deadline); from then on the
// caller waits for its end, so that what it leaves is whole or gone when the
// call returns. A deadlineTick of 0 runs run on the calling thread and waits
// as long as it takes. run and drop must touch nothing of the caller's but
// what they own (copies, shared results).
bool RunBefore(ULONGLONG deadlineTick, std::function<void(std::atomic<bool>& endsByItself)> run,
               std::function<void()> drop = nullptr);

// What one bounded GET came to.
struct BoundedGetOutcome {
    bool inTime = false;    // false: the deadline came first; nothing else is set
    bool sent = false;      // the request was sent and its headers came
    DWORD status = 0;       // the reply's HTTP status, when sent
    bool bodyTaken = false;  // readBody said true
    DWORD error = 0;        // the WinINet error of the step that failed
};

// What a bounded GET sends: the session's agent and time-outs, the URL and
// the request's flags and headers (Options::headers must outlive the worker:
// a static table).
struct BoundedGetRequest {
    std::wstring agent;
    HttpUrlParts url;
    HttpGetRequest::Options options;
};

// One GET from a session of its own to its body, as a whole before
// deadlineTick (0: no whole limit, all of it on the calling thread). Once the
// headers came, readBody gets the request on the worker (its status is the
// reader's to check) and says whether it took the body; it should stop
// reading at the same deadline (BodyLimits::deadlineTick): the call waits for
// the body's reader, which ends at most one receive time-out past the
// deadline, as a body read always did. drop runs on the worker when the
// caller no longer waits.
BoundedGetOutcome GetBefore(ULONGLONG deadlineTick, const BoundedGetRequest& request,
                            std::function<bool(HttpGetRequest&)> readBody,
                            std::function<void()> drop = nullptr);
