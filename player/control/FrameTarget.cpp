#include "FrameTarget.h"

#include <cstdlib>

namespace {

bool OneForOne(HDC dc)
{
    POINT viewport{}, window{};
    // Colour matching would change the pixels a blit lays.
    if (SetICMMode(dc, ICM_QUERY) == ICM_ON)
        return false;
    if (GetMapMode(dc) != MM_TEXT || GetLayout(dc) != 0 || !GetViewportOrgEx(dc, &viewport)
        || !GetWindowOrgEx(dc, &window) || viewport.x != window.x || viewport.y != window.y)
        return false;
    if (GetGraphicsMode(dc) == GM_COMPATIBLE)
        return true;
    XFORM world{};
    return GetWorldTransform(dc, &world) && world.eM11 == 1 && world.eM12 == 0 && world.eM21 == 0 && world.eM22 == 1
           && world.eDx == 0 && world.eDy == 0;
}

// Every pixel of area is drawn on: the clipping leaves one rectangle (the
// picture's bounds included) that holds it all.
bool Unclipped(HDC dc, const RECT& area)
{
    RECT box{};
    return GetClipBox(dc, &box) == SIMPLEREGION && box.left <= area.left && box.top <= area.top
           && box.right >= area.right && box.bottom >= area.bottom;
}

// The system reports a section's height without its sign. Whether its rows
// run top-down is told by whether a change where a row of the area would lie
// then shows in that row.
bool StoredTopDown(HDC dc, uint8_t* bits, ptrdiff_t stride, int height, const RECT& area)
{
    for (int row = area.top; row < area.bottom; ++row) {
        // The middle row lies where it lies either way.
        if (row == height - 1 - row)
            continue;
        uint8_t& byte = bits[row * stride + ptrdiff_t{area.left} * 3];
        const COLORREF before = GetPixel(dc, area.left, row);
        byte ^= 0xFF;
        const bool topDown = GetPixel(dc, area.left, row) != before;
        byte ^= 0xFF;
        return topDown;
    }
    return false;
}

}

std::optional<FrameTarget> FrameTarget::Of(HDC dc, const RECT& area)
{
    if (GetObjectType(dc) != OBJ_MEMDC || !OneForOne(dc) || !Unclipped(dc, area))
        return std::nullopt;
    DIBSECTION section{};
    auto* picture = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
    if (!picture || GetObject(picture, sizeof section, &section) != sizeof section || !section.dsBm.bmBits
        || section.dsBmih.biBitCount != 24 || section.dsBmih.biCompression != BI_RGB)
        return std::nullopt;
    const int height = std::abs(section.dsBm.bmHeight);
    if (area.left < 0 || area.top < 0 || area.right > section.dsBm.bmWidth || area.bottom > height)
        return std::nullopt;
    // What GDI still has queued for the picture lands before the rows do.
    GdiFlush();
    auto* bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    const ptrdiff_t stride = (ptrdiff_t{section.dsBm.bmWidth} * 3 + 3) & ~ptrdiff_t{3};
    const bool topDown = section.dsBmih.biHeight < 0 || StoredTopDown(dc, bits, stride, height, area);
    const ptrdiff_t top = topDown ? area.top : height - 1 - area.top;
    return FrameTarget(bits + top * stride + ptrdiff_t{area.left} * 3, topDown ? stride : -stride,
                       area.right - area.left);
}

void FrameTarget::WriteRows(const uint32_t* frame, int first, int next) const
{
    for (int row = first; row < next; ++row) {
        const uint32_t* from = frame + ptrdiff_t{row} * width_;
        uint8_t* to = topLeft_ + row * rowStep_;
        for (int x = 0; x < width_; ++x, to += 3) {
            const uint32_t pixel = from[x];
            to[0] = static_cast<uint8_t>(pixel);
            to[1] = static_cast<uint8_t>(pixel >> 8);
            to[2] = static_cast<uint8_t>(pixel >> 16);
        }
    }
}
