#include "portal/signin/SignInBlink.h"

#include "shell/host/MainTimers.h"

SignInBlinkTick NextSignInBlink(int count, int phase) {
    SignInBlinkTick tick;
    tick.count = count;
    tick.phase = phase;
    // The pause has just ended, or this is the first tick: back to 100 ms.
    if (tick.phase != 0) {
        tick.rearmMs = kSignInBlinkMs;
        tick.phase = 0;
    }
    if (++tick.count > 9) {
        tick.count = 0;
        tick.rearmMs = kSignInBlinkPauseMs;
        tick.phase = 1;
    }
    return tick;
}
