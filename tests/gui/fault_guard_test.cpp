// Foreign code that faults under a guard ends that call, and the program goes on.
#include <gtest/gtest.h>

#include "FaultGuard.h"

namespace {

// Each a fault of its own kind, as foreign code would raise it.
int* volatile nowhere = nullptr;
__attribute__((noinline)) void WriteThroughNull(void*)
{
    *nowhere = 1;
}

// Both volatile: 1 / x the compiler works out without a division.
volatile int dividend = 7, zero = 0, quotient = 0;
__attribute__((noinline)) void DivideByZero(void*)
{
    quotient = dividend / zero;
}

__attribute__((noinline)) void RunIllegalInstruction(void*)
{
    __builtin_trap();
}

__attribute__((noinline)) void Return(void* ran)
{
    *static_cast<bool*>(ran) = true;
}

}

TEST(FaultGuard, EachFaultEndsTheCallAndIsAnswered)
{
    const struct {
        void (*call)(void*);
        DWORD code;
        const char* described;
    } rows[] = {
        {WriteThroughNull, EXCEPTION_ACCESS_VIOLATION, "an access violation at "},
        {DivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO, "a division by zero at "},
        {RunIllegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION, "an illegal instruction at "},
    };
    for (const auto& row : rows) {
        std::optional<TProcessorFault> fault = RunFaultGuarded(row.call, nullptr);
        ASSERT_TRUE(fault) << row.described;
        EXPECT_EQ(fault->Code, row.code);
        // The fault lies inside the call that raised it.
        auto at = reinterpret_cast<uintptr_t>(fault->Address), start = reinterpret_cast<uintptr_t>(row.call);
        EXPECT_TRUE(at >= start && at < start + 64) << row.described;
        EXPECT_EQ(DescribeFault(*fault).rfind(row.described, 0), 0u) << DescribeFault(*fault);
    }
    // A call that returns is no fault, and the guard is gone after it.
    bool ran = false;
    EXPECT_FALSE(RunFaultGuarded(Return, &ran));
    EXPECT_TRUE(ran);
}

TEST(FaultGuard, TheInnermostGuardTakesTheFaultAndTheOuterGoesOn)
{
    int reachedAfterInner = 0;
    std::optional<TProcessorFault> inner;
    std::optional<TProcessorFault> outer = RunFaultGuarded([&] {
        inner = RunFaultGuarded(WriteThroughNull, nullptr);
        ++reachedAfterInner;
    });
    EXPECT_FALSE(outer);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Code, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(reachedAfterInner, 1);
    // And an outer guard takes what faults after its inner one ended.
    bool ran = false;
    outer = RunFaultGuarded([&ran] {
        RunFaultGuarded(Return, &ran);
        DivideByZero(nullptr);
    });
    EXPECT_TRUE(ran);
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->Code, EXCEPTION_INT_DIVIDE_BY_ZERO);
}
