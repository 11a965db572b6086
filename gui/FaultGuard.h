#pragma once
// Code the program does not own (a system function, a library's) run so that
// a processor fault inside it ends that call, not the program.
#include <windows.h>

#include <optional>
#include <string>
#include <type_traits>

// A processor fault: an access violation, an illegal or privileged
// instruction, an integer division by zero or overflow, a misaligned access
// or a page that could not be read in.
struct TProcessorFault {
    DWORD Code = 0;
    void* Address = nullptr;
};

// Runs Call(Data). A processor fault inside Call, on this thread, ends Call
// where it stands and is answered; none of Call's frames is unwound, so Call
// must hold nothing that needs ending then: a call into foreign code, not
// into code of ours with locks or destructors, nor into code that handles its
// own faults (the guard takes them first). A fault on another thread, or
// outside Call, is none of the guard's. Guards nest: the innermost one takes
// the fault.
std::optional<TProcessorFault> RunFaultGuarded(void (*call)(void*), void* data);

template <class Call>
std::optional<TProcessorFault> RunFaultGuarded(Call&& call)
{
    return RunFaultGuarded([](void* data) { (*static_cast<std::remove_reference_t<Call>*>(data))(); },
                           const_cast<void*>(static_cast<const void*>(&call)));
}

// "an access violation at 00000001400015C3", and so on for each kind.
std::string DescribeFault(const TProcessorFault& fault);
