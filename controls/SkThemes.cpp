/*
 * Holds the built-in themes as a compiled table of 48 rows, one per item, each with a kind and
 * five values for the styles MacOS to Glass. Every lookup goes through ThemeTableLookup. The typed
 * getters return the value only when the row's kind matches, and a fixed default otherwise. Bitmap
 * rows hold indexes into BitmapNames, and the loaders turn those names into bitmap resources of
 * the executable, cutting out one frame of a strip when asked. FormStyleOfOwner gives new themed
 * controls their starting style from the frame on their form.
 */
#include "SkThemes.h"

#include <windows.h>

#include <array>

#include "Forms.h"
#include "SkPublic.h"

namespace {

// One value per style, MacOS to Glass; bitmap items index BitmapNames.
struct TThemeRow {
    // Tells how Values are read: as integers, as colours, as Booleans, or as indexes into
    // BitmapNames.
    TskThemeItemKind Kind;
    // Indexed by style minus MacOS, so MacOS is 0 and Glass is 4.
    std::array<int32_t, 5> Values;
};

// Short aliases that keep each table row on one line.
constexpr TskThemeItemKind I = tkInteger, C = tkColor, B = tkBitmap, L = tkBoolean;

// The bitmap resources the table names; "" is no bitmap.
constexpr const char* BitmapNames[] = {
    "",
#define SK_STYLE_BITMAPS(part) "MACOS_" part, "WINXP_" part, "OCEAN_" part, "SILVER_" part, "GLASS_" part
    SK_STYLE_BITMAPS("BUTTON"),           SK_STYLE_BITMAPS("CHECKBOX"),        SK_STYLE_BITMAPS("RADIOBUTTON"),
    SK_STYLE_BITMAPS("TITLEBTN"),         SK_STYLE_BITMAPS("TITLE_LEFT"),      SK_STYLE_BITMAPS("TITLE_CLIENT"),
    SK_STYLE_BITMAPS("TITLE_RIGHT"),      SK_STYLE_BITMAPS("PROGRESSBAR"),     SK_STYLE_BITMAPS("TRACKBAR_BAR"),
    SK_STYLE_BITMAPS("TRACKBAR_SLIDER"),  SK_STYLE_BITMAPS("TRACKBAR_SLIDER_V"), SK_STYLE_BITMAPS("SCROLLBAR_BUTTON"),
    SK_STYLE_BITMAPS("SCROLLBAR_TRACK"),  SK_STYLE_BITMAPS("CHECKLIST"),       SK_STYLE_BITMAPS("TAB"),
    SK_STYLE_BITMAPS("TAB_LINE"),         SK_STYLE_BITMAPS("SIDECHENNEL_HANDLE"), SK_STYLE_BITMAPS("SIDECHENNEL_BAR"),
#undef SK_STYLE_BITMAPS
    "MACOS_SCROLLBUTTON", "WINXP_SCROLLBUTTON", "MORE_SCROLLBUTTON",
};

// The five styles' bitmaps of one part: the part's place among the parts above.
constexpr std::array<int32_t, 5> Bitmaps(int part)
{
    // Index 0 is the empty name, so part p's five names start at 1 + 5p. For example, part 4 gives
    // 21 to 25, which are MACOS_TITLE_LEFT to GLASS_TITLE_LEFT.
    return {1 + 5 * part, 2 + 5 * part, 3 + 5 * part, 4 + 5 * part, 5 + 5 * part};
}
// Value 0 picks the empty name for every style, so items using this load nothing.
constexpr std::array<int32_t, 5> NoBitmap = {0, 0, 0, 0, 0};
// Eighteen parts of five names fill indexes 1 to 90, so the three scroll-button names sit at 91,
// 92 and 93. Row 38 gives Ocean, Silver and Glass the same index, 93.
constexpr int ScrollButtons = 1 + 5 * 18;

// Row item-1 holds item. The count is fixed by skItem::Count, which ThemeTableLookup also uses as
// its upper bound.
constexpr TThemeRow BuiltInThemeTable[skItem::Count] = {
    {B, Bitmaps(0)},                                              // 1 button faces
    {L, {1, 0, 0, 0, 1}},                                         // 2 button transparent
    {B, Bitmaps(1)},                                              // 3
    {B, Bitmaps(2)},                                              // 4
    {B, Bitmaps(3)},                                              // 5 title-bar buttons
    {L, {0, 0, 0, 1, 1}},                                         // 6 title-bar buttons transparent
    {I, {3, 2, 0, 0, 4}},                                         // 7 left button offset
    {I, {-2, -2, 0, 0, -3}},                                      // 8 right button offset
    {I, {4, 5, 2, 2, 6}},                                         // 9 title-bar button top
    {B, Bitmaps(4)},                                              // 10 title bar left
    {B, Bitmaps(5)},                                              // 11 title bar middle
    {B, Bitmaps(6)},                                              // 12 title bar right
    {I, {130, 150, 130, 130, 270}},                               // 13 form minimum width
    {I, {0, 13, 0, 0, 11}},                                       // 14 round corner
    {C, {0xE7E7E7, 0xDEEBEF, 0xE8E8E8, 0xFBFBFB, 0xE7E7E7}},      // 15 form colour
    {C, {0x7F7F7F, 0xC82C00, 0x000000, 0x000000, 0x000000}},      // 16 form border colour
    {I, {1, 3, 1, 1, 1}},                                         // 17 form border width
    {C, {0xC47339, 0xC66931, 0xA04A44, 0xC4302D, 0xEC5E5E}},      // 18 menu selected border
    {C, {0xC47339, 0xEFD3C6, 0xA04A44, 0xC4302D, 0xEC5E5E}},      // 19 menu selected background
    {C, {0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},      // 20 menu selected font
    {C, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xE7E7E7}},      // 21 menu background
    {C, {0x000000, 0x000000, 0x000000, 0x000000, 0x000000}},      // 22 menu font
    {C, {0x000000, 0xCED3D6, 0xCED3D6, 0xCED3D6, 0xCED3D6}},      // 23 menu side bar
    {B, Bitmaps(7)},                                              // 24
    {C, {0x7F7F7F, 0x686868, 0x000000, 0x000000, 0x000000}},      // 25 edit and group box border
    {C, {0xE7E7E7, 0xDEEBEF, 0xE8E8E8, 0xFBFBFB, 0xE7E7E7}},      // 26
    {C, {0x000000, 0xCF4602, 0x000000, 0x000000, 0x000000}},      // 27 group box caption font
    {B, Bitmaps(8)},                                              // 28
    {B, Bitmaps(9)},                                              // 29
    {B, Bitmaps(10)},                                             // 30
    {C, {0xC9C9C9, 0xF9F9F9, 0xF5F5F5, 0xF5F5F5, 0xF4F4F4}},      // 31
    {B, Bitmaps(11)},                                             // 32
    {B, Bitmaps(12)},                                             // 33
    {B, Bitmaps(13)},                                             // 34
    {C, {0x474747, 0xC66931, 0x474747, 0x474747, 0x474747}},      // 35
    {C, {0xEFEFEF, 0xEFD3C6, 0xEFEFEF, 0xEFEFEF, 0xEFEFEF}},      // 36
    {C, {0xD8D8D8, 0xE1AC93, 0xD8D8D8, 0xD8D8D8, 0xD8D8D8}},      // 37
    {B, {ScrollButtons, ScrollButtons + 1, ScrollButtons + 2, ScrollButtons + 2, ScrollButtons + 2}},  // 38
    {B, Bitmaps(14)},                                             // 39
    {B, Bitmaps(15)},                                             // 40
    {B, Bitmaps(16)},                                             // 41
    {B, Bitmaps(17)},                                             // 42
    {B, NoBitmap},                                                // 43
    {C, {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}},      // 44
    {B, NoBitmap},                                                // 45
    {B, NoBitmap},                                                // 46
    {I, {0, 0, 0, 0, 0}},                                         // 47
    {C, {0xE7E7E7, 0xDEEBEF, 0xE8E8E8, 0xFBFBFB, 0xE7E7E7}},      // 48
};

// For example, Ocean and item 10 give value 23, which is OCEAN_TITLE_LEFT. An item of another
// kind, or one out of range, gives the empty name, which LoadSkinResource skips.
const char* BitmapName(TskUIStyle style, int item)
{
    TskThemeItemKind kind;
    int32_t value = ThemeTableLookup(style, item, kind);
    return kind == tkBitmap ? BitmapNames[value] : "";
}

}

