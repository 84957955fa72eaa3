#pragma once
// The one driver of modal loops in the tests: steps run on the test's thread
// from a thread timer while a modal loop (a dialog's, a message box's, a
// menu's) pumps it, so the loop under test is the real one. A wait step
// holds until its condition is true; an action step runs once (and may
// itself open a modal loop, inside which the following steps go on). Past
// the deadline every dialog of the thread is closed, so that a broken script
// fails the test instead of hanging it; Forced() says it happened.
//
//   ModalScript script;
//   script.Until([&] { return Box() != nullptr; }, "the box")
//         .Do([&] { Xdotool("key Return"); });
//   script.Start();
//   EXPECT_EQ(dialog.DoModal(), IDOK);
//   EXPECT_TRUE(script.Finished()) << script.StoppedAt();

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

namespace harness {

class ModalScript {
public:
    ModalScript& Until(std::function<bool()> condition, const char* what) {
        m_steps.push_back({std::move(condition), what, false});
        return *this;
    }
    ModalScript& Do(std::function<void()> action) {
        m_steps.push_back({[action] {
                               action();
                               return true;
                           },
                           "action", true});
        return *this;
    }
    // A user's hands at a window: waits until find() gives it, runs the
    // hands on it (they may wait on conditions through the one pump, but
    // must not open a modal loop and then act in it: write those as steps),
    // then waits for the window to go. A window the hands left open is
    // cancelled, and Forced() says so.
    ModalScript& AtWindow(std::function<HWND()> find, std::function<void(HWND)> hands, const char* what) {
        auto window = std::make_shared<HWND>(nullptr);
        Until([find, window] { return (*window = find()) != nullptr; }, what);
        Do([this, hands, window] {
            hands(*window);
            if (!WaitUntil([window] { return !::IsWindowVisible(*window); }, 10000)) {
                m_forced = true;
                ::PostMessageW(*window, WM_COMMAND, IDCANCEL, 0);
            }
        });
        return *this;
    }
    // What ends the loops past the deadline where closing the dialogs does
    // not (a main dialog that only hides, a menu): run once, after the close.
    ModalScript& OnDeadline(std::function<void()> end) {
        m_onDeadline = std::move(end);
        return *this;
    }
    void Start(std::chrono::seconds deadline = std::chrono::seconds(20)) {
        s_current = this;
        m_deadline = std::chrono::steady_clock::now() + deadline;
        m_timer = ::SetTimer(nullptr, 0, 15, &ModalScript::Tick);
    }
    ~ModalScript() {
        if (m_timer) ::KillTimer(nullptr, m_timer);
        if (s_current == this) s_current = nullptr;
    }
    // Every step ran to its end; otherwise the one it stopped at.
    bool Finished() const { return m_next >= m_steps.size() && m_running == 0; }
    std::string StoppedAt() const {
        if (Finished()) return "";
        return m_next < m_steps.size() ? m_steps[m_next].what : "the last action, still running";
    }
    // The deadline closed the dialogs that were left open.
    bool Forced() const { return m_forced; }

private:
    struct Step {
        std::function<bool()> run;
        const char* what;
        bool action;
    };

    static VOID CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        ModalScript* script = s_current;
        if (!script) return;
        if (std::chrono::steady_clock::now() > script->m_deadline) {
            script->m_forced = CloseThreadDialogs() || script->m_forced;
            if (script->m_onDeadline) {
                script->m_forced = true;
                auto end = std::move(script->m_onDeadline);
                script->m_onDeadline = nullptr;
                end();
            }
            return;
        }
        while (script->m_next < script->m_steps.size() && !script->m_busy) {
            Step& step = script->m_steps[script->m_next];
            if (step.action) {
                // Moved past before it runs: a modal loop it opens runs the next steps.
                ++script->m_next;
                ++script->m_running;
                step.run();
                --script->m_running;
                continue;
            }
            script->m_busy = true;
            const bool done = step.run();
            script->m_busy = false;
            if (!done) return;
            ++script->m_next;
        }
    }
    static BOOL CALLBACK CloseOne(HWND window, LPARAM closed) {
        wchar_t name[16] = {};
        ::GetClassNameW(window, name, 16);
        if (lstrcmpW(name, L"#32770") == 0 && ::IsWindowVisible(window)) {
            ::PostMessageW(window, WM_CLOSE, 0, 0);
            *reinterpret_cast<bool*>(closed) = true;
        }
        return TRUE;
    }
    static bool CloseThreadDialogs() {
        bool closed = false;
        ::EnumThreadWindows(::GetCurrentThreadId(), &CloseOne, reinterpret_cast<LPARAM>(&closed));
        return closed;
    }

    inline static ModalScript* s_current = nullptr;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    int m_running = 0;  // actions on the stack
    bool m_busy = false;
    bool m_forced = false;
    UINT_PTR m_timer = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::function<void()> m_onDeadline;
};

}  // namespace harness
