#pragma once
// The host's COM entry points are called from the player's own frames, which
// know nothing of C++ exceptions: none may leave an entry. Whatever its body
// raises answers E_FAIL.
#include <windows.h>

template <class Body>
HRESULT ComEntry(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return E_FAIL;
    }
}
