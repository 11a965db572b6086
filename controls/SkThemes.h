#pragma once
// The themes the controls of the Sk units draw in: the built-in styles,
// whose values are a table compiled in and whose bitmaps are resources of
// the executable, and the interface of every themed control.
#include <cstdint>

#include "Colors.h"
#include "Graphics.h"

class TComponent;
class TskFileTheme;

enum TskUIStyle : uint8_t { FromThemeFile = 0, MacOS = 1, WinXP = 2, Ocean = 3, Silver = 4, Glass = 5 };

// What an item of the built-in table holds.
enum TskThemeItemKind : uint8_t { tkInteger = 0, tkColor = 1, tkBitmap = 2, tkBoolean = 3 };

// Items 1 to 48 of the built-in table that the controls read.
namespace skItem {
constexpr int Button = 1;
constexpr int ButtonTransparent = 2;
constexpr int TitleButtons = 5;
constexpr int TitleButtonsTransparent = 6;
constexpr int LeftButtonOffset = 7;
constexpr int RightButtonOffset = 8;
constexpr int TitleButtonTop = 9;
constexpr int TitleLeft = 10;
constexpr int TitleClient = 11;
constexpr int TitleRight = 12;
constexpr int FormMinWidth = 13;
constexpr int RoundCorner = 14;
constexpr int FormColor = 15;
constexpr int FormBorderColor = 16;
constexpr int FormBorderWidth = 17;
constexpr int MenuSelectedBorder = 18;
constexpr int MenuSelectedColor = 19;
constexpr int MenuSelectedFont = 20;
constexpr int MenuColor = 21;
constexpr int MenuFont = 22;
constexpr int MenuSideBar = 23;
constexpr int ControlBorder = 25;
constexpr int GroupBoxFont = 27;
constexpr int Count = 48;
}

// The item's value and kind for the styles MacOS to Glass; any other style
// or item gives kind tkInteger and -1. The style's top bit is not looked at.
int32_t ThemeTableLookup(TskUIStyle style, int item, TskThemeItemKind& kind);
// The value when the item is of that kind; otherwise 0 for a colour, -1 for
// an integer and false for a Boolean.
TColor GetThemeColor(TskUIStyle style, int item);
int GetThemeInt(TskUIStyle style, int item);
bool GetThemeBool(TskUIStyle style, int item);
// The bitmap resource the item names, of the executable's own module, into
// Bitmap; an item of another kind, one that names none, or a resource the
// executable lacks leaves Bitmap as it is.
void LoadThemeBitmap(TskUIStyle style, int item, TBitmap* bitmap);
// With FrameCount 0 the whole bitmap, else frame FrameIndex (from 1) of
// FrameCount equal frames side by side.
void GetThemeBitmap(TskUIStyle style, int item, TBitmap* graphic, int frameIndex, int frameCount);
// A bitmap resource of the executable by name, the same way.
void LoadSkinResource(const char* name, TBitmap& bitmap);

// A component that draws in a theme: a built-in style, or a file theme's
// values while its style is FromThemeFile and the theme is ready.
class IskThemed {
public:
    virtual TskUIStyle UIStyle() const = 0;
    virtual void SetUIStyle(TskUIStyle style) = 0;
    virtual TskFileTheme* FileTheme() const = 0;
    virtual void SetFileTheme(TskFileTheme* theme) = 0;

protected:
    ~IskThemed() = default;
};

// The frame of a form, which gives the controls of its form their style.
class IskFormFrame : public IskThemed {
protected:
    ~IskFormFrame() = default;
};

// The style of the first frame among the direct controls of Owner when it
// is a form; Ocean otherwise. Themed controls start in it.
TskUIStyle FormStyleOfOwner(TComponent* owner);
