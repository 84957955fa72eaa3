#pragma once
// The sign-in button's blink while a game is in front: ten repaints 100 ms
// apart (the painter takes the button's face from the count), then a pause
// of 2000 ms, and again. One tick of IDT_SIGNIN_BLINK as plain values.

#include <windows.h>

struct SignInBlinkTick {
    int count = 0;
    int phase = 0;     // 1 while the pause runs (and before the first tick)
    UINT rearmMs = 0;  // the timer's new period; 0 leaves it as it is
};

SignInBlinkTick NextSignInBlink(int count, int phase);

constexpr UINT kSignInBlinkPauseMs = 2000;