int32_t ThemeTableLookup(TskUIStyle style, int item, TskThemeItemKind& kind)
{
    // The mask drops the style's top bit. FromThemeFile (0) and values above Glass then take the
    // -1 answer.
    const int s = style & 0x7F;
    // The kind is set before the range check, so the out-of-range answer also reports tkInteger.
    kind = tkInteger;
    if (s < MacOS || s > Glass || item < 1 || item > skItem::Count) return -1;
    const TThemeRow& row = BuiltInThemeTable[item - 1];
    kind = row.Kind;
    // For example, WinXP (2) and item 17 read row 16 at Values[1], which is 3.
    return row.Values[static_cast<size_t>(s - MacOS)];
}

TColor GetThemeColor(TskUIStyle style, int item)
{
    TskThemeItemKind kind;
    int32_t value = ThemeTableLookup(style, item, kind);
    return kind == tkColor ? value : 0;
}

int GetThemeInt(TskUIStyle style, int item)
{
    TskThemeItemKind kind;
    int32_t value = ThemeTableLookup(style, item, kind);
    // Integer rows hold negative values such as item 8's offsets, but none holds -1, so -1 is left
    // to signal a wrong kind or range.
    return kind == tkInteger ? value : -1;
}

bool GetThemeBool(TskUIStyle style, int item)
{
    TskThemeItemKind kind;
    int32_t value = ThemeTableLookup(style, item, kind);
    // For example, item 2 is true only for MacOS and Glass.
    return kind == tkBoolean && value != 0;
}

