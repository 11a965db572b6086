// Fill patterns of the anti-aliased text and their blending through the mask.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Icon.h"
#include "SmoothFont.h"

namespace {

// Random(n) yields 0 to n-1, and 0 for any n of 0 or below, so a noise amount of zero or less adds
// nothing.
int Random(int n) { return n > 0 ? std::rand() % n : 0; }

// Keeps noisy channel sums inside a byte instead of wrapping: 250 + 9 gives 255.
uint8_t ClampByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The field order matches the blue, green, red byte order of a 24-bit scan line, so Row can treat
// a scan line as an array of it.
struct TBgr {
    uint8_t b, g, r;
};

TBgr BgrOf(TColor color)
{
    const COLORREF rgb = ColorToRGB(color);
    return TBgr{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb)};
}

TBgr* Row(TBitmap& bitmap, int y) { return static_cast<TBgr*>(bitmap.ScanLine(y)); }

// Entry I of an N-entry ramp from First to Second, per channel.
// Mask's ink blended into Canvas at (X, Y) through Work: toward Color, or
// toward Foreground's pixels when there is one.
void BlendThrough(TBitmap& work, TCanvas& canvas, int x, int y, const TSmoothMask& mask, int alpha, TBitmap* foreground,
                  TBgr color)
{
    const int width = mask.Width(), height = mask.Height();
    // An empty mask leaves the canvas untouched.
    if (width == 0 || height == 0) return;
    work.SetPixelFormat(pf24bit);
    work.SetSize(width, height);
    HDC workDC = work.Canvas().Handle();
    // With a solid brush the text's backdrop is the brush colour, so Work is filled with it;
    // otherwise the canvas pixels under the text are copied in, so the ink blends over what is
    // already there.
    if (canvas.Brush().GetStyle() == bsSolid) {
        work.Canvas().Brush().Assign(&canvas.Brush());
        work.Canvas().FillRect(Rect(0, 0, width, height));
    } else {
        BitBlt(workDC, 0, 0, width, height, canvas.Handle(), x, y, SRCCOPY);
    }
    // GDI may batch the fill or copy; the flush makes it reach Work's pixels before the scan lines
    // are read.
    GdiFlush();
    // Alpha becomes a weight out of 256: 50 gives 128.
    const int a = std::clamp(alpha, 0, MaxPercent) * 256 / 100;
    for (int row = 0; row < height; ++row) {
        const uint8_t* ink = mask.Line(row);
        TBgr* pixel = Row(work, row);
        // Without a foreground every column reads the single colour, because a step of 0 keeps the
        // index at 0.
        const TBgr* targets = foreground ? Row(*foreground, row) : &color;
        const int step = foreground ? 1 : 0;
        for (int col = 0; col < width; ++col) {
            const int d = ink[col] * a;
            // A product below 256 would give a weight of 0, so such faint ink leaves the pixel as
            // it is.
            if ((d & 0xFF00) == 0) continue;
            const TBgr& to = targets[col * step];
            TBgr& p = pixel[col];
            // The pixel moves weight/256 of the way toward the target: ink 128 at alpha 50 gives d
            // 0x4000, weight 64, a quarter of the way. Full ink at a weight of 256 gives 0xFF00
            // and copies the target exactly.
            if (d < 0xFF00) {
                const int weight = d >> 8;
                p.b = static_cast<uint8_t>(p.b + (((to.b - p.b) * weight) >> 8));
                p.g = static_cast<uint8_t>(p.g + (((to.g - p.g) * weight) >> 8));
                p.r = static_cast<uint8_t>(p.r + (((to.r - p.r) * weight) >> 8));
            } else {
                p = to;
            }
        }
    }
    BitBlt(canvas.Handle(), x, y, width, height, workDC, 0, 0, SRCCOPY);
}

// Entries from N up to Length stay zeroed; centred gradients fill them by mirroring. With First 0,
// Second 200 and N 4, a channel runs 0, 50, 100, 150 and never reaches Second.
std::vector<TBgr> Ramp(TBgr first, TBgr second, int n, int length)
{
    std::vector<TBgr> ramp(static_cast<size_t>(length));
    for (int i = 0; i < n; ++i)
        ramp[i] = TBgr{static_cast<uint8_t>(first.b + i * (second.b - first.b) / n),
                       static_cast<uint8_t>(first.g + i * (second.g - first.g) / n),
                       static_cast<uint8_t>(first.r + i * (second.r - first.r) / n)};
    return ramp;
}

}

