/*
 * Encodes SWF tag bodies for test movies with BitWriter: DefineShape3 and 4, DefineMorphShape and
 * 2, a lossless bitmap, a one-glyph font with its text, and PlaceObject2. The shape bodies share
 * PutRectangleRecords for their edges and the Put helpers for rectangles, matrices, colours and
 * line styles. Coordinates take fixed widths (31 bits, 17 for edge deltas), so no minimal bit
 * count is computed, at the cost of a few bytes. Fill styles are built apart by the public fill
 * functions and appended into shapes, so each must be of the format of the tag it goes into.
 */
#include "SwfDrawing.h"

#include <algorithm>
#include <cmath>

#include "SwfBits.h"
#include "SwfFixtures.h"

namespace tvmtest {
namespace {

void PutRgba(BitWriter& w, uint32_t argb)
{
    // Colours arrive as 0xAARRGGBB but RGBA puts alpha last, hence red, green, blue and then the
    // top byte.
    for (int shift : {16, 8, 0, 24}) w.Bytes(argb >> shift & 0xFF, 1);
}

void PutRect(BitWriter& w, SwfRect rect)
{
    w.Align();
    // Each coordinate takes 31 bits, the most a 5-bit count can name, so values must fit 31 signed
    // bits.
    w.Put(31, 5);
    for (int32_t v : {rect.x0, rect.x1, rect.y0, rect.y1}) w.PutSigned(v, 31);
    w.Align();
}

void PutMatrix(BitWriter& w, const SwfMatrix& m)
{
    w.Align();
    // 16.16 fixed point: 2400/32768 becomes 4800, and 1.0 becomes 65536.
    auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
    // Scale and rotate parts are always present, even for the identity: scale (a, d), then
    // rotate-skew (b, c), then translation in twips.
    w.Put(1, 1);
    w.Put(31, 5);
    w.PutSigned(fixed(m.a), 31);
    w.PutSigned(fixed(m.d), 31);
    w.Put(1, 1);
    w.Put(31, 5);
    w.PutSigned(fixed(m.b), 31);
    w.PutSigned(fixed(m.c), 31);
    w.Put(31, 5);
    w.PutSigned(m.tx, 31);
    w.PutSigned(m.ty, 31);
    w.Align();
}

void PutColours(BitWriter& w, const SwfColours& c)
{
    w.Align();
    w.Put(3, 2);  // add and multiply terms
    w.Put(15, 4);
    // Multipliers are 8.8 fixed point, 1.0 giving 256, in the order red, green, blue, alpha.
    for (double mul : c.mul) w.PutSigned(static_cast<int32_t>(std::lround(mul * 256)), 15);
    for (int add : c.add) w.PutSigned(add, 15);
    w.Align();
}

void PutStraightEdge(BitWriter& w, int32_t dx, int32_t dy)
{
    w.Put(0b11, 2);  // an edge, straight
    w.Put(15, 4);    // 17 bits a delta, the most there are
    w.Put(1, 1);     // both deltas
    w.PutSigned(dx, 17);
    w.PutSigned(dy, 17);
}

// Style change with a move to the rectangle's corner, then its four edges
// clockwise and the end record.
void PutRectangleRecords(BitWriter& w, SwfRect r, uint32_t fillBits, uint32_t lineBits, uint32_t line = 1)
{
    // A leading 0 marks a style change record; the selected indices follow the move in the order
    // fill 1, then line.
    w.Put(0, 1);
    w.Put(0, 1);                // no new styles
    w.Put(lineBits ? 1 : 0, 1);
    w.Put(fillBits ? 1 : 0, 1);  // fill style 1
    w.Put(0, 1);                // fill style 0
    w.Put(1, 1);                // move to
    w.Put(31, 5);
    w.PutSigned(r.x0, 31);
    w.PutSigned(r.y0, 31);
    // With fillBits 0, as in a morph's end shape, no fill selector is written.
    if (fillBits) w.Put(1, fillBits);
    if (lineBits) w.Put(line, lineBits);
    // Right, down, left, up: the deltas sum to zero, closing the rectangle at its start corner.
    PutStraightEdge(w, r.x1 - r.x0, 0);
    PutStraightEdge(w, 0, r.y1 - r.y0);
    PutStraightEdge(w, r.x0 - r.x1, 0);
    PutStraightEdge(w, 0, r.y0 - r.y1);
    // Six zero bits: the end record.
    w.Put(0, 6);
    w.Align();
}

// The 16 flag bits of a DefineShape4 or DefineMorphShape2 line style, and
// the miter limit after them with a miter join.
void PutLineFlags(BitWriter& w, const SwfLineStyle& line)
{
    w.Put(line.startCap, 2);
    w.Put(line.join, 2);
    w.Put(line.fill.empty() ? 0 : 1, 1);
    w.Put(line.noHScale, 1);
    w.Put(line.noVScale, 1);
    w.Put(line.pixelHinting, 1);
    w.Put(0, 5);
    w.Put(line.noClose, 1);
    w.Put(line.endCap, 2);
    // The limit is 8.8 fixed point: 3 gives 768.
    if (line.join == 2) w.Bytes(static_cast<uint32_t>(std::lround(line.miterLimit * 256)), 2);
}

// A line style of DefineShape4: its width, flags, and colour or fill.
void PutLineStyle4(BitWriter& w, const SwfLineStyle& line)
{
    w.Bytes(line.width, 2);
    PutLineFlags(w, line);
    if (line.fill.empty())
        PutRgba(w, line.argb);
    else
        w.Append(line.fill);
}

// A morph of one rectangle into another, filled with a morph fill style;
// with version 2 outlined by line style use of lines.
Bytes MorphBody(int version, uint16_t id, SwfRect from, SwfRect to, const Bytes& fill,
                const std::vector<SwfMorphLine>& lines, int use)
{
    BitWriter styles;
    // The start shape is built in its own writer because the tag puts its byte size, the offset to
    // the end edges, before it.
    styles.Bytes(1, 1);
    styles.Append(fill);
    styles.Bytes(static_cast<uint32_t>(lines.size()), 1);
    for (const SwfMorphLine& line : lines) {
        styles.Bytes(line.start.width, 2);
        styles.Bytes(line.endWidth, 2);
        PutLineFlags(styles, line.start);
        if (line.start.fill.empty()) {
            PutRgba(styles, line.start.argb);
            PutRgba(styles, line.endArgb);
        } else {
            styles.Append(line.start.fill);
        }
    }
    // Four line bits let use pick styles 1 to 15; without lines, no line selector is written.
    uint32_t lineBits = lines.empty() ? 0 : 4;
    styles.Put(1, 4);
    styles.Put(lineBits, 4);
    PutRectangleRecords(styles, from, 1, lineBits, static_cast<uint32_t>(use));
    Bytes start = styles.Finish();
    BitWriter end;
    // The end shape has no style bits and only edges; styles come from the start shape.
    end.Put(0, 4);
    end.Put(0, 4);
    PutRectangleRecords(end, to, 0, 0);

    BitWriter w;
    w.Bytes(id, 2);
    PutRect(w, from);
    PutRect(w, to);
    if (version == 2) {
        PutRect(w, from);  // the edges' bounds
        PutRect(w, to);
        w.Bytes(0, 1);  // no scaling strokes
    }
    // The offset to the end edges, four bytes wide.
    w.Bytes(static_cast<uint32_t>(start.size()), 4);
    w.Append(start);
    w.Append(end.Finish());
    return w.Finish();
}

}

Bytes SolidFill(uint32_t argb)
{
    BitWriter w;
    w.Bytes(0x00, 1);
    PutRgba(w, argb);
    return w.Finish();
}

Bytes GradientFill(const SwfGradient& g)
{
    BitWriter w;
    w.Bytes(g.type, 1);
    PutMatrix(w, g.matrix);
    w.Put(g.spread, 2);
    w.Put(g.interpolation, 2);
    w.Put(static_cast<uint32_t>(g.stops.size()), 4);
    for (auto [ratio, argb] : g.stops) {
        w.Bytes(ratio, 1);
        PutRgba(w, argb);
    }
    // The focal point is written only for type 0x13, as signed 8.8: 0.4 gives 102, and a negative
    // value passes through int16 into two bytes.
    if (g.type == 0x13)
        w.Bytes(static_cast<uint16_t>(static_cast<int16_t>(std::lround(g.focal * 256))), 2);
    return w.Finish();
}

Bytes BitmapFill(uint8_t type, uint16_t bitmapId, const SwfMatrix& matrix)
{
    BitWriter w;
    w.Bytes(type, 1);
    w.Bytes(bitmapId, 2);
    PutMatrix(w, matrix);
    return w.Finish();
}

Bytes RectangleShape(uint16_t id, SwfRect rect, const Bytes& fill, std::optional<uint16_t> lineWidth,
                     uint32_t lineArgb)
{
    BitWriter w;
    w.Bytes(id, 2);
    PutRect(w, rect);
    w.Bytes(1, 1);
    w.Append(fill);
    // Zero or one line style; with one, the single line bit below selects it.
    w.Bytes(lineWidth ? 1 : 0, 1);
    if (lineWidth) {
        w.Bytes(*lineWidth, 2);
        PutRgba(w, lineArgb);
    }
    w.Put(1, 4);
    w.Put(lineWidth ? 1 : 0, 4);
    PutRectangleRecords(w, rect, 1, lineWidth ? 1 : 0);
    return w.Finish();
}

Bytes RectangleShape4(uint16_t id, SwfRect rect, const Bytes& fill, const std::vector<SwfLineStyle>& lines, int use)
{
    BitWriter w;
    w.Bytes(id, 2);
    PutRect(w, rect);
    PutRect(w, rect);  // the edges' bounds
    w.Bytes(0, 1);     // no scaling strokes, even-odd
    w.Bytes(1, 1);
    w.Append(fill);
    // The count of line styles takes one byte.
    w.Bytes(static_cast<uint32_t>(lines.size()), 1);
    for (const SwfLineStyle& line : lines) PutLineStyle4(w, line);
    w.Put(1, 4);
    // Four line bits, so use may be 1 to 15.
    w.Put(4, 4);
    PutRectangleRecords(w, rect, 1, 4, static_cast<uint32_t>(use));
    return w.Finish();
}

Bytes PathShape4(uint16_t id, const SwfLineStyle& line, int32_t x, int32_t y, const std::vector<SwfPathEdge>& edges)
{
    SwfRect bounds{x, y, x, y};
    // Bounds grow to take each end point and each control point, so they hold every curve's
    // control polygon.
    auto take = [&](int32_t px, int32_t py) {
        bounds = {std::min(bounds.x0, px), std::min(bounds.y0, py), std::max(bounds.x1, px), std::max(bounds.y1, py)};
    };
    for (const SwfPathEdge& edge : edges) {
        take(edge.x, edge.y);
        if (edge.control) take(edge.control->first, edge.control->second);
    }
    BitWriter w;
    w.Bytes(id, 2);
    PutRect(w, bounds);
    PutRect(w, bounds);  // the edges' bounds
    w.Bytes(line.noHScale || line.noVScale ? 2 : 1, 1);  // strokes that scale, or some that do not
    w.Bytes(0, 1);  // no fill styles
    w.Bytes(1, 1);
    PutLineStyle4(w, line);
    w.Put(0, 4);
    w.Put(1, 4);
    // A style change selecting the line, with a move to the start.
    w.Put(0b001001, 6);
    w.Put(31, 5);
    w.PutSigned(x, 31);
    w.PutSigned(y, 31);
    // Line style 1, in the single line bit declared above.
    w.Put(1, 1);
    int32_t atX = x, atY = y;
    for (const SwfPathEdge& edge : edges) {
        if (!edge.control) {
            PutStraightEdge(w, edge.x - atX, edge.y - atY);
        } else {
            w.Put(0b10, 2);  // an edge, curved
            w.Put(15, 4);
            const auto [cx, cy] = *edge.control;
            // A curve stores the control point from the current point and the end from the
            // control: from (0,0) through (100,0) to (100,100) gives 100, 0, 0, 100.
            for (int32_t delta : {cx - atX, cy - atY, edge.x - cx, edge.y - cy}) w.PutSigned(delta, 17);
        }
        // Deltas are relative, so the current point moves to each edge's end.
        atX = edge.x;
        atY = edge.y;
    }
    w.Put(0, 6);
    return w.Finish();
}

Bytes MorphRectangle(uint16_t id, SwfRect from, SwfRect to, uint32_t fromArgb, uint32_t toArgb)
{
    return MorphBody(1, id, from, to, MorphSolidFill(fromArgb, toArgb), {}, 0);
}

Bytes MorphSolidFill(uint32_t fromArgb, uint32_t toArgb)
{
    BitWriter w;
    w.Bytes(0x00, 1);
    PutRgba(w, fromArgb);
    PutRgba(w, toArgb);
    return w.Finish();
}

Bytes MorphGradientFill(const SwfGradient& g)
{
    BitWriter w;
    w.Bytes(g.type, 1);
    PutMatrix(w, g.matrix);
    // The same matrix at start and end, and each stop twice, so the morph leaves the gradient as
    // it is; no focal point is written.
    PutMatrix(w, g.matrix);
    w.Put(g.spread, 2);
    w.Put(g.interpolation, 2);
    w.Put(static_cast<uint32_t>(g.stops.size()), 4);
    for (auto [ratio, argb] : g.stops)
        for (int end = 0; end < 2; ++end) {
            w.Bytes(ratio, 1);
            PutRgba(w, argb);
        }
    return w.Finish();
}

Bytes MorphRectangle2(uint16_t id, SwfRect from, SwfRect to, const Bytes& fill, const std::vector<SwfMorphLine>& lines,
                      int use)
{
    return MorphBody(2, id, from, to, fill, lines, use);
}

Bytes LosslessBitmap(uint16_t id, int width, int height, const std::vector<uint32_t>& pixels)
{
    Bytes argb;
    for (uint32_t p : pixels)
        for (int shift : {24, 16, 8, 0}) argb.push_back(static_cast<uint8_t>(p >> shift));
    BitWriter w;
    w.Bytes(id, 2);
    w.Bytes(5, 1);
    w.Bytes(static_cast<uint32_t>(width), 2);
    w.Bytes(static_cast<uint32_t>(height), 2);
    // The pixel bytes, passed through Deflate, follow width and height.
    w.Append(Deflate(argb));
    return w.Finish();
}

Bytes SquareFont(uint16_t id)
{
    BitWriter w;
    w.Bytes(id, 2);
    w.Bytes(2, 2);  // the offset table: one glyph right after it
    w.Put(1, 4);
    w.Put(0, 4);
    // From y -1024 to 0: the glyph stands above the baseline, as y grows downward.
    PutRectangleRecords(w, {0, -1024, 1024, 0}, 1, 0);
    return w.Finish();
}

Bytes SquareText(uint16_t id, uint16_t fontId, uint16_t height, int16_t x, int16_t y, uint32_t argb, int count)
{
    BitWriter w;
    w.Bytes(id, 2);
    PutRect(w, {0, 0, 0, 0});
    // Zero bounds and the identity matrix.
    PutMatrix(w, {});
    w.Bytes(1, 1);   // glyph index bits
    w.Bytes(16, 1);  // advance bits
    w.Bytes(0x8F, 1);  // font, colour, x and y
    w.Bytes(fontId, 2);
    PutRgba(w, argb);
    w.Bytes(static_cast<uint16_t>(x), 2);
    w.Bytes(static_cast<uint16_t>(y), 2);
    w.Bytes(height, 2);
    w.Bytes(static_cast<uint32_t>(count), 1);
    for (int i = 0; i < count; ++i) {
        w.Put(0, 1);
        // Each glyph is index 0 in one bit and an advance of height twips in 16, so each sits one
        // em after the last.
        w.Put(height, 16);
    }
    // A zero byte ends the text records.
    w.Bytes(0, 1);
    return w.Finish();
}

Bytes PlaceObject2(const SwfPlace& place)
{
    BitWriter w;
    // Each bit marks a field present; without an id, 0x01 changes the object already at depth. An
    // id with a matrix gives 0x06.
    uint8_t flags = (place.id ? 0x02 : 0x01) | (place.matrix ? 0x04 : 0) | (place.colours ? 0x08 : 0)
                    | (place.ratio ? 0x10 : 0) | (place.name.empty() ? 0 : 0x20) | (place.clipDepth ? 0x40 : 0)
                    | (place.clipActions.empty() ? 0 : 0x80);
    w.Bytes(flags, 1);
    w.Bytes(place.depth, 2);
    if (place.id) w.Bytes(place.id, 2);
    if (place.matrix) PutMatrix(w, *place.matrix);
    if (place.colours) PutColours(w, *place.colours);
    if (place.ratio) w.Bytes(*place.ratio, 2);
    // The fields after it are whole bytes, appended to the finished output with the little-endian
    // u16 and u32 helpers.
    Bytes out = w.Finish();
    if (!place.name.empty())
        out.insert(out.end(), place.name.c_str(), place.name.c_str() + place.name.size() + 1);
    auto u16 = [&](uint32_t value) { out.insert(out.end(), {uint8_t(value), uint8_t(value >> 8)}); };
    auto u32 = [&](uint32_t value) { u16(value & 0xFFFF), u16(value >> 16); };
    if (place.clipDepth) u16(place.clipDepth);
    if (!place.clipActions.empty()) {
        // A reserved zero, the union of all events, then each handler's events, size and code, and
        // a 32-bit zero to end.
        uint32_t all = 0;
        for (const auto& [events, code] : place.clipActions) all |= events;
        u16(0);
        u32(all);
        for (const auto& [events, code] : place.clipActions) {
            u32(events);
            u32(static_cast<uint32_t>(code.size()));
            out.insert(out.end(), code.begin(), code.end());
        }
        u32(0);
    }
    return out;
}

}
