/*
 * Closes the set thread handles without stopping the threads; repeat calls do nothing.
 */
#include "shell/PartnerBoxes.h"

#include <initializer_list>

void CPartnerBoxes::CloseThreads() {
    for (HANDLE* thread : {&m_hMarloThread, &m_hKimboThread}) {
        if (*thread) {
            ::CloseHandle(*thread);
            *thread = nullptr;
        }
    }
}
