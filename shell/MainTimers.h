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
