#pragma once
// Runs a test program out of memory once: a test program that links
// FailingAllocation.cpp has its global allocation replaced there, and the
// next allocation of the size asked for on the asking thread raises
// std::bad_alloc.
#include <cstddef>

void FailNextAllocation(std::size_t size);
