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
#include <string>
#include <vector>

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
    void Start(std::chrono::seconds deadline = std::chrono::seconds(20)) {
        s_current = this;
        m_deadline = std::chrono::steady_clock::now() + deadline;
        m_timer = ::SetTimer(nullptr, 0, 15, &ModalScript::Tick);
    }
    ~ModalScript() {
        if (m_timer) ::KillTimer(nullptr, m_timer);
        if (s_current == this) s_current = nullptr;
    }
    // Every step ran; otherwise the one it stopped at.
    bool Finished() const { return m_next >= m_steps.size(); }
    std::string StoppedAt() const { return Finished() ? "" : m_steps[m_next].what; }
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
            return;
        }
        while (script->m_next < script->m_steps.size() && !script->m_busy) {
            Step& step = script->m_steps[script->m_next];
            if (step.action) {
                // Moved past before it runs: a modal loop it opens runs the next steps.
                ++script->m_next;
                step.run();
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
    bool m_busy = false;
    bool m_forced = false;
    UINT_PTR m_timer = 0;
    std::chrono::steady_clock::time_point m_deadline;
};

}  // namespace harness
