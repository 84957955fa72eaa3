#pragma once
// The bytes that redirect a function: a five-byte relative jump written over
// its first instructions, and, where that jump cannot reach (a 64-bit process
// whose target lies more than 2 GB away), a relay near the function that
// jumps on to an absolute address. Pure arithmetic on addresses, so that the
// bytes of both builds can be checked here where only one of them runs.

#include <array>
#include <cstdint>

constexpr int kJumpPatchSize = 5;
using JumpPatch = std::array<uint8_t, kJumpPatchSize>;

// 0xE9 and the little-endian 32-bit offset from the end of the five bytes at
// `from` to `to`. With 32-bit addresses every target is reachable (the offset
// wraps around the address space); with 64-bit ones only a target within a
// signed 32-bit offset is. False, patch untouched, when it is not.
bool MakeRelativeJump(uint64_t from, uint64_t to, int addressBits, JumpPatch& patch);

// The relay's code: "jmp qword ptr [rip+0]" (FF 25 00000000) followed by the
// 64-bit little-endian address it jumps to.
constexpr int kAbsoluteJumpSize = 14;
using AbsoluteJump = std::array<uint8_t, kAbsoluteJumpSize>;
AbsoluteJump MakeAbsoluteJump(uint64_t to);

// Whether a relative jump at `from` reaches `to` (64-bit addresses).
bool IsWithinRelativeReach(uint64_t from, uint64_t to);
