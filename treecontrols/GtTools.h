#pragma once
// Small tools of the tree family: the Windows version flags, integer
// helpers, length-prefixed strings in streams and a message pump.
#include "Geometry.h"
#include "MaxMin.h"
#include "Persistent.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <string>

class TStream;

// Set from the system's version record when the program starts.
extern bool IsWin9x;
extern bool IsWin9xOSR2;
extern bool IsWinNT;
extern bool IsWin2000Up;
extern bool IsWin98Up;
extern bool IsWinMe;
void DetectWindowsVersion(const OSVERSIONINFOA& version);

// IntMax and IntMin are the utility units' own (MaxMin.h).
inline bool IntInRange(int low, int high, int x)
{
    return low <= x && x <= high;
}

// Sums of widths and positions are counted in 64 bits and held to the
// 32-bit range where they meet the system.
inline int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// BeginUpdate for as long as the scope lasts, EndUpdate however it ends.
// The end of the outermost update carries out the work marked meanwhile,
// whose event handlers may raise: that passes on to the caller. When the
// scope ends because something raised already, the update is ended all the
// same, and a second exception from its work gives way to the first, which
// is the one the caller hears of.
template <class T>
class TGtUpdateScope {
public:
    explicit TGtUpdateScope(T& target) : target_(target), raised_(std::uncaught_exceptions())
    {
        target_.BeginUpdate();
    }
    ~TGtUpdateScope() noexcept(false)
    {
        if (std::uncaught_exceptions() == raised_) {
            target_.EndUpdate();
            return;
        }
        try {
            target_.EndUpdate();
        } catch (...) {
            // The exception on its way is the one reported.
        }
    }
    TGtUpdateScope(const TGtUpdateScope&) = delete;
    TGtUpdateScope& operator=(const TGtUpdateScope&) = delete;

private:
    T& target_;
    const int raised_;
};

// Centres a glyph in an outer box: R's left and top become the glyph's
// place at the box's origin, right and bottom its last column and row,
// cut to the box.
void CenterGlyphRect(int glyphWidth, int outerWidth, int glyphHeight, int outerHeight, TRect& r);

// A signed 32-bit little-endian length, then the bytes. Neither raises:
// they answer False when the stream fails. A failed read leaves S as it
// was; a negative length is refused.
bool WriteStringToStream(TStream& stream, const std::string& s);
bool ReadStringFromStream(TStream& stream, std::string& s);

// Handles one waiting message of the thread; False when none waits. A quit
// message is left in the queue, for the loop that owns it, and also
// answers False.
bool PumpOneMessage();
void PumpAllMessages();

// The pump as an object, for code that holds one: the unit keeps one for
// the life of the program, and PumpMessages calls its PumpAllMessages.
class TGtMessagePump : public TObject {
public:
    std::string ClassName() const override { return "TGtMessagePump"; }
    void PumpAllMessages() const { ::PumpAllMessages(); }
};
extern const TGtMessagePump GtMessagePump;
extern void (*const PumpMessages)();
