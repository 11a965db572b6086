/*
 * Tests the string helpers and the tool functions against fixed tables of input and expected
 * output. Currency text is parsed under a locale with a comma decimal separator, a space thousands
 * separator and "EUR" as its currency string. Version detection writes six global flags, so each
 * case reads all of them right after its own call. Strings go to a stream as a 32-bit length
 * followed by the raw bytes, and a damaged length must leave the target string as it was. The pump
 * test checks that WM_QUIT stays queued for the caller's own loop.
 */
#include "GtStrUtils.h"
#include "GtTools.h"

#include "Streams.h"
#include "SysUtils.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct TCurrencyCase {
    const char* text;
    TGtCurrency value;  // ten-thousandths
};

TEST(GtStrUtils, ReadsAmountsFromFreeText)
{
    TFormatSettings locale;
    locale.DecimalSeparator = ',';
    locale.ThousandSeparator = ' ';
    locale.CurrencyString = "EUR";
    constexpr TGtCurrency Max = std::numeric_limits<TGtCurrency>::max();
    // Values are in ten-thousandths: "12,5" gives 125000. Brackets and a trailing or spaced minus
    // make a value negative. Digits on both sides of the currency string join, so "7 EUR 8" gives
    // 78. A second separator ends the number ("1.2.3" gives 1.2). Extra decimals are cut, not
    // rounded: "0.12345678" gives 1234, not 1235. A stray letter ends the number, so "3.14159x9"
    // gives 31415. Values too large clamp to Max and -Max.
    const TCurrencyCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"12.5", 125000},
        {"12,5", 125000},
        {"(12)", -120000},
        {"12-", -120000},
        {"- 5", -50000},
        {"1 234,5", 12345000},
        {"EUR 7", 70000},
        {"-7 EUR", -70000},
        {"7 EUR 8", 78 * 10000},
        {"1.2.3", 12000},
        {"0.12345678", 1234},
        {"3.14159x9", 31415},
        {"99999999999999999999", Max},
        {"-99999999999999999999.5", -Max},
    };
    for (const TCurrencyCase& c : cases) {
        // Names the input text in any failure message, since every case shares one EXPECT line.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCurrencyText(c.text, locale), c.value);
    }
}

TEST(GtStrUtils, ComparesTextsIgnoringCase)
{
    EXPECT_TRUE(TextEqualsNoCase("Original", "ORIGINAL"));
    EXPECT_FALSE(TextEqualsNoCase("auto", "autos"));
    EXPECT_TRUE(TextEqualsNoCase("", ""));
}

TEST(GtTools, TellsWindowsVersionsApart)
{
    struct TVersionCase {
        DWORD platform, major, minor, build;
        bool win9x, osr2, nt, win2000Up, win98Up, me;
    };
    // Build 0x04001111 with minor 0 counts as OSR2 while build 950 does not. Minor 10 sets
    // Win98Up, and minor 90 sets both Win98Up and Me. NT 10.0 sets Win2000Up, while NT 4.0 sets
    // only IsWinNT.
    const TVersionCase cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950, true, false, false, false, false, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x04001111, true, true, false, false, false, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222, true, true, false, false, true, false},
        {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000, true, true, false, false, true, true},
        {VER_PLATFORM_WIN32_NT, 4, 0, 1381, false, false, true, false, false, false},
        {VER_PLATFORM_WIN32_NT, 10, 0, 19045, false, false, true, true, false, false},
    };
    for (const TVersionCase& c : cases) {
        SCOPED_TRACE(c.build);
        // Zero-initialised, so every field the case leaves unset is zero.
        OSVERSIONINFOA version{};
        version.dwPlatformId = c.platform;
        version.dwMajorVersion = c.major;
        version.dwMinorVersion = c.minor;
        version.dwBuildNumber = c.build;
        DetectWindowsVersion(version);
        EXPECT_EQ(IsWin9x, c.win9x);
        EXPECT_EQ(IsWin9xOSR2, c.osr2);
        EXPECT_EQ(IsWinNT, c.nt);
        EXPECT_EQ(IsWin2000Up, c.win2000Up);
        EXPECT_EQ(IsWin98Up, c.win98Up);
        EXPECT_EQ(IsWinMe, c.me);
    }
}

