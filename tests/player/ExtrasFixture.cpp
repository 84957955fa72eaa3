/*
 * Puts one player window per test between a recording client window and a loopback portal. SetUp
 * writes the portal's addresses to bin\Config.ini before any player exists, MakePlayer creates the
 * window, and ReadPage then feeds it the page spans held in m_spans. ReadPage needs a player from
 * MakePlayer.
 */
#include "tests/player/ExtrasFixture.h"

#include "shell/common/CopyData.h"
#include "shell/common/FileUtils.h"
#include "tests/support/Harness.h"

namespace {

const wchar_t kGameUrl[] = L"http://127.0.0.1:9/?m=game&gid=7&sid=3";

}  // namespace

ExtrasTest::ExtrasTest() : m_received(ReceivedCommands()) {}

CString ExtrasTest::ProgramDir() {
    return GetModuleDir();
}

void ExtrasTest::SetUp() {
    // The list is reached through a free function, not owned by the fixture, so it may still hold
    // an earlier test's commands.
    ReceivedCommands().clear();
    ASSERT_TRUE(m_portal.IsReady()) << m_portal.Problem();
    m_cardHost = m_portal.OpenPrivateHost(L"portal");
    ASSERT_NE(m_cardHost.port, 0);
    const CString bin = ProgramDir() + L"bin";
    ::CreateDirectoryW(bin, nullptr);
    const CString ini = bin + L"\\Config.ini";
    ::DeleteFileW(ini);
    // Written before the portal entry below, so the test's own host wins if a role here has that
    // name.
    for (const auto& [role, base] : m_portal.Hosts()) {
        ::WritePrivateProfileStringW(L"hosts", role.c_str(), base.c_str(), ini);
    }
    ::WritePrivateProfileStringW(L"hosts", L"portal", m_cardHost.base.c_str(), ini);
    m_client = MakeRecordingClientWindow();
    ASSERT_TRUE(m_client);
}

void ExtrasTest::TearDown() {
    // The player goes before the client window it was created over, and while m_spans, which its
    // seam reads, still exists.
    m_player.reset();
    ::DestroyWindow(m_client);
    ::DeleteFileW(ProgramDir() + L"bin\\Config.ini");
}

CMainWnd& ExtrasTest::MakePlayer(const wchar_t* flag, PlayerSeams seams) {
    // Replaces any readSpans passed in. m_spans is read at call time, so ReadPage can change it
    // later.
    seams.readSpans = [this](IWebBrowser2*, std::vector<PageSpan>& spans) {
        spans = m_spans;
        return true;
    };
    m_player = std::make_unique<CMainWnd>(m_client, kGameUrl, flag, seams);
    EXPECT_TRUE(m_player->Create());
    m_player->ShowWindow(SW_SHOW);
    return *m_player;
}

void ExtrasTest::ReadPage(const wchar_t* spanText) {
    m_spans = {{L"apinuskbox", spanText}};
    ComPtr<IDispatch> top(m_player->GameBrowser().GetWebBrowser2());
    m_player->OnDocumentComplete(top.Get(), kGameUrl);
}

void ExtrasTest::SetCardReply(const std::string& body, int status, double delaySeconds, double trickleSeconds,
                              double trickleHeadersSeconds, double trickleChunkSeconds) {
    LoopbackRoute route;
    route.trickleSeconds = trickleSeconds;
    route.trickleHeadersSeconds = trickleHeadersSeconds;
    route.trickleChunkSeconds = trickleChunkSeconds;
    route.path = "/";
    route.port = m_cardHost.port;
    route.status = status;
    route.body = body;
    route.delaySeconds = delaySeconds;
    m_portal.SetRoute(L"card" + std::to_wstring(m_cardHost.port), route);
}

std::vector<std::string> ExtrasTest::CardRequests() const {
    return m_portal.RequestsFor("/", m_cardHost.port);
}
