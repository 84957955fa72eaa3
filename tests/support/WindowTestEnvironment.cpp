/*
 * Registers a Google Test environment and listener during static initialization, so SetUp builds
 * the sessions before the first test and TearDown deletes them after the last. One global pointer
 * carries them to TestApp and the listener, and it is null outside that span.
 */
#include "tests/support/WindowTestEnvironment.h"

#include <gtest/gtest.h>
#include <ole2.h>

#include <memory>

#include "framework/skin/GdiPlusSession.h"
#include "framework/WinApp.h"

namespace harness {

namespace {

// Started in the order a program starts them, stopped in reverse.
struct WindowTestSessions {
    WindowTestSessions() : oleStarted(SUCCEEDED(::OleInitialize(nullptr))) {}
    ~WindowTestSessions() {
        // Reset by hand because members are destroyed only after this body ends, which would put
        // them behind OleUninitialize.
        app.reset();
        gdiplus.reset();
        if (oleStarted) ::OleUninitialize();
    }
    // Declared first because members initialize in declaration order: OLE has to be up before the
    // two sessions below are made.
    bool oleStarted;
    std::unique_ptr<GdiplusSession> gdiplus = std::make_unique<GdiplusSession>();
    std::unique_ptr<CWinApp> app = std::make_unique<CWinApp>();
};

WindowTestSessions* g_sessions = nullptr;

class WindowTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_sessions = new WindowTestSessions;
        ASSERT_TRUE(g_sessions->gdiplus->IsStarted());
    }
    void TearDown() override {
        delete g_sessions;
        g_sessions = nullptr;
    }
};

class AfterEachTest : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (g_sessions) g_sessions->app->m_pMainWnd = nullptr;
        DrainQuitMessages();
    }
};

// Installed when the library's object file is linked in, before main runs.
const bool g_installed = [] {
    ::testing::AddGlobalTestEnvironment(new WindowTestEnvironment);
    ::testing::UnitTest::GetInstance()->listeners().Append(new AfterEachTest);
    return true;
}();

}  // namespace

CWinApp& TestApp() {
    // Valid only between SetUp and TearDown, since the pointer is dereferenced unchecked.
    return *g_sessions->app;
}

void DrainQuitMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

}  // namespace harness
