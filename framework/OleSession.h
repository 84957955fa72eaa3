#pragma once
// OLE (COM in a single-threaded apartment, plus drag and drop, the clipboard
// and in-place activation) for the thread that makes the session, until the
// session ends. Every successful OleInitialize needs its OleUninitialize on
// the same thread, including the S_FALSE of a thread that already had one;
// a failed start needs none.

class OleSession {
public:
    OleSession();
    ~OleSession();
    OleSession(const OleSession&) = delete;
    OleSession& operator=(const OleSession&) = delete;

    bool IsStarted() const { return m_started; }

private:
    bool m_started = false;
};
