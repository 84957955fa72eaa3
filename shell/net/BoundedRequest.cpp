#include "shell/net/BoundedRequest.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "framework/Guard.h"
#include "framework/Handles.h"

namespace {

enum Phase { kRunning, kEnded, kGivenUp };

// The statuses WinINet follows by itself for a GET.
bool IsFollowedRedirect(DWORD status) {
    return status == HTTP_STATUS_MOVED || status == HTTP_STATUS_REDIRECT ||
           status == HTTP_STATUS_REDIRECT_METHOD || status == HTTP_STATUS_REDIRECT_KEEP_VERB || status == 308;
}

// Shared by the caller and the worker; whichever moves the phase on first
// decides whose the result is.
struct BoundedJob {
    std::function<void(std::atomic<bool>&)> run;
    std::function<void()> drop;
    std::atomic<int> phase{kRunning};
    std::atomic<bool> late{false};
    UniqueHandle ended;  // set once run ended in time
};

DWORD WINAPI BoundedJobThread(LPVOID parameter) {
    std::unique_ptr<std::shared_ptr<BoundedJob>> owner(static_cast<std::shared_ptr<BoundedJob>*>(parameter));
    BoundedJob& job = **owner;
    GuardedCall("bounded request", [&] { job.run(job.late); });
    int running = kRunning;
    if (job.phase.compare_exchange_strong(running, kEnded)) {
        ::SetEvent(job.ended.Get());
        return 0;
    }
    if (job.drop) GuardedCall("bounded request drop", [&] { job.drop(); });
    return 0;
}

// Waits for the job's end until tick, or until stop is set; true when it ended.
bool WaitForEndUntil(const BoundedJob& job, ULONGLONG tick, const std::atomic<bool>* stop) {
    for (;;) {
        if (stop && stop->load()) return false;
        const ULONGLONG now = ::GetTickCount64();
        const ULONGLONG left = now >= tick ? 0 : tick - now;
        const ULONGLONG slice = stop ? std::min<ULONGLONG>(left, kStopLookMs) : left;
        const DWORD waitMs = static_cast<DWORD>(std::min<ULONGLONG>(slice, INFINITE - 1));
        if (::WaitForSingleObject(job.ended.Get(), waitMs) == WAIT_OBJECT_0) return true;
        if (left == 0) return false;
    }
}

}  // namespace

bool RunBefore(ULONGLONG deadlineTick, DWORD lateMs, std::function<void(std::atomic<bool>& late)> run,
               std::function<void()> drop, const std::atomic<bool>* stop) {
    if (!deadlineTick) {
        std::atomic<bool> unused{false};
        run(unused);
        return true;
    }
    auto job = std::make_shared<BoundedJob>();
    job->run = std::move(run);
    job->drop = std::move(drop);
    job->ended.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!job->ended) return false;
    auto* parameter = new std::shared_ptr<BoundedJob>(job);
    HANDLE thread = ::CreateThread(nullptr, 0, &BoundedJobThread, parameter, 0, nullptr);
    if (!thread) {
        delete parameter;
        return false;
    }
    // Nobody joins it: given up on, it ends on its own time.
    ::CloseHandle(thread);
    if (WaitForEndUntil(*job, deadlineTick, stop)) return true;
    // A body's reader under way gets its one receive time-out more; past
    // that the caller goes on as in every other phase, whatever holds the
    // reader (a chunk line that never ends, say).
    if (job->late.load() && !(stop && stop->load()) && WaitForEndUntil(*job, deadlineTick + lateMs, stop))
        return true;
    int running = kRunning;
    // A worker that ended just now still counts as in time.
    return !job->phase.compare_exchange_strong(running, kGivenUp);
}

BoundedGetOutcome GetBefore(ULONGLONG deadlineTick, const BoundedGetRequest& request,
                            std::function<bool(HttpGetRequest&)> readBody) {
    auto outcome = std::make_shared<BoundedGetOutcome>();
    auto run = [outcome, request, deadlineTick, readBody = std::move(readBody)](std::atomic<bool>& late) {
        UniqueInternetHandle session = OpenInternetSession(request.agent.c_str(), request.options.timeouts);
        if (!session) {
            outcome->error = ::GetLastError();
            return;
        }
        // Redirects are followed here, one request at a time, so that each
        // hop starts only within the deadline and passes the same checks:
        // WinINet follows a host that redirects to itself for as long as it
        // is asked to (Wine without end), and the worker would never end.
        HttpGetRequest::Options options = request.options;
        const bool follow = !(options.requestFlags & INTERNET_FLAG_NO_AUTO_REDIRECT);
        if (follow) options.requestFlags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
        HttpUrlParts url = request.url;
        HttpGetRequest get;
        for (int followed = 0;; ++followed) {
            if (!get.Send(session.Get(), url, options)) {
                outcome->error = get.Error();
                return;
            }
            if (!follow || !IsFollowedRedirect(get.StatusCode())) break;
            const std::wstring location = get.Location();
            // As WinINet does: a redirect that names no place is the reply.
            if (location.empty()) break;
            const RedirectHop hop = NextRedirectHop(url, location, followed);
            if (hop.error) {
                outcome->error = hop.error;
                return;
            }
            url = hop.url;
            if (deadlineTick && ::GetTickCount64() >= deadlineTick) {
                outcome->error = ERROR_INTERNET_TIMEOUT;
                return;
            }
        }
        outcome->sent = true;
        // The body's reader keeps the deadline between its reads; the
        // caller allows a read under way one receive time-out more.
        late = true;
        outcome->status = get.StatusCode();
        outcome->bodyTaken = readBody(get);
        outcome->error = get.Error();
    };
    const DWORD lateMs = BodyLateMs(request.options.timeouts.receiveMs);
    if (!RunBefore(deadlineTick, lateMs, std::move(run), nullptr, request.stop.get()))
        return BoundedGetOutcome();
    outcome->inTime = true;
    return *outcome;
}
