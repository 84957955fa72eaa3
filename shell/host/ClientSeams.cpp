/*
 * Reads the system clock at 64-bit width, so times past 2038 still fit.
 */
#include "shell/host/ClientSeams.h"

#include <ctime>

int64_t UnixTimeNow() {
    return static_cast<int64_t>(_time64(nullptr));
}
