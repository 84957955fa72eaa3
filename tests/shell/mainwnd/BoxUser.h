#pragma once
// A user at a modal box over the main window (the settings, message and
// repair boxes): the shared modal script waits for the box at its final
// width and runs the hands' script on it, with the real mouse and keyboard,
// while the box's modal loop runs on the test's thread. What the script
// checks it records; the test looks at it afterwards.

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/Harness.h"
#include "tests/support/ModalScript.h"

// The visible dialog of this process, if any.
inline HWND FindBox() {
    return harness::FindVisibleWindowOfClass(L"#32770", ::GetCurrentProcessId());
}

class BoxUser {
public:
    // The box is shown once it is at least minWidth wide.
    BoxUser(int minWidth, std::function<void(HWND box)> script,
            std::chrono::seconds deadline = std::chrono::seconds(60)) {
        m_script.AtWindow(
            [minWidth] {
                HWND box = FindBox();
                RECT r = {};
                return box && ::GetWindowRect(box, &r) && r.right - r.left >= minWidth ? box : nullptr;
            },
            std::move(script), "the box");
        m_script.Start(deadline);
    }
    bool Done() const { return m_script.Finished(); }
    // The box was still open when the script ended.
    bool Forced() const { return m_script.Forced(); }
    std::string StoppedAt() const { return m_script.StoppedAt(); }

private:
    harness::ModalScript m_script;
};
