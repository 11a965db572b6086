/*
 * Gives the themed menus their owner-drawn look. TskMenuLook keeps the colours and sizes that
 * ApplyLook sets from a built-in style or a file theme. HookLook points each item's measure and
 * draw events at MeasureMenuItem and DrawMenuItem. Drawing an item paints its background first
 * (side bar and fill, selection box, or a MacOS picture), then the caption, the shortcut text, and
 * the check mark or image. The free helpers fill and frame rectangles, draw separators and the
 * flat border, and load the check mark and the system menu font.
 */
#include "SkMenu.h"

#include <algorithm>

#include "ShortCuts.h"
#include "SkPublic.h"

void FillRectColor(TCanvas& canvas, const TRect& rect, TColor color)
{
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(rect);
}

// FrameRect outlines with the brush, not the pen, so the colour goes on the brush.
void FrameRectColor(TCanvas& canvas, const TRect& rect, TColor color)
{
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FrameRect(rect);
}

void DrawMenuSeparatorLine(TCanvas& canvas, const TRect& rect, TColor color, bool leftToRight, int barWidth)
{
    canvas.Pen().SetColor(color);
    if (leftToRight) {
        // The line starts 4 pixels past the side bar, on the bar's side, and stops 2 pixels short
        // of the far edge, 2 pixels below the item's top.
        canvas.MoveTo(rect.left + barWidth + 4, rect.top + 2);
        canvas.LineTo(rect.right - 2, rect.top + 2);
    } else {
        canvas.MoveTo(rect.left + 2, rect.top + 2);
        canvas.LineTo(rect.right - barWidth - 4, rect.top + 2);
    }
}

namespace {

void StretchMacPicture(TCanvas& canvas, const TRect& rect, const char* name, int height)
{
    TBitmap picture;
    LoadSkinResource(name, picture);
    if (picture.Empty()) return;
    // The picture is set to the given height before stretching: 12 for separators, 20 for items.
    picture.SetHeight(height);
    canvas.StretchDraw(rect, picture);
}

}

void DrawMacSeparator(TCanvas& canvas, const TRect& rect)
{
    StretchMacPicture(canvas, rect, "MACOS_MENU_BAR", 12);
}

void DrawMacItem(TCanvas& canvas, const TRect& rect)
{
    StretchMacPicture(canvas, rect, "MACOS_MENU_BAR", 20);
}

void DrawMacSelectedItem(TCanvas& canvas, const TRect& rect)
{
    StretchMacPicture(canvas, rect, "MACOS_MENU_SELECT", 20);
}

void DrawFlatMenuBorder(HWND window, TColor outerColor, TColor lineColor)
{
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    HWND desktop = GetDesktopWindow();
    // The border lies on the menu window's own edges, so it is drawn on the desktop's DC in the
    // screen coordinates from GetWindowRect.
    HDC dc = GetWindowDC(desktop);
    TCanvas canvas;
    {
        TCanvasDCScope scope(canvas, dc);
        FrameRectColor(canvas, Rect(r.left, r.top + 1, r.right - 1, r.bottom - 1), outerColor);
        FrameRectColor(canvas, Rect(r.left + 1, r.top + 2, r.right - 2, r.bottom - 2), clWhite);
        canvas.Pen().SetColor(lineColor);
        canvas.MoveTo(r.left, r.bottom - 1);
        canvas.LineTo(r.right - 1, r.bottom - 1);
        canvas.LineTo(r.right - 1, r.top);
        canvas.LineTo(r.right, r.top);
        canvas.LineTo(r.left, r.top);
    }
    // The DC scope has already ended, so the canvas lets go of the DC before it is released.
    ReleaseDC(desktop, dc);
}

void SetMenuSystemFont(TFont& font)
{
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof(metrics);
    // If the metrics can't be read, the font is left as it was.
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return;
    font.SetHandle(CreateFontIndirectA(&metrics.lfMenuFont));
    font.SetColor(clMenuText);
}

void HookMenuItemEvents(TMenuItem& item, const TMenuMeasureItemEvent& measure, const TMenuDrawItemEvent& draw)
{
    item.OnMeasureItem = measure;
    item.OnDrawItem = draw;
    // Recurses into submenus, so items at any depth share the same handlers.
    for (int i = 0; i < item.Count(); ++i) HookMenuItemEvents(*item.Items(i), measure, draw);
}

void LoadCheckMark(TCustomImageList& list)
{
    TBitmap mark;
    LoadSkinResource("MENU_CHECKED", mark);
    // Without the resource the list stays empty, and checked items without an image then get no
    // mark.
    if (mark.Empty()) return;
    list.SetSize(mark.Width(), mark.Height());
    list.AddMasked(mark, clWhite);
}

