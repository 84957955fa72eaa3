#pragma once
// The player window's extras under test: a stand-in client window in this
// process that records the copy-data it gets, a player window over it with a
// fake page document, and the loopback portal with a host of the test's own
// for the newbie-card requests.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/MainWnd.h"
#include "tests/player/RecordingClient.h"
#include "tests/support/LoopbackPortal.h"

class ExtrasTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CMainWnd& MakePlayer(const wchar_t* flag = L"0", PlayerSeams seams = PlayerSeams());
    // The game page completes with this text in its "apinuskbox" span.
    void ReadPage(const wchar_t* spanText);
    // The portal's answer to the card request; trickleSeconds > 0 sends its
    // body one byte at a time, that long apart, trickleHeadersSeconds > 0 its
    // header lines, trickleChunkSeconds > 0 the first chunk line of its body
    // sent chunked.
    void SetCardReply(const std::string& body, int status = 200, double delaySeconds = 0,
                      double trickleSeconds = 0, double trickleHeadersSeconds = 0,
                      double trickleChunkSeconds = 0);
    std::vector<std::string> CardRequests() const;
    static CString ProgramDir();

    HWND m_client = nullptr;
    std::unique_ptr<CMainWnd> m_player;
    std::vector<PageSpan> m_spans;
    LoopbackPortal m_portal;
    LoopbackHost m_cardHost;
    std::vector<ReceivedCommand>& m_received;

public:
    ExtrasTest();
};
