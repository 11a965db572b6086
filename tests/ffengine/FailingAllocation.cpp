#include "FailingAllocation.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> failingSize = 0;
std::atomic<DWORD> failingThread = 0;

}

void FailNextAllocation(std::size_t size)
{
    failingThread = GetCurrentThreadId();
    failingSize = size;
}

// In a unit of their own: nothing inlines them into code that pairs a new with a free.
void* operator new(std::size_t size)
{
    if (size && size == failingSize && GetCurrentThreadId() == failingThread && failingSize.exchange(0) == size)
        throw std::bad_alloc();
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
