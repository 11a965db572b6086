#include "FreedWatch.h"

#include <windows.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace {

FreedWatch* active = nullptr;

// The trap's room: addresses reserved once, handed out a page at a time and
// never again, so that a freed block's pages stay unreadable.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kRoom = std::size_t(4) << 30;
// Before each block, its length in pages' bytes; the block itself keeps the
// alignment the allocation promises.
constexpr std::size_t kHeader = 16;
char* room = nullptr;
std::size_t roomUsed = 0;
bool trapping = false;
SRWLOCK roomLock = SRWLOCK_INIT;

// The global allocation and deallocation of the program, replaced here, in
// a unit of their own: nothing inlines them into code that pairs a new with
// a free.
void Deallocate(void* block) noexcept
{
    FreedWatch::Freed(block);
    if (!FreedTrap::Release(block)) std::free(block);
}

}

FreedWatch::FreedWatch(std::vector<const void*> addresses) : watched_(std::move(addresses))
{
    active = this;
}

FreedWatch::~FreedWatch()
{
    active = nullptr;
}

void FreedWatch::Freed(const void* address)
{
    if (active) std::erase(active->watched_, address);
}

FreedTrap::FreedTrap()
{
    if (!room) room = static_cast<char*>(VirtualAlloc(nullptr, kRoom, MEM_RESERVE, PAGE_NOACCESS));
    trapping = room != nullptr;
}

FreedTrap::~FreedTrap()
{
    // The blocks it gave away live on as long as they are not freed.
    trapping = false;
}

void* FreedTrap::Allocate(std::size_t size)
{
    if (!trapping || size > kRoom) return nullptr;
    const std::size_t bytes = (size + kHeader + kPage - 1) / kPage * kPage;
    AcquireSRWLockExclusive(&roomLock);
    char* base = roomUsed + bytes <= kRoom ? room + roomUsed : nullptr;
    if (base) roomUsed += bytes;
    ReleaseSRWLockExclusive(&roomLock);
    if (!base || !VirtualAlloc(base, bytes, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
    *reinterpret_cast<std::size_t*>(base) = bytes;
    return base + kHeader;
}

bool FreedTrap::Release(void* block)
{
    char* at = static_cast<char*>(block);
    if (!room || at < room || at >= room + kRoom) return false;
    char* base = at - kHeader;
    VirtualFree(base, *reinterpret_cast<std::size_t*>(base), MEM_DECOMMIT);
    return true;
}

void* operator new(std::size_t size)
{
    if (void* block = FreedTrap::Allocate(size)) return block;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    Deallocate(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Deallocate(block);
}
