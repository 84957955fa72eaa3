/*
 * Turns pairs of addresses into the bytes of x86 jumps, stored low byte first.
 */
#include "player/JumpPatch.h"

#include <limits>

namespace {

void PutLittleEndian(uint8_t* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

bool IsWithinRelativeReach(uint64_t from, uint64_t to) {
    const int64_t offset = static_cast<int64_t>(to - (from + kJumpPatchSize));
    return offset >= std::numeric_limits<int32_t>::min() && offset <= std::numeric_limits<int32_t>::max();
}

bool MakeRelativeJump(uint64_t from, uint64_t to, int addressBits, JumpPatch& patch) {
    uint64_t offset = 0;
    if (addressBits == 32) {
        // The subtraction wraps for a backward jump: from 0x2000 to 0x1000 it gives 0xFFFFEFFB,
        // which the processor adds as -0x1005.
        offset =
            static_cast<uint32_t>(static_cast<uint32_t>(to) - (static_cast<uint32_t>(from) + kJumpPatchSize));
    } else {
        if (!IsWithinRelativeReach(from, to)) return false;
        offset = to - (from + kJumpPatchSize);
    }
    patch[0] = 0xE9;
    PutLittleEndian(&patch[1], offset, 4);
    return true;
}

AbsoluteJump MakeAbsoluteJump(uint64_t to) {
    AbsoluteJump code = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
    // The address starts at byte 6, right behind the six-byte instruction, where rip+0 points.
    PutLittleEndian(&code[6], to, 8);
    return code;
}
