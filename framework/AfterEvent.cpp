#include "framework/AfterEvent.h"

#include <utility>

bool AfterEventQueue::Add(HWND window, UINT message, std::function<void()> work) {
    if (!work) return false;
    m_works.push_back(std::move(work));
    if (::PostMessageW(window, message, 0, 0)) return true;
    m_works.pop_back();
    return false;
}

void AfterEventQueue::RunNext() {
    if (m_works.empty()) return;
    // Taken off first: the work may open a box whose loop runs the next one.
    std::function<void()> work = std::move(m_works.front());
    m_works.pop_front();
    work();
}
