#include "FaultGuard.h"

#include <cstdint>
#include <cstdio>

namespace {

struct TGuard {
    // __builtin_setjmp's buffer: five words.
    void* Jump[5];
    TProcessorFault Fault;
    TGuard* Outer;
};

// The thread's innermost guard. A TLS slot rather than thread_local: the
// handler reads it in the middle of a fault, where nothing may allocate.
DWORD GuardSlot()
{
    static const DWORD slot = TlsAlloc();
    return slot;
}

bool IsProcessorFault(DWORD code)
{
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
        return true;
    default:
        // A stack overflow leaves no stack to go on with; exceptions raised
        // on purpose, C++ ones included, have their own handlers.
        return false;
    }
}

// Where a guarded fault resumes: back to the guard's own frame.
[[noreturn]] __attribute__((noinline)) void LeaveFault()
{
    auto* guard = static_cast<TGuard*>(TlsGetValue(GuardSlot()));
    __builtin_longjmp(guard->Jump, 1);
}

// Runs before any frame-based handler: a guard takes a fault even where the
// guarded code would have handled it itself (which is why such code is not
// guarded).
LONG CALLBACK OnFault(EXCEPTION_POINTERS* info)
{
    auto* guard = static_cast<TGuard*>(TlsGetValue(GuardSlot()));
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    if (!guard || !IsProcessorFault(code)) return EXCEPTION_CONTINUE_SEARCH;
    guard->Fault = {code, info->ExceptionRecord->ExceptionAddress};
    // Resumed as though the faulting code had called LeaveFault, on its own
    // stack a little further down and aligned as at a call.
    CONTEXT& context = *info->ContextRecord;
#ifdef _WIN64
    context.Rsp = ((context.Rsp - 256) & ~uintptr_t(15)) - 8;
    context.Rip = reinterpret_cast<uintptr_t>(&LeaveFault);
#else
    context.Esp = ((context.Esp - 256) & ~uintptr_t(15)) - 4;
    context.Eip = reinterpret_cast<uintptr_t>(&LeaveFault);
#endif
    return EXCEPTION_CONTINUE_EXECUTION;
}

void InstallHandler()
{
    static const bool installed = [] {
        GuardSlot();
        return AddVectoredExceptionHandler(1, OnFault) != nullptr;
    }();
    (void)installed;
}

}

std::optional<TProcessorFault> RunFaultGuarded(void (*call)(void*), void* data)
{
    InstallHandler();
    const DWORD slot = GuardSlot();
    TGuard guard{};
    guard.Outer = static_cast<TGuard*>(TlsGetValue(slot));
    if (__builtin_setjmp(guard.Jump)) {
        TlsSetValue(slot, guard.Outer);
        return guard.Fault;
    }
    TlsSetValue(slot, &guard);
    call(data);
    TlsSetValue(slot, guard.Outer);
    return std::nullopt;
}

std::string DescribeFault(const TProcessorFault& fault)
{
    const char* kind = "a processor fault";
    switch (fault.Code) {
    case EXCEPTION_ACCESS_VIOLATION: kind = "an access violation"; break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: kind = "an illegal instruction"; break;
    case EXCEPTION_PRIV_INSTRUCTION: kind = "a privileged instruction"; break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: kind = "a division by zero"; break;
    case EXCEPTION_INT_OVERFLOW: kind = "an integer overflow"; break;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: kind = "an array bound exceeded"; break;
    case EXCEPTION_DATATYPE_MISALIGNMENT: kind = "a misaligned access"; break;
    case EXCEPTION_IN_PAGE_ERROR: kind = "a page that could not be read in"; break;
    default: break;
    }
    char address[2 * sizeof(void*) + 1];
    std::snprintf(address, sizeof address, "%0*llX", int(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(fault.Address)));
    return std::string(kind) + " at " + address;
}
