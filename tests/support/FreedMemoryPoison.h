#pragma once
// Freed memory that a test can tell from live memory. A freed object keeps
// its old bytes until the heap reuses them, so a use after free mostly
// passes unseen. While a FreedMemoryPoison lives, every block given back
// through operator delete (by any thread) is filled with kFreedFill and
// held back from reuse, up to a bound; a call through a freed object's
// function pointers then faults, as it does on a user's machine once the
// memory has been reused; such a fault ends the process with the fault's
// code through the filter every test program has (tests/support/EndOnFault.h).
//
// Built as an object library and linked into a test executable, never into
// a program: it replaces that executable's operator new and delete (plain
// malloc and free while no FreedMemoryPoison lives).

#include <cstddef>

class FreedMemoryPoison {
public:
    static constexpr unsigned char kFreedFill = 0xDD;

    FreedMemoryPoison();
    // Gives the held blocks back to the heap once the last one ends.
    ~FreedMemoryPoison();
    FreedMemoryPoison(const FreedMemoryPoison&) = delete;
    FreedMemoryPoison& operator=(const FreedMemoryPoison&) = delete;

    // Blocks filled since the process started.
    static size_t FilledCount();
};
