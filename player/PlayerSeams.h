#pragma once
// What differs between a user's machine and a test for the player: reading
// the game page's document (Wine completes no page, so tests hand in spans).

#include <exdisp.h>
#include <windows.h>

#include <functional>
#include <vector>

#include "player/PlayerPage.h"

struct PlayerSeams {
    // The spans of the browser's current document in document order; false
    // when there is no document or no span collection.
    std::function<bool(IWebBrowser2* browser, std::vector<PageSpan>& spans)> readSpans;

    static PlayerSeams Real();
};
