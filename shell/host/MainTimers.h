#pragma once
// The main window's timers: one id each, and the intervals that are fixed.

#include <windows.h>

enum MainTimerId : UINT_PTR {
    IDT_NETWORK_POLL = 1,
    IDT_TAB_REPAINT = 2,
    IDT_ADS = 3,
    IDT_ACTIVITY = 4,
    IDT_ACTIVITY_CLOSE = 5,
    IDT_LEAVE_FULLSCREEN = 6,
    IDT_FULLBAR_HIDE = 7,
    IDT_FULLBAR_SLIDE_IN = 8,
    IDT_FULLBAR_SLIDE_OUT = 9,
    IDT_CAPTURE_END = 11,
    IDT_TRAY_RETRY = 12,
    // Looks for players that ended before they reported their window.
    IDT_PLAYER_WATCH = 13,
    IDT_MARLO_PROGRESS = 1000,
    IDT_KIMBO_PROGRESS = 1001,
    IDT_SIGNIN_BLINK = 1002,
};

constexpr UINT kNetworkPollMs = 45000;
constexpr UINT kActivityCloseMs = 100;
constexpr UINT kFullBarSlideInMs = 80;
constexpr UINT kTabRepaintMs = 2000;
constexpr UINT kActivityDelayMs = 10000;
constexpr UINT kSignInBlinkMs = 100;
constexpr UINT kFullBarHideMs = 5000;
constexpr UINT kPlayerWatchMs = 250;
constexpr UINT kCaptureEndMs = 100;
constexpr UINT kAdsMs = 600000;

// Messages posted to the main window, mostly by worker threads (on Windows
// only a window's own thread may arm its timers or touch its state). Each
// concern has its own block of ids, so that they never collide.
constexpr UINT WM_MAIN_MESSAGE_BASE = WM_APP + 100;
// A partner-box download arms or kills its progress timer:
// wParam IDT_MARLO_PROGRESS or IDT_KIMBO_PROGRESS, lParam 1 arms, 0 kills.
constexpr UINT WM_PROGRESS_TIMER = WM_MAIN_MESSAGE_BASE + 0;
// A work asked for through RunAfterEvent is due (no parameters).
constexpr UINT WM_RUN_AFTER_EVENT = WM_MAIN_MESSAGE_BASE + 1;
// Blocks of ids: the update check from +10, the partner boxes from +20,
// advertisements and the full-screen bar from +30, sign-in, check-in and
// activity from +40, the player's extras from +50.
constexpr UINT WM_UPDATE_MESSAGE_BASE = WM_MAIN_MESSAGE_BASE + 10;
// The update check's thread has a report for the window (lParam its ticket).
constexpr UINT WM_UPDATE_CHECK_REPORT = WM_UPDATE_MESSAGE_BASE + 0;
constexpr UINT WM_PARTNER_MESSAGE_BASE = WM_MAIN_MESSAGE_BASE + 20;
constexpr UINT WM_ADS_MESSAGE_BASE = WM_MAIN_MESSAGE_BASE + 30;
constexpr UINT WM_SIGNIN_MESSAGE_BASE = WM_MAIN_MESSAGE_BASE + 40;
constexpr UINT WM_EXTRAS_MESSAGE_BASE = WM_MAIN_MESSAGE_BASE + 50;
