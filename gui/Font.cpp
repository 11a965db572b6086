/*
 * Keeps a font's logical description and converts between a point size and the stored pixel
 * height. The height is held GDI-style, negative for the character height. The class turns the
 * description into a GDI font and reads one back from a handle.
 */
#include "Font.h"

int TFont::PixelsPerInch()
{
    // The screen's vertical resolution is read once per process and reused.
    static const int ppi = [] {
        HDC screen = GetDC(nullptr);
        int value = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        return value;
    }();
    return ppi;
}

void TFont::Assign(const TPersistent* source)
{
    auto* font = dynamic_cast<const TFont*>(source);
    if (!font) {
        TGraphicsObject::Assign(source);
        return;
    }
    name_ = font->name_;
    height_ = font->height_;
    style_ = font->style_;
    color_ = font->color_;
    charset_ = font->charset_;
    pitch_ = font->pitch_;
    orientation_ = font->orientation_;
    Changed();
}

int TFont::GetSize() const
{
    // At 96 pixels per inch, a height of -16 gives -MulDiv(-16, 72, 96) = 12 points.
    return -MulDiv(height_, 72, PixelsPerInch());
}

void TFont::SetSize(int points)
{
    // Twelve points at 96 pixels per inch store -MulDiv(12, 96, 72) = -16.
    SetHeight(-MulDiv(points, PixelsPerInch(), 72));
}

void TFont::SetHandle(HFONT font)
{
    LOGFONTA lf{};
    // A null or unreadable handle leaves the font unchanged.
    if (!font || !GetObjectA(font, sizeof lf, &lf)) return;
    name_ = lf.lfFaceName;
    height_ = lf.lfHeight;
    // Only weights at or above FW_BOLD count as bold, so a weight of 600 reads back as normal.
    style_ = (lf.lfWeight >= FW_BOLD ? fsBold : 0) | (lf.lfItalic ? fsItalic : 0) |
             (lf.lfUnderline ? fsUnderline : 0) | (lf.lfStrikeOut ? fsStrikeOut : 0);
    charset_ = lf.lfCharSet;
    orientation_ = lf.lfEscapement;
    // The pitch is held in the low two bits of lfPitchAndFamily.
    const int pitch = lf.lfPitchAndFamily & 3;
    pitch_ = pitch == FIXED_PITCH ? fpFixed : pitch == VARIABLE_PITCH ? fpVariable : fpDefault;
    Changed(font);
}

HGDIOBJ TFont::CreateObject()
{
    LOGFONTA lf{};
    lf.lfHeight = height_;
    lf.lfEscapement = orientation_;
    // Escapement and orientation both take the one stored value; colour is not part of a GDI font.
    lf.lfOrientation = orientation_;
    lf.lfWeight = style_ & fsBold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & fsItalic) != 0;
    lf.lfUnderline = (style_ & fsUnderline) != 0;
    lf.lfStrikeOut = (style_ & fsStrikeOut) != 0;
    lf.lfCharSet = charset_;
    lf.lfPitchAndFamily = pitch_ == fpFixed ? FIXED_PITCH : pitch_ == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
    // Names longer than the field are cut to LF_FACESIZE - 1 characters and terminated.
    lstrcpynA(lf.lfFaceName, name_.c_str(), LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}
