#pragma once
// One GET bounded as a whole: the deadline covers the connect (every address
// tried), the request, the reply's headers, each redirect and the body.
//
// WinINet has no time-out for a whole request: its time-outs bound each wait,
// and a host that sends its headers a line at a time, or a chunk line of its
// body a byte at a time, or redirects to itself, passes every one of them.
// So the request, from its session to its body, runs on a thread of its own
// in plain blocking WinINet, and the caller waits for that thread until the
// deadline, in every phase. Once the body's reader is under way the caller
// allows it one receive time-out more (the request's own, or a fixed bound
// where it leaves the platform's), so that a body that ends just then is
// still taken; a reader held inside a chunk line that never ends is given up
// on at that bound like any other. Given up on, the worker is left to end by
// itself (when the host lets it go) and drops what it got. It owns its
// session, request and result, and commits nothing: the caller moves a file
// into place or commits a cache entry only for a request that ended in time,
// and what the worker writes is marked to go with it, even when the process
// ends first (PendingFile.h). Redirects are followed one request at a time,
// each only within the deadline, at most kMaxRedirects of them, each to an
// address the web-address rule takes and never from https to http
// (NextRedirectHop).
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
#include <memory>
#include <string>

#include "shell/net/InternetRequest.h"

// How long past the deadline the caller allows a body's reader that is
// under way when the request leaves the receive time-out to the platform.
constexpr DWORD kDefaultBodyLateMs = 10000;

// How long past the deadline the caller allows a body's reader under way
// for a request of this receive time-out (0: the platform's).
inline DWORD BodyLateMs(DWORD receiveMs) {
    return receiveMs ? receiveMs : kDefaultBodyLateMs;
}

// Runs run on a thread of its own and waits for it until deadlineTick (a
// GetTickCount64 value). True when run ended in time: whatever it left is the
// caller's. False when the deadline came first or no thread could be made:
// the worker then ends by itself and calls drop (when given) to remove what
// run left. run sets late once what is left of it should end within lateMs
// past the deadline (a body read bounded by the same deadline, at most one
// receive time-out late); the caller then waits up to that long past the
// deadline before it gives up the same way. A deadlineTick of 0 runs run on
// the calling thread and waits as long as it takes. run and drop must touch
// nothing of the caller's but what they own (copies, shared results).
// With stop, the caller also gives up the same way once stop is set, seen
// within kStopLookMs; stop is read by the caller's thread only, during the
// call.
bool RunBefore(ULONGLONG deadlineTick, DWORD lateMs, std::function<void(std::atomic<bool>& late)> run,
               std::function<void()> drop = nullptr, const std::atomic<bool>* stop = nullptr);

// How often a caller that waits looks at its stop flag.
constexpr DWORD kStopLookMs = 50;

// What one bounded GET came to.
struct BoundedGetOutcome {
    bool inTime = false;     // false: the deadline came first; nothing else is set
    bool sent = false;       // the request was sent and its headers came
    DWORD status = 0;        // the reply's HTTP status, when sent
    bool bodyTaken = false;  // readBody said true
    DWORD error = 0;         // the WinINet error of the step that failed
};

// What a bounded GET sends: the session's agent and time-outs, the URL and
// the request's flags and headers (Options::headers must outlive the worker:
// a static table). With stop, the caller gives up as at the deadline once
// it is set (RunBefore); the worker's reader sees it only if it looks.
struct BoundedGetRequest {
    std::wstring agent;
    HttpUrlParts url;
    HttpGetRequest::Options options;
    std::shared_ptr<const std::atomic<bool>> stop;
};

// One GET from a session of its own to its body, as a whole before
// deadlineTick (0: no whole limit, all of it on the calling thread).
// Redirects are followed here unless the request's flags say
// INTERNET_FLAG_NO_AUTO_REDIRECT; one that may not be followed fails the
// request with NextRedirectHop's error. Once the headers came, readBody
// gets the request on the worker (its status is the reader's to check) and
// says whether it took the body; it should stop reading at the same
// deadline (BodyLimits::deadlineTick). The call waits for the body's reader
// up to one receive time-out past the deadline (kDefaultBodyLateMs when
// the request sets none), then gives up; what readBody holds must then go
// with the worker (PendingFile.h for a file).
BoundedGetOutcome GetBefore(ULONGLONG deadlineTick, const BoundedGetRequest& request,
                            std::function<bool(HttpGetRequest&)> readBody);