void TskMenuLook::SetMenuItemHeight(int height)
{
    // Under MacOS the item height stays fixed unless a subclass turns FixedMacHeights off, as
    // TskMainMenu does.
    if (lookStyle_ == MacOS && FixedMacHeights()) return;
    menuItemHeight_ = height;
}

void TskMenuLook::SetSeparatorHeight(int height)
{
    // Under MacOS, separators keep the 12-pixel height of their picture.
    if (lookStyle_ != MacOS) separatorHeight_ = height;
}

void TskMenuLook::SetUseSystemFont(bool use)
{
    useSystemFont_ = use;
    UseSystemFontChanged();
}

void TskMenuLook::ApplyLook(TskUIStyle style, const TskFileTheme* theme)
{
    lookStyle_ = style;
    lookTheme_ = theme;
    // Applying a style resets the bar width, heights and separator colour, overriding earlier
    // values: MacOS gives 20 and 12, other styles 21 and 5.
    BarWidth = 26;
    const bool mac = style == MacOS;
    menuItemHeight_ = mac ? 20 : 21;
    separatorHeight_ = mac ? 12 : 5;
    SeparatorColor = mac ? clBlack : 0x848284;
    TskUIStyle effective;
    // A file theme in use supplies each colour separately, so its side bar can be a gradient; a
    // built-in style always gives one bar colour.
    if (UsingFileTheme(theme, style, effective)) {
        // A colour the file lacks stays the Ocean style's.
        auto file = [&](int item, int builtIn) { return theme->ColorOr(item, GetThemeColor(Ocean, builtIn)); };
        BarColor = file(skFile::MenuSideBarStart, skItem::MenuSideBar);
        BarToColor = file(skFile::MenuSideBarEnd, skItem::MenuSideBar);
        Color = file(skFile::MenuItem, skItem::MenuColor);
        FontColor = file(skFile::MenuItemFont, skItem::MenuFont);
        SelectedBorderColor = file(skFile::SelectedMenuBorder, skItem::MenuSelectedBorder);
        SelectedColor = file(skFile::SelectedMenu, skItem::MenuSelectedColor);
        SelectedFontColor = file(skFile::SelectedMenuFont, skItem::MenuSelectedFont);
        return;
    }
    BarColor = BarToColor = GetThemeColor(effective, skItem::MenuSideBar);
    Color = GetThemeColor(effective, skItem::MenuColor);
    FontColor = GetThemeColor(effective, skItem::MenuFont);
    SelectedBorderColor = GetThemeColor(effective, skItem::MenuSelectedBorder);
    SelectedColor = GetThemeColor(effective, skItem::MenuSelectedColor);
    SelectedFontColor = GetThemeColor(effective, skItem::MenuSelectedFont);
}

bool TskMenuLook::LeftToRight() const
{
    // Right to left only when BiDiMode asks for it and the system has Middle East support enabled.
    return BiDiMode == bdLeftToRight || !GetSystemMetrics(SM_MIDEASTENABLED);
}

void TskMenuLook::MeasureMenuItem(TMenuItem& item, TCanvas& canvas, int& width, int& height) const
{
    if (item.IsLine()) {
        height = separatorHeight_;
    } else {
        // Other items take the larger of the text height and the item height, so a bigger font
        // makes the item taller.
        height = std::max(canvas.TextHeight(item.CaptionWithHotkey()), menuItemHeight_);
    }
    const std::string keys = item.ShortCut() ? ShortCutToText(item.ShortCut()) : "";
    // Caption and shortcut widths, the side bar and 40 pixels of padding: 60 + 40 + 26 + 40 gives
    // 166.
    width = canvas.TextWidth(item.CaptionWithHotkey()) + canvas.TextWidth(keys) + BarWidth + 40;
}

void TskMenuLook::DrawSideBar(TCanvas& canvas, const TRect& rect) const
{
    TRect rest = rect;
    if (BarWidth > 0) {
        TRect bar = rect;
        if (LeftToRight()) {
            bar.right = rect.left + BarWidth;
            rest.left = bar.right;
        } else {
            bar.left = rect.right - BarWidth;
            rest.right = bar.left;
        }
        // Equal end colours fill the bar flat; otherwise a horizontal gradient runs across it.
        if (BarColor == BarToColor)
            FillRectColor(canvas, bar, BarColor);
        else
            DrawHorizontalGradient(canvas, bar, BarColor, BarToColor);
    }
    FillRectColor(canvas, rest, Color);
}