// A stream of a 32-bit length and the bytes after it.
void Put(TMemoryStream& stream, int32_t length, const std::string& bytes)
{
    // The length goes out as given even when it disagrees with the bytes, so a test can forge a
    // damaged header.
    stream.WriteBuffer(&length, sizeof(length));
    // An empty payload writes nothing after the length.
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Rewinds so the reader starts at the length field.
    stream.SetPosition(0);
}

TEST(GtTools, StringsRoundTripThroughStreams)
{
    TMemoryStream stream;
    // Nine bytes with a NUL inside: only the length prefix, never a terminator, can bring this
    // back whole.
    const std::string text("tree\0item", 9);
    ASSERT_TRUE(WriteStringToStream(stream, text));
    ASSERT_TRUE(WriteStringToStream(stream, ""));
    // Four bytes of length plus nine of text, then four bytes of length alone for the empty
    // string.
    EXPECT_EQ(stream.GetSize(), 4 + 9 + 4);
    stream.SetPosition(0);
    // Both start non-empty, so the reads must replace them, the empty string included.
    std::string first = "old";
    std::string second = "old";
    EXPECT_TRUE(ReadStringFromStream(stream, first));
    EXPECT_TRUE(ReadStringFromStream(stream, second));
    EXPECT_EQ(first, text);
    EXPECT_EQ(second, "");
}

TEST(GtTools, DamagedStringsLeaveTheOldValue)
{
    struct TDamage {
        const char* name;
        int32_t length;
        std::string bytes;
    };
    const TDamage cases[] = {
        {"negative length", -1, "abc"},
        {"cut short", 5, "abc"},
        // A length no stream here holds: refused without taking 2 GB.
        {"huge length", std::numeric_limits<int32_t>::max(), "abc"},
    };
    for (const TDamage& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream;
        Put(stream, c.length, c.bytes);
        std::string s = "kept";
        // A refused read reports false and leaves the string untouched.
        EXPECT_FALSE(ReadStringFromStream(stream, s));
        EXPECT_EQ(s, "kept");
    }
    // An empty stream lacks even the four bytes of length.
    TMemoryStream empty;
    std::string s = "kept";
    EXPECT_FALSE(ReadStringFromStream(empty, s));
}

// Counts WM_APP messages that reach the window; the pump test reads it afterwards.
int appMessages = 0;

LRESULT CALLBACK CountingProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_APP) ++appMessages;
    return DefWindowProcA(window, msg, wParam, lParam);
}

TEST(GtTools, PumpLeavesTheQuitMessageToItsLoop)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = CountingProc;
    windowClass.lpszClassName = "GtPumpTest";
    RegisterClassA(&windowClass);
    // HWND_MESSAGE makes a message-only window, which is never shown.
    HWND window = CreateWindowA("GtPumpTest", "", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
    PostMessageA(window, WM_APP, 0, 0);
    // A WM_NULL between the two WM_APP messages must not stop the pump.
    PostMessageA(window, WM_NULL, 0, 0);
    PostMessageA(window, WM_APP, 0, 0);
    // The quit message is posted after the three window messages.
    PostQuitMessage(7);
    // Must dispatch both WM_APP messages and stop at WM_QUIT without taking it out of the queue.
    PumpAllMessages();
    EXPECT_EQ(appMessages, 2);
    // With only WM_QUIT waiting, a single pump step reports false.
    EXPECT_FALSE(PumpOneMessage());
    MSG msg;
    // The quit message is still there, with the exit code 7 it was posted with.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(window);
}

}
