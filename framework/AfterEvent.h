#pragma once
// Work a window does once the message it handles now has returned. For a
// handler whose work may open a box (a modal dialog, the system's error box
// behind a shell open), in whose loop the handler's own window can be closed
// and deleted: the handler queues the work on a window that outlives it and
// touches nothing of itself afterwards. The owning window posts itself one
// message per work and runs the next work when it takes one.

#include <windows.h>

#include <deque>
#include <functional>

class AfterEventQueue {
public:
    // Queues the work and posts `message` to the window; false, and nothing
    // queued, when the post fails (the work is then not done at all, rather
    // than inside the event).
    bool Add(HWND window, UINT message, std::function<void()> work);
    // Runs the work that has waited longest; nothing when none waits (any
    // program may post the message).
    void RunNext();
    // Works still due when their window goes would act on what is gone.
    void Clear() { m_works.clear(); }

private:
    std::deque<std::function<void()>> m_works;
};
