#pragma once
// The player processes this client started, each kept by its process handle
// from the launch until its tab closes or it ends. A player window earns a
// tab only through this list: a copy-data sender names no sender and could
// name any window, so the client trusts a window only when one of its own
// players owns it.

#include <windows.h>

#include <vector>

#include "framework/CString.h"

class CPlayerProcesses {
public:
    CPlayerProcesses() = default;
    ~CPlayerProcesses();
    CPlayerProcesses(const CPlayerProcesses&) = delete;
    CPlayerProcesses& operator=(const CPlayerProcesses&) = delete;

    // Takes a started player's process handle. composedUrl is the URL as the
    // launch argument carries it (what the player reports back), tabKey the
    // URL the tab is to be found by; restoreSelection the tab that was in
    // front before the launch cleared the selection (-1: none).
    void Add(HANDLE process, const CString& composedUrl, const CString& tabKey, int restoreSelection);

    // The tab key for a window a player reports (1000): the window belongs to
    // a started player that has no window in a tab yet and reported the URL
    // it was given. False otherwise; nothing changes then.
    bool Claim(HWND window, const CString& reportedUrl, CString& tabKey);

    // The launches whose player ended before it reported: forgotten, and the
    // selections they cleared handed back (oldest first).
    std::vector<int> TakeEndedBeforeReport();
    // Whether any launch still waits for its player's report.
    bool AnyWaiting() const;

    // The tab of window closed: its player is no longer kept.
    void Forget(HWND window);
    // Waits up to waitMs for every kept player to end, ends those that did
    // not, and forgets them all.
    void EndAll(DWORD waitMs);

    size_t Count() const { return m_players.size(); }

private:
    struct Player {
        HANDLE process = nullptr;
        DWORD processId = 0;
        CString composedUrl;
        CString tabKey;
        int restoreSelection = -1;
        HWND window = nullptr;  // set once its tab exists
    };
    void Close(Player& player);

    std::vector<Player> m_players;
};
