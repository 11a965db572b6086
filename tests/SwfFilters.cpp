/*
 * Builds the byte records of SWF bitmap filters, DefineButton2 bodies and PlaceObject3 bodies for
 * test movies. Each public function writes into a fresh BitWriter and returns what Finish gives.
 * The shadow, glow and bevel records share one tail written by PutLighting: blur, optional angle
 * and distance, strength, then a flag byte. Button2 and PlaceObject3 take the output of
 * PlaceObject2 and keep its matrix and colour transform. Filter records from these functions can
 * then be passed in, unchanged, as their filter lists.
 */
#include "SwfFilters.h"

#include <cmath>
#include <cstring>

#include "SwfBits.h"

namespace tvmtest {
namespace {

// Takes 0xAARRGGBB and writes it in R, G, B, A order, so 0x80FF0000 comes out as FF 00 00 80.
void PutRgba(BitWriter& w, uint32_t argb)
{
    for (int shift : {16, 8, 0, 24}) w.Bytes(argb >> shift & 0xFF, 1);
}

// Signed 16.16 fixed point: value times 65536, rounded, so 1.5 becomes 98304 (0x00018000) and
// negative values go through int32 to keep two's complement.
void PutFixed(BitWriter& w, double value)
{
    w.Bytes(static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536))), 4);
}

// Signed 8.8 fixed point in two bytes, so a strength of 0.5 becomes 128.
void PutFixed8(BitWriter& w, double value)
{
    w.Bytes(static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 256))), 2);
}

void PutFloat(BitWriter& w, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    w.Bytes(bits, 4);
}

// Flag bits are inner 0x80, knockout 0x40 and composite 0x20, with passes in the low bits. A bevel
// (onTop) keeps only four bits of passes, so bit 0x10 is never set by them. Example: the defaults
// with passes 3 give 0x23.
uint8_t ShadowFlags(const SwfShadow& s, bool onTop)
{
    return static_cast<uint8_t>((s.inner ? 0x80 : 0) | (s.knockout ? 0x40 : 0) | (s.composite ? 0x20 : 0)
                                | (onTop ? s.passes & 0x0F : s.passes & 0x1F));
}

void PutLighting(BitWriter& w, const SwfShadow& s, bool withAngle, bool onTop)
{
    PutFixed(w, s.blurX);
    PutFixed(w, s.blurY);
    if (withAngle) {
        PutFixed(w, s.angle);
        PutFixed(w, s.distance);
    }
    PutFixed8(w, s.strength);
    w.Bytes(ShadowFlags(s, onTop), 1);
}

}

Bytes BlurFilter(double blurX, double blurY, uint8_t passes)
{
    BitWriter w;
    // Filter id byte; drop shadow is 0, blur 1, glow 2, bevel 3, convolution 5 and colour matrix 6
    // in this file.
    w.Bytes(1, 1);
    PutFixed(w, blurX);
    PutFixed(w, blurY);
    // Passes sit above three clear low bits: 2 passes give 0x10.
    w.Bytes(static_cast<uint32_t>(passes << 3), 1);
    return w.Finish();
}

Bytes DropShadowFilter(const SwfShadow& s)
{
    BitWriter w;
    w.Bytes(0, 1);
    PutRgba(w, s.argb);
    PutLighting(w, s, true, false);
    return w.Finish();
}

Bytes GlowFilter(const SwfShadow& s)
{
    BitWriter w;
    w.Bytes(2, 1);
    PutRgba(w, s.argb);
    PutLighting(w, s, false, false);
    return w.Finish();
}

Bytes BevelFilter(const SwfShadow& s, uint32_t shadow)
{
    BitWriter w;
    w.Bytes(3, 1);
    PutRgba(w, s.argb);
    // The second colour, used for the edges turned away from the light, follows the highlight
    // colour and comes before the shared tail.
    PutRgba(w, shadow);
    PutLighting(w, s, true, true);
    return w.Finish();
}

Bytes ColourMatrixFilter(const std::vector<float>& matrix)
{
    BitWriter w;
    w.Bytes(6, 1);
    // The floats are written as given, with no check on how many there are.
    for (float v : matrix) PutFloat(w, v);
    return w.Finish();
}

Bytes ConvolutionFilter(uint8_t columns, uint8_t rows, const std::vector<float>& matrix, float divisor, float bias,
                        bool clamp, bool preserveAlpha)
{
    BitWriter w;
    w.Bytes(5, 1);
    w.Bytes(columns, 1);
    w.Bytes(rows, 1);
    PutFloat(w, divisor);
    PutFloat(w, bias);
    // The matrix is written row after row as given; its size is expected to be columns times rows.
    for (float v : matrix) PutFloat(w, v);
    // Default colour: transparent black.
    PutRgba(w, 0);
    w.Bytes((clamp ? 2u : 0u) | (preserveAlpha ? 1u : 0u), 1);
    return w.Finish();
}

Bytes Button2(uint16_t id, const std::vector<SwfButtonPart>& parts)
{
    BitWriter w;
    w.Bytes(id, 2);
    w.Bytes(0, 1);  // not a menu
    w.Bytes(0, 2);  // no actions
    for (const SwfButtonPart& part : parts) {
        // Bit 0x01 puts the part in the up state; 0x10 and 0x20 say a filter list and a blend byte
        // follow, and they must match what is written below.
        w.Bytes(0x01u | (part.filters.empty() ? 0u : 0x10u) | (part.blend ? 0x20u : 0u), 1);
        // The id, depth, matrix and colour transform as PlaceObject2 writes them.
        Bytes placed = PlaceObject2({.depth = part.depth, .id = part.id, .matrix = part.matrix, .colours = SwfColours{}});
        w.Bytes(part.id, 2);
        w.Bytes(part.depth, 2);
        // Keeps the bytes after the first five of PlaceObject2's output, since the id and depth
        // are already written here in button order.
        w.Append(Bytes(placed.begin() + 5, placed.end()));
        if (!part.filters.empty()) {
            w.Bytes(static_cast<uint32_t>(part.filters.size()), 1);
            for (const Bytes& filter : part.filters) w.Append(filter);
        }
        if (part.blend) w.Bytes(part.blend, 1);
    }
    // A zero byte ends the list of button records.
    w.Bytes(0, 1);
    return w.Finish();
}

Bytes PlaceObject3(const SwfPlace& place, const std::vector<Bytes>& filters, uint8_t blend,
                   std::optional<uint32_t> background, bool cacheAsBitmap)
{
    Bytes placed = PlaceObject2(place);
    BitWriter w;
    w.Bytes(placed[0], 1);
    // The second flag byte PlaceObject3 puts after PlaceObject2's first: 1 filters, 2 blend, 4
    // cache as bitmap, 0x40 background colour. The optional fields below must follow in this same
    // order.
    w.Bytes((filters.empty() ? 0u : 1u) | (blend ? 2u : 0u) | (cacheAsBitmap ? 4u : 0u) | (background ? 0x40u : 0u), 1);
    w.Append(Bytes(placed.begin() + 1, placed.end()));
    if (!filters.empty()) {
        w.Bytes(static_cast<uint32_t>(filters.size()), 1);
        for (const Bytes& filter : filters) w.Append(filter);
    }
    if (blend) w.Bytes(blend, 1);
    if (cacheAsBitmap) w.Bytes(1, 1);
    if (background) PutRgba(w, *background);
    return w.Finish();
}

}