void DrawPictureByMode(TCanvas& canvas, int width, int height, TGraphic& picture, TTextureMode mode, TColor iconBack)
{
    const int pw = picture.Width(), ph = picture.Height();
    switch (mode) {
    case tmTiled:
        // A zero-size picture would never advance the loops.
        if (pw <= 0 || ph <= 0) return;
        for (int y = 0; y < height; y += ph)
            for (int x = 0; x < width; x += pw) canvas.Draw(x, y, picture);
        break;
    case tmStretched:
        if (dynamic_cast<TIcon*>(&picture)) {
            // Icons keep their size: stretch a bitmap of one instead.
            TBitmap flat;
            flat.SetSize(pw, ph);
            flat.Canvas().Brush().SetColor(iconBack);
            flat.Canvas().FillRect(Rect(0, 0, pw, ph));
            flat.Canvas().Draw(0, 0, picture);
            canvas.StretchDraw(Rect(0, 0, width, height), flat);
        } else {
            canvas.StretchDraw(Rect(0, 0, width, height), picture);
        }
        break;
    case tmCenter:
        // A picture larger than the area gets negative offsets and is cut on both sides.
        canvas.Draw((width - pw) / 2, (height - ph) / 2, picture);
        break;
    case tmNormal:
        canvas.Draw(0, 0, picture);
        break;
    }
}

TSmoothBlend::TSmoothBlend()
{
    foreground_.SetPixelFormat(pf24bit);
    work_.SetPixelFormat(pf24bit);
}

void TSmoothBlend::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TSmoothBlend*>(source);
    // Only the foreground is copied, since Work is scratch that is rebuilt on each blend; any
    // other source goes to the base class.
    if (!other) return TPersistent::Assign(source);
    foreground_.Assign(&other->foreground_);
}

void TSmoothBlend::PrepareForeground(int width, int height)
{
    foreground_.SetPixelFormat(pf24bit);
    foreground_.SetSize(width, height);
}

void TSmoothBlend::BuildGradient(const TSmoothGradual& gradual, int width, int height)
{
    PrepareForeground(width, height);
    const TGradualStyle style = gradual.Style();
    // Horizontal styles vary the colour across columns and the others down rows; the centred ones
    // mirror the ramp so both edges share one colour.
    const bool horizontal = style == gsLeftToRight || style == gsRightToLeft || style == gsCenterToLR;
    const bool centred = style == gsCenterToLR || style == gsCenterToTB;
    const bool forward = style == gsLeftToRight || style == gsTopToBottom;
    const TBgr start = BgrOf(gradual.StartColor()), end = BgrOf(gradual.EndColor());
    const int length = horizontal ? width : height;
    if (length <= 0) return;
    // Length 5 gives n 3: entries 0 to 2 are computed and 3 and 4 mirror 1 and 0. Centred styles
    // are not forward, so their edges get EndColor and the middle runs toward StartColor.
    const int n = centred ? (length + 1) / 2 : length;
    std::vector<TBgr> ramp = forward ? Ramp(start, end, n, length) : Ramp(end, start, n, length);
    if (centred)
        for (int o = 0; o < n; ++o) ramp[length - 1 - o] = ramp[o];
    for (int y = 0; y < height; ++y) {
        TBgr* row = Row(foreground_, y);
        if (horizontal)
            std::copy_n(ramp.begin(), width, row);
        else
            std::fill_n(row, width, ramp[y]);
    }
}

void TSmoothBlend::BuildNoise(TColor color, int noise, int width, int height)
{
    PrepareForeground(width, height);
    const TBgr base = BgrOf(color);
    for (int y = 0; y < height; ++y) {
        TBgr* row = Row(foreground_, y);
        for (int x = 0; x < width; ++x)
            row[x] = TBgr{ClampByte(base.b + Random(noise) - noise / 2), ClampByte(base.g + Random(noise) - noise / 2),
                          ClampByte(base.r + Random(noise) - noise / 2)};
    }
}

void TSmoothBlend::AddNoise(int amount)
{
    for (int y = 0; y < foreground_.Height(); ++y) {
        // Works on raw bytes, Width*3 per row, which skips the row padding and treats every
        // channel alike.
        auto* bytes = reinterpret_cast<uint8_t*>(Row(foreground_, y));
        for (int i = 0; i < foreground_.Width() * 3; ++i) bytes[i] = ClampByte(bytes[i] + Random(amount) - amount / 2);
    }
}

void TSmoothBlend::BuildTexture(const TSmoothTexture& texture, TColor color, int width, int height)
{
    PrepareForeground(width, height);
    TCanvas& canvas = foreground_.Canvas();
    // The colour goes down first, so parts the picture leaves uncovered, in centre or normal mode,
    // show it.
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(Rect(0, 0, width, height));
    DrawPictureByMode(canvas, width, height, *texture.Picture()->Graphic(), texture.Mode(), color);
}

void TSmoothBlend::BlendColor(TCanvas& canvas, int x, int y, const TSmoothMask& mask, int alpha, TColor color)
{
    BlendThrough(work_, canvas, x, y, mask, alpha, nullptr, BgrOf(color));
}

void TSmoothBlend::BlendForeground(TCanvas& canvas, int x, int y, const TSmoothMask& mask, int alpha)
{
    // BlendThrough reads foreground rows by mask column, so the sizes and the 24-bit format must
    // match; otherwise this throws.
    if (foreground_.Width() != mask.Width() || foreground_.Height() != mask.Height() ||
        foreground_.PixelFormat() != pf24bit)
        throw EInvalidForeBmp("Invalid foreground bitmap!");
    BlendThrough(work_, canvas, x, y, mask, alpha, &foreground_, TBgr{});
}
