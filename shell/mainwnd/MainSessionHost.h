#pragma once
// The portal session's host: what the session opens and starts, done by the
// client's main window.

#include "portal/session/SessionStart.h"

class CMainWnd;

class CMainSessionHost final : public ISessionHost {
public:
    explicit CMainSessionHost(CMainWnd& main) : m_main(main) {}

    void OpenGamesPanel(const CString& userBarUrl) override;
    void OpenTab(const CString& url, int kind, const CString& title, int select) override;
    void LaunchPlayer(const CString& url, int firstStart) override;
    void OpenGameWindow(const CString& gameId, const CString& serverId, int noShow) override;
    void StartUpdateCheck() override;
    void ArmAdvertTimer() override;
    int LaunchCount() const override;
    void SetLaunchCount(int count) override;
    void CountLaunch() override;
    void ApiReplyRead(const ApiReplyOutcome& outcome) override;

private:
    CMainWnd& m_main;
};
