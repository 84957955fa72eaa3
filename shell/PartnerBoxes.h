#pragma once
// The two partner-box downloads (Marlo and Kimbo): their threads' handles
// and the progress the threads report. The threads write the counters
// (single 32-bit stores); the painter reads them.

#include <windows.h>

#include <atomic>

struct PartnerProgress {
    int done = 0;
    int total = 0;  // 0 while no download runs
};

class CPartnerBoxes {
public:
    CPartnerBoxes() = default;
    CPartnerBoxes(const CPartnerBoxes&) = delete;
    CPartnerBoxes& operator=(const CPartnerBoxes&) = delete;
    ~CPartnerBoxes() { CloseThreads(); }

    PartnerProgress Marlo() const { return {m_nMarloDone.load(), m_nMarloTotal.load()}; }
    PartnerProgress Kimbo() const { return {m_nKimboDone.load(), m_nKimboTotal.load()}; }
    // Closes the thread handles that are set.
    void CloseThreads();

private:
    HANDLE m_hMarloThread = nullptr;
    HANDLE m_hKimboThread = nullptr;
    std::atomic<int> m_nMarloTotal{0};
    std::atomic<int> m_nKimboTotal{0};
    std::atomic<int> m_nMarloDone{0};
    std::atomic<int> m_nKimboDone{0};
};
