#pragma once
// A device context whose picture takes a frame straight: a memory DC holding
// a 24-bit DIB section, with no clipping, offset, scaling or mirroring over
// the frame's area. Its rows are written as the drawing threads finish them,
// so that the step from the engine's 32-bit pixels to the picture's 24 is
// shared among those threads instead of following the drawing as one blit.
// The pixels are those a blit of the frame would leave.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

class FrameTarget {
public:
    // None when a blit could leave anything else: another kind of DC or
    // picture, or a DC that would not lay every pixel of area one for one.
    static std::optional<FrameTarget> Of(HDC dc, const RECT& area);

    // Writes rows first up to next of a frame of the area's size, whose
    // 32-bit pixels come row after row, the top one first.
    void WriteRows(const uint32_t* frame, int first, int next) const;

private:
    FrameTarget(uint8_t* topLeft, ptrdiff_t rowStep, int width) : topLeft_(topLeft), rowStep_(rowStep), width_(width) {}

    uint8_t* topLeft_;    // the area's first pixel
    ptrdiff_t rowStep_;   // to the next row down: negative in a bottom-up picture
    int width_;
};
