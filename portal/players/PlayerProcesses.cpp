/*
 * Keeps a record of each started player, from its launch until its tab closes, it ends unreported
 * or all are ended. A record waits while its window is null, and a successful claim sets the
 * window once. The list owns the process handles and has no lock, so calls must not overlap.
 */
#include "portal/players/PlayerProcesses.h"

#include <algorithm>

// Closing a handle does not end its process: players still running go on, unlike after EndAll.
CPlayerProcesses::~CPlayerProcesses() {
    for (Player& player : m_players) Close(player);
}

void CPlayerProcesses::Close(Player& player) {
    if (player.process) ::CloseHandle(player.process);
    player.process = nullptr;
}

void CPlayerProcesses::Add(HANDLE process, const CString& composedUrl, const CString& tabKey,
                           int restoreSelection) {
    if (!process) return;
    Player player;
    player.process = process;
    // The id stays this player's while the handle is open, so Claim can match a window's owner by
    // it.
    player.processId = ::GetProcessId(process);
    player.composedUrl = composedUrl;
    player.tabKey = tabKey;
    player.restoreSelection = restoreSelection;
    m_players.push_back(player);
}

bool CPlayerProcesses::Claim(HWND window, const CString& reportedUrl, CString& tabKey) {
    if (!window || !::IsWindow(window)) return false;
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == 0) return false;
    for (Player& player : m_players) {
        if (player.processId != owner) continue;
        // One window per player: a second report, or another window of it, gets nothing.
        if (player.window || player.composedUrl != reportedUrl) return false;
        player.window = window;
        tabKey = player.tabKey;
        return true;
    }
    return false;
}

std::vector<int> CPlayerProcesses::TakeEndedBeforeReport() {
    std::vector<int> selections;
    for (auto it = m_players.begin(); it != m_players.end();) {
        // A wait of 0 only polls. A player that ended after its claim stays listed for Forget or
        // EndAll.
        const bool ended = ::WaitForSingleObject(it->process, 0) == WAIT_OBJECT_0;
        if (!it->window && ended) {
            selections.push_back(it->restoreSelection);
            Close(*it);
            it = m_players.erase(it);
        } else {
            ++it;
        }
    }
    return selections;
}

bool CPlayerProcesses::AnyWaiting() const {
    return std::any_of(m_players.begin(), m_players.end(), [](const Player& p) { return !p.window; });
}

void CPlayerProcesses::Forget(HWND window) {
    // Waiting records hold a null window too, so a null argument would drop one of them.
    if (!window) return;
    for (auto it = m_players.begin(); it != m_players.end(); ++it) {
        if (it->window != window) continue;
        Close(*it);
        m_players.erase(it);
        return;
    }
}

void CPlayerProcesses::EndAll(DWORD waitMs) {
    const ULONGLONG deadline = ::GetTickCount64() + waitMs;
    for (Player& player : m_players) {
        const ULONGLONG now = ::GetTickCount64();
        // All players share one deadline: of 3000 ms, a first that takes 2000 leaves the second
        // 1000. Past it, 0 is left, which still spares a player that has already ended.
        const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        // A player that does not end on its close (hung, or never made its
        // window) would otherwise outlive the client.
        if (::WaitForSingleObject(player.process, left) != WAIT_OBJECT_0) ::TerminateProcess(player.process, 1);
        Close(player);
    }
    m_players.clear();
}