void TskMenuLook::DrawMenuItem(TMenuItem& item, TCanvas& canvas, const TRect& rect, bool selected,
                               TCustomImageList* images, TCustomImageList& checkMarks) const
{
    TskUIStyle effective;
    const bool fromFile = UsingFileTheme(lookTheme_, lookStyle_, effective);
    // A flat menu redraws the border of the window the DC belongs to, each time an item is drawn.
    if (FlatMenu)
        if (HWND window = WindowFromDC(canvas.Handle()))
            DrawFlatMenuBorder(window, clBlack,
                               fromFile ? lookTheme_->ColorOr(skFile::FormColor, GetThemeColor(Ocean, skItem::FormColor))
                                        : GetThemeColor(effective, skItem::FormColor));
    const bool mac = lookStyle_ == MacOS;
    const bool leftToRight = LeftToRight();
    // Separators draw only their background and line; the caption, shortcut and images are
    // skipped.
    if (item.IsLine()) {
        if (mac) {
            DrawMacSeparator(canvas, rect);
            return;
        }
        DrawSideBar(canvas, rect);
        DrawMenuSeparatorLine(canvas, rect, SeparatorColor, leftToRight, BarWidth);
        return;
    }

    // A disabled item is never drawn as selected; it keeps the normal background.
    if (selected && item.Enabled()) {
        if (mac) {
            DrawMacSelectedItem(canvas, rect);
        } else {
            FillRectColor(canvas, rect, SelectedColor);
            FrameRectColor(canvas, rect, SelectedBorderColor);
        }
    } else if (mac) {
        DrawMacItem(canvas, rect);
    } else {
        DrawSideBar(canvas, rect);
    }

    TFont& font = canvas.Font();
    if (useSystemFont_) {
        SetMenuSystemFont(font);
    } else {
        font.SetName(FontName);
        font.SetSize(FontSize);
        font.SetCharset(FontCharset);
    }
    canvas.Brush().SetStyle(bsClear);
    // Disabled takes precedence over selected: a disabled item stays grey even while highlighted.
    font.SetColor(!item.Enabled() ? clGray : selected ? SelectedFontColor : FontColor);
    if (item.Default()) font.SetStyle(font.GetStyle() | fsBold);
    const UINT line = DT_SINGLELINE | DT_VCENTER;
    // Left to right, the caption starts 4 pixels past the side bar; right to left, it ends 4
    // pixels from the right edge.
    TRect caption = leftToRight ? Rect(rect.left + BarWidth + 4, rect.top, rect.right, rect.bottom)
                                : Rect(rect.left + BarWidth, rect.top, rect.right - 4, rect.bottom);
    // With the hotkey the menu's AutoHotkeys gives it underlined.
    canvas.TextRect(caption, item.CaptionWithHotkey(), line | (leftToRight ? DT_LEFT : DT_RIGHT | DT_RTLREADING));
    if (item.ShortCut()) {
        const std::string keys = ShortCutToText(item.ShortCut());
        // The shortcut's box starts its own width plus 16 from the right edge: with text 50 wide
        // and right at 200, it starts at 134.
        TRect place = leftToRight ? Rect(rect.right - canvas.TextWidth(keys) - 16, rect.top, rect.right, rect.bottom)
                                  : Rect(rect.left + BarWidth + 4, rect.top, rect.right, rect.bottom);
        canvas.TextRect(place, keys, line | DT_LEFT);
    }

    // Images and check marks sit 4 pixels in (20 from the right edge when right to left) and 3
    // below the top.
    const int x = leftToRight ? rect.left + 4 : rect.right - 20, y = rect.top + 3;
    // An ImageIndex outside the list counts as no image, so the check mark is used instead.
    const bool hasImage = images && item.ImageIndex >= 0 && item.ImageIndex < images->Count();
    if (item.Checked()) {
        // A checked item with an image gets a framed box in the selected colour, drawn first so
        // that the image shows over it.
        if (hasImage) {
            FrameRectColor(canvas, Rect(x - 2, rect.top + 1, x + 17, rect.top + 20), clBlack);
            FillRectColor(canvas, Rect(x - 1, rect.top + 2, x + 16, rect.top + 19), SelectedColor);
        } else if (checkMarks.Count() > 0) {
            checkMarks.Draw(canvas, x, y, 0, item.Enabled());
        }
    }
    if (hasImage) images->Draw(canvas, x, y, item.ImageIndex, item.Enabled());
}

void TskMenuLook::HookLook(TMenu& menu, TCustomImageList& checkMarks)
{
    HookMenuItemEvents(
        *menu.Items(),
        [this](TObject* sender, TCanvas* canvas, int& width, int& height) {
            // The sender is cast to the item, since these handlers are set only on menu items.
            MeasureMenuItem(*static_cast<TMenuItem*>(sender), *canvas, width, height);
        },
        [this, &menu, &checkMarks](TObject* sender, TCanvas* canvas, const TRect& rect, bool selected) {
            DrawMenuItem(*static_cast<TMenuItem*>(sender), *canvas, rect, selected, menu.Images(), checkMarks);
        });
}
