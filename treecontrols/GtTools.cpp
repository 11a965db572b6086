#include "GtTools.h"

#include "Exceptions.h"
#include "Streams.h"

#include <algorithm>
#include <cstdint>

bool IsWin9x = false;
bool IsWin9xOSR2 = false;
bool IsWinNT = false;
bool IsWin2000Up = false;
bool IsWin98Up = false;
bool IsWinMe = false;

void DetectWindowsVersion(const OSVERSIONINFOA& version)
{
    const bool win9x = version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    IsWin9x = win9x;
    IsWin9xOSR2 = win9x && LOWORD(version.dwBuildNumber) >= 1000;
    IsWinNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT;
    IsWin2000Up = IsWinNT && version.dwMajorVersion >= 5;
    IsWin98Up = win9x && version.dwMinorVersion > 0;
    IsWinMe = win9x && version.dwMinorVersion >= 90;
}

namespace {

const bool versionDetected = [] {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(&version);
    DetectWindowsVersion(version);
    return true;
}();

}

void CenterGlyphRect(int glyphWidth, int outerWidth, int glyphHeight, int outerHeight, TRect& r)
{
    r.left = std::max(outerWidth / 2 - glyphWidth / 2, 0);
    r.right = std::min(r.left + glyphWidth - 1, r.left + outerWidth - 1);
    r.top = std::max(outerHeight / 2 - glyphHeight / 2, 0);
    r.bottom = std::min(r.top + glyphHeight - 1, r.top + outerHeight - 1);
}

bool WriteStringToStream(TStream& stream, const std::string& s)
{
    try {
        // A text longer than its 32-bit length can say is not written.
        if (s.size() > static_cast<size_t>(INT32_MAX)) return false;
        const auto length = static_cast<int32_t>(s.size());
        stream.WriteBuffer(&length, sizeof(length));
        if (length > 0) stream.WriteBuffer(s.data(), length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ReadStringFromStream(TStream& stream, std::string& s)
{
    try {
        int32_t length = 0;
        stream.ReadBuffer(&length, sizeof(length));
        if (length < 0) throw EReadError("Invalid string header read from the stream");
        // The text grows as its bytes arrive: a damaged length claims no
        // more memory than the stream holds.
        constexpr size_t Chunk = 64 * 1024;
        std::string text;
        while (text.size() < static_cast<size_t>(length)) {
            const size_t at = text.size();
            const size_t part = std::min(Chunk, static_cast<size_t>(length) - at);
            text.resize(at + part);
            stream.ReadBuffer(text.data() + at, static_cast<int32_t>(part));
        }
        s = std::move(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool PumpOneMessage()
{
    MSG msg;
    for (;;) {
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || msg.message == WM_QUIT) return false;
        // Only a message of the kind seen is taken: a quit posted meanwhile,
        // by a message sent while peeking, stays where its loop finds it. (A
        // range of 0 to 0 would take any message.)
        const UINT first = msg.message;
        const UINT last = first == WM_NULL ? WM_QUIT - 1 : first;
        if (PeekMessageA(&msg, nullptr, first, last, PM_REMOVE)) break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void PumpAllMessages()
{
    while (PumpOneMessage()) {
    }
}

const TGtMessagePump GtMessagePump;
void (*const PumpMessages)() = [] { GtMessagePump.PumpAllMessages(); };
