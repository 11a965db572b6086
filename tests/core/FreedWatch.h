#pragma once
// What becomes of freed memory, in a test program that links FreedWatch.cpp,
// which replaces the program's global allocation and deallocation.
#include <cstddef>
#include <vector>

// Whether some objects were freed: while a watch stands, every address the
// program frees is crossed off its list. One watch at a time, one thread.
class FreedWatch {
public:
    explicit FreedWatch(std::vector<const void*> addresses);
    FreedWatch(const FreedWatch&) = delete;
    FreedWatch& operator=(const FreedWatch&) = delete;
    ~FreedWatch();

    bool AllFreed() const { return watched_.empty(); }

    // Called for every block the program frees.
    static void Freed(const void* address);

private:
    std::vector<const void*> watched_;
};

// A use of a freed object made to fail: while a trap stands, every block the
// program allocates gets pages of its own, which freeing the block takes
// away, then or later. A read or a write of a freed object then faults at
// once, instead of finding the object as it was or another one in its
// place. One trap at a time.
class FreedTrap {
public:
    FreedTrap();
    FreedTrap(const FreedTrap&) = delete;
    FreedTrap& operator=(const FreedTrap&) = delete;
    ~FreedTrap();

    // A block of pages of its own while a trap stands; else, or when the
    // trap's room is spent, null.
    static void* Allocate(std::size_t size);
    // Takes the pages of a block the trap gave away: answers whether it was
    // one.
    static bool Release(void* block);
};