void LoadSkinResource(const char* name, TBitmap& bitmap)
{
    HMODULE module = GetModuleHandleA(nullptr);
    // Resource type 2 is the standard bitmap resource type. The FindResourceA check keeps a name
    // the executable lacks from reaching LoadFromResourceName, and an empty name is skipped before
    // any search.
    if (*name && FindResourceA(module, name, MAKEINTRESOURCEA(2))) bitmap.LoadFromResourceName(module, name);
}

void LoadThemeBitmap(TskUIStyle style, int item, TBitmap* bitmap)
{
    if (bitmap) LoadSkinResource(BitmapName(style, item), *bitmap);
}

void GetThemeBitmap(TskUIStyle style, int item, TBitmap* graphic, int frameIndex, int frameCount)
{
    if (!graphic) return;
    // With no frames the resource loads straight into the caller's bitmap. Otherwise the whole
    // strip loads into a local bitmap, and one frame of it is copied into Graphic.
    if (frameCount == 0) {
        LoadThemeBitmap(style, item, graphic);
        return;
    }
    TBitmap whole;
    LoadThemeBitmap(style, item, &whole);
    ExtractBitmapFrame(whole, *graphic, frameCount, frameIndex);
}

TskUIStyle FormStyleOfOwner(TComponent* owner)
{
    // Only the form's direct controls are searched, and the first IskFormFrame among them decides.
    // An owner that is not a form, or a form without a frame, gets Ocean.
    if (auto* form = dynamic_cast<TForm*>(owner))
        for (int i = 0; i < form->ControlCount(); ++i)
            if (auto* frame = dynamic_cast<IskFormFrame*>(form->Controls(i))) return frame->UIStyle();
    return Ocean;
}
