#pragma once
// What the themed popup and main menus share: the look of their items,
// drawn and measured by the menu itself in a theme's colours, and the
// drawing helpers behind it.
#include <windows.h>

#include <string>

#include "Canvas.h"
#include "Controls.h"
#include "ImageList.h"
#include "Menus.h"
#include "SkMgr.h"

void FillRectColor(TCanvas& canvas, const TRect& rect, TColor color);
void FrameRectColor(TCanvas& canvas, const TRect& rect, TColor color);
void DrawMenuSeparatorLine(TCanvas& canvas, const TRect& rect, TColor color, bool leftToRight, int barWidth);
// The MacOS style's item pictures, stretched over the item.
void DrawMacSeparator(TCanvas& canvas, const TRect& rect);
void DrawMacItem(TCanvas& canvas, const TRect& rect);
void DrawMacSelectedItem(TCanvas& canvas, const TRect& rect);
// A flat border round a menu's window, drawn on the desktop.
void DrawFlatMenuBorder(HWND window, TColor outerColor, TColor lineColor);
// The system's menu font and menu text colour.
void SetMenuSystemFont(TFont& font);
// Item and every item under it measure and draw through the handlers.
void HookMenuItemEvents(TMenuItem& item, const TMenuMeasureItemEvent& measure, const TMenuDrawItemEvent& draw);
// A list holding the check mark picture "MENU_CHECKED", white transparent.
void LoadCheckMark(TCustomImageList& list);

// The theme properties of a themed menu and the drawing of its items. A
// style applied sets them from the built-in table or the file theme.
class TskMenuLook {
public:
    int MenuItemHeight() const { return menuItemHeight_; }
    void SetMenuItemHeight(int height);
    int SeparatorHeight() const { return separatorHeight_; }
    void SetSeparatorHeight(int height);
    // The side bar's width; 0 draws none.
    int BarWidth = 0;
    // The side bar runs from BarColor to BarToColor; equal colours fill it.
    TColor BarColor = clBtnFace;
    TColor BarToColor = clBtnFace;
    TColor Color = clWhite;
    TColor SeparatorColor = clGray;
    TColor SelectedBorderColor = clHighlight;
    TColor SelectedColor = clHighlight;
    TColor SelectedFontColor = clWhite;
    TColor FontColor = clWhite;
    // Kept, drawn by nothing.
    TColor BorderColor = clBlack;
    bool FlatMenu = false;
    // The font of the items when UseSystemFont is False.
    std::string FontName = "MS Sans Serif";
    int FontSize = 8;
    BYTE FontCharset = DEFAULT_CHARSET;
    bool UseSystemFont() const { return useSystemFont_; }
    void SetUseSystemFont(bool use);
    // Right to left only on a system set up for Middle East languages.
    TBiDiMode BiDiMode = bdLeftToRight;

protected:
    TskMenuLook() = default;
    ~TskMenuLook() = default;

    // Sets the properties for Style, from Theme while it is used.
    void ApplyLook(TskUIStyle style, const TskFileTheme* theme);
    void MeasureMenuItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) const;
    // Images: the menu's pictures, chosen by the items' ImageIndex (may be
    // null); CheckMarks: the check mark of checked items without a picture.
    void DrawMenuItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected, TCustomImageList* images,
                      TCustomImageList& checkMarks) const;
    // Every item of Menu measures and draws through this look.
    void HookLook(TMenu& menu, TCustomImageList& checkMarks);
    // Whether the heights are kept while the style is MacOS.
    virtual bool FixedMacHeights() const { return true; }
    virtual void UseSystemFontChanged() {}

    TskUIStyle lookStyle_ = Ocean;
    const TskFileTheme* lookTheme_ = nullptr;

private:
    bool LeftToRight() const;
    void DrawSideBar(TCanvas& canvas, const TRect& rect) const;

    int menuItemHeight_ = 21;
    int separatorHeight_ = 21;
    bool useSystemFont_ = true;
};
