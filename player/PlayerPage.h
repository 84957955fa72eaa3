#pragma once
// What the player reads from its game page and the texts it makes of it:
// the fields of the span "apinuskbox", the tab title, the pay page, and the
// minute counter. Pure functions: Wine completes no page, so the window gets
// the page's spans through its page-document seam and hands them here.

#include <vector>

#include "framework/CString.h"

// The span's text: eight fields split by commas; the last takes the rest.
struct PlayerPageInfo {
    CString gameId;
    CString gameName;
    CString serverId;
    CString serverName;
    CString iconUrl;
    CString flag;  // read and not used
    CString payGameId;
    CString cardFid;
};

// Fields 1 to 7 each up to the next comma; once no comma is left they stay
// empty, and cardFid is whatever text remains.
PlayerPageInfo ParsePlayerPageInfo(const CString& text);

// "<game name>-<server id>服".
CString PlayerTabTitle(const PlayerPageInfo& info);

// One span element of a page, in document order.
struct PageSpan {
    CString id;  // its "id" attribute; empty when it has none
    CString innerText;
};
// The first span whose id is exactly "apinuskbox" (letter case counts), or -1.
int FindPlayerInfoSpan(const std::vector<PageSpan>& spans);

// The pay page: pay host base + "/?ml_pay=nuskbox&g=<pay game id>&s=<server id>",
// the fields percent-encoded (PercentEncodeValue): a page's field cannot add
// query fields or break the address.
CString PayPageUrl(const CString& payHostBase, const PlayerPageInfo& info);

// One more minute played; past 10,000 the count goes back to 31, so a long
// session still counts as more than half an hour.
int NextMinutesPlayed(int minutes);
