#pragma once
// The client's HTTP helpers outside its browser controls: a URL into a file,
// a fresh copy of a URL in the WinINet cache, and a short text reply. Each
// call makes its own session and blocks the calling thread; none shows a
// message, writes the log or retries: every failure is a return value.
//
// A reply with an HTTP status outside 2xx is a failure like any other: its
// page is never written, cached or returned as the answer.

#include <string>

#include "framework/CString.h"
#include "shell/net/OnlineState.h"

// Limits of one request; 0 leaves each unlimited (the platform's default
// for the time-outs). Every request a program makes has a totalMs: the
// time-outs bound each wait, not a host that sends a byte now and then.
struct DownloadLimits {
    DWORD connectMs = 0;     // to connect, in milliseconds
    DWORD receiveMs = 0;     // for each reply or piece of body to arrive
    DWORD totalMs = 0;       // for the whole request, from the call to the last byte
    ULONGLONG maxBytes = 0;  // the longest body taken
};

// The limits each helper without "Within" keeps of its own: the platform's
// time-outs as before, a whole limit, and for a reply kept in memory or in
// the cache a size limit.
constexpr DownloadLimits kDownloadToFileLimits = {0, 0, 30 * 60 * 1000, 0};
constexpr DownloadLimits kFetchToCacheLimits = {2000, 0, 30000, 1024 * 1024};
constexpr DownloadLimits kHttpGetStringLimits = {1000, 2000, 10000, 16 * 1024};

// A release manifest, the client's copy and the updater's: a few lines of
// text, fetched while nothing waits for it.
constexpr DownloadLimits kReleaseManifestLimits = {2000, 10000, 30000, 64 * 1024};

// How long past its totalMs a request with these limits may take before
// its caller has given up on it: one receive time-out for a body's reader
// under way (the platform's own bound when the limits leave it open).
DWORD LateAllowanceMs(const DownloadLimits& limits);

// Saves an http(s) URL into a file. With skipIfPresent and an existing file
// (or folder) at path, returns 1 at once without any request. Otherwise 1
// when the whole body was written, 0 on any failure; a failed download
// leaves whatever was at path untouched (the body goes to a temporary file
// beside it, which replaces the target only when complete). Within
// kDownloadToFileLimits, as DownloadToFileWithin takes them.
//
// Redirects are followed (each helper here): at most kMaxRedirects of
// them, each to an address the web-address rule takes, never from https to
// http (shell/net/InternetRequest.h).
int DownloadToFile(const wchar_t* url, const wchar_t* path, bool skipIfPresent);

// What a request the UI thread waits for may take in all: the window
// answers nothing meanwhile, so a host that sends a byte now and then must
// not hold it.
constexpr DWORD kUiThreadRequestMs = 5000;

// DownloadToFile (without skipIfPresent) within the given limits: a download
// that overruns one is a failure like any other. With a totalMs, the limit
// holds for the whole request, the connect, the headers, each redirect and
// the body included, the body's reader allowed one receive time-out more
// (shell/net/BoundedRequest.h); the same for each ...Within below. A body
// whose maxBytes is at most a few MiB stays in memory until it is whole and
// in time; a longer one's file is marked to go unless it is kept, so that a
// download given up on leaves nothing, even when the process ends before
// its worker does.
int DownloadToFileWithin(const wchar_t* url, const wchar_t* path, const DownloadLimits& limits);

// Makes a fresh copy of an http(s) URL in the WinINet cache and returns the
// cached file's full path, which the caller then reads as a file. The old
// entry and its file are removed first, so a stale copy is never returned.
// When network is given, its online flag is refreshed first and an offline
// answer ends the call with empty text; nullptr skips that check. Empty
// text on any failure. Within kFetchToCacheLimits.
CString FetchToCache(const wchar_t* url, IOnlineState* network);
// FetchToCache within the given limits: a fetch that overruns one is a
// failure like any other (no cache entry is left).
CString FetchToCacheWithin(const wchar_t* url, IOnlineState* network, const DownloadLimits& limits);

// A short text reply: the body's lines without their line ends (CR LF or
// LF), joined without separator, decoded from UTF-8. "-1" when network
// says offline (its flag is read, not refreshed) or on any failure; nullptr
// skips the network test. Within kHttpGetStringLimits (connect time-out
// 1 s, receive time-out 2 s).
CString HttpGetString(const wchar_t* url, const IOnlineState* network);
// HttpGetString within the given limits (the time-outs too): a request
// that overruns one gives "-1".
CString HttpGetStringWithin(const wchar_t* url, const IOnlineState* network, const DownloadLimits& limits);

// Zero-terminated UTF-8 bytes as text; empty text when the conversion fails.
CString Utf8ToCString(const char* text);

// The bytes of a reply with every LF and a CR right before it removed.
std::string JoinReplyLines(const std::string& reply);
