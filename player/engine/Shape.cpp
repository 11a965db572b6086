/*
 * Reads the shape records of a movie's definition tags into style arrays and a flat list of edges,
 * then regroups those edges for drawing. ReadRecords walks style-change and edge records, stamping
 * each edge with absolute 1-based style indices and a layer number that rises with every
 * new-styles record. Assemble sorts edges per layer by style, reversing Fill0 edges, and links
 * fill edges into closed contours and line edges into paths. Measure gives the box of all edge
 * points and the widths and join reach of the lines. Read errors end reading without being thrown
 * further, so a truncated shape keeps what was read.
 */
#include "Shape.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

namespace tvmplayer {
namespace {

// A count byte of 0xFF is an escape from version 2 on: the real count follows as 16 bits. In
// version 1 the same byte means 255.
uint32_t ReadCount(SwfReader& reader, int version)
{
    uint32_t count = reader.U8();
    if (count == 0xFF && version >= 2)
        count = reader.U16();
    return count;
}

Colour ReadColour(SwfReader& reader, int version)
{
    return version >= 3 ? ReadRgba(reader) : ReadRgb(reader);
}

// Only version 4 and later reach the flags, so the colour there is always RGBA, whatever
// ReadColour would pick.
LineStyle ReadLineStyle(SwfReader& reader, int version)
{
    LineStyle line;
    line.Width = reader.U16();
    if (version < 4) {
        line.Fill.Argb = ReadColour(reader, version);
        return line;
    }
    bool hasFill = ReadLineFlags(reader, line);
    if (hasFill)
        line.Fill = ReadFillStyle(reader, version);
    else
        line.Fill.Argb = ReadRgba(reader);
    return line;
}

// New arrays are appended, never replacing earlier ones, so edges read before a new-styles record
// keep indices that stay valid.
void ReadStyles(SwfReader& reader, int version, ShapeRecords& records)
{
    for (uint32_t i = ReadCount(reader, version); i > 0; --i) records.Fills.push_back(ReadFillStyle(reader, version));
    for (uint32_t i = ReadCount(reader, version); i > 0; --i) records.Lines.push_back(ReadLineStyle(reader, version));
}

// The records after the style arrays: style changes and edges, positions
// kept in doubles so that no run of edges overflows.
void ReadRecords(SwfReader& reader, int version, ShapeRecords& records, bool withStyles)
{
    // Shape records start on a byte boundary, and the first fields give the bit widths of fill and
    // line indices.
    reader.Align();
    int fillBits = static_cast<int>(reader.UnsignedBits(4));
    int lineBits = static_cast<int>(reader.UnsignedBits(4));
    // The bases are the array sizes before the latest new-styles record; the records' own indices
    // count within the arrays current at that point.
    uint32_t fillBase = 0, lineBase = 0, layer = 0;
    uint32_t fill0 = 0, fill1 = 0, line = 0;  // as the records number them
    Edge current;
    Point at;
    // Index 0 stays "no style"; others shift past earlier arrays. After a first array of 3 fills,
    // fill 2 of the second array becomes 5.
    auto style = [](uint32_t index, uint32_t base) { return index == 0 ? 0 : index + base; };
    // Past MaxShapeEdges edges the rest of the records are left unread.
    while (records.Edges.size() < MaxShapeEdges) {
        // A leading 0 bit marks a style-change record; all five flags clear marks the end.
        if (reader.UnsignedBits(1) == 0) {
            uint32_t flags = reader.UnsignedBits(5);
            if (flags == 0)
                break;
            // A move-to gives an absolute position, not one relative to the current point.
            if (flags & 1) {
                int bits = static_cast<int>(reader.UnsignedBits(5));
                at.X = reader.SignedBits(bits);
                at.Y = reader.SignedBits(bits);
            }
            if (flags & 2) fill0 = reader.UnsignedBits(fillBits);
            if (flags & 4) fill1 = reader.UnsignedBits(fillBits);
            if (flags & 8) line = reader.UnsignedBits(lineBits);
            // Style arrays are only read for bodies with styles; the bit widths that follow
            // replace the old ones for every later index.
            if ((flags & 16) && withStyles) {
                fillBase = static_cast<uint32_t>(records.Fills.size());
                lineBase = static_cast<uint32_t>(records.Lines.size());
                ReadStyles(reader, version, records);
                fillBits = static_cast<int>(reader.UnsignedBits(4));
                lineBits = static_cast<int>(reader.UnsignedBits(4));
                // Edges from here on carry the next layer, which Assemble draws above the earlier
                // ones.
                current.Layer = ++layer;
                // What this record selected refers to the new arrays.
                if (!(flags & 2)) fill0 = 0;
                if (!(flags & 4)) fill1 = 0;
                if (!(flags & 8)) line = 0;
            }
            // The template edge is refreshed on every style change, so each edge copies the styles
            // in force when it was read.
            current.Fill0 = style(fill0, fillBase);
            current.Fill1 = style(fill1, fillBase);
            current.Line = style(line, lineBase);
            continue;
        }
        bool straight = reader.UnsignedBits(1);
        // The stored width is 2 less than the real one: 0 means 2-bit deltas.
        int bits = static_cast<int>(reader.UnsignedBits(4)) + 2;
        Edge edge = current;
        edge.From = at;
        if (straight) {
            double dx = 0, dy = 0;
            // A general line carries both deltas; otherwise a second bit picks a vertical or a
            // horizontal delta.
            if (reader.UnsignedBits(1)) {
                dx = reader.SignedBits(bits);
                dy = reader.SignedBits(bits);
            } else if (reader.UnsignedBits(1)) {
                dy = reader.SignedBits(bits);
            } else {
                dx = reader.SignedBits(bits);
            }
            edge.To = {at.X + dx, at.Y + dy};
            edge.Control = {at.X + dx / 2, at.Y + dy / 2};
        } else {
            // The anchor's deltas are from the control point, not from the start. From (0,0) with
            // control delta (10,0) and anchor delta (0,10), Control is (10,0) and To is (10,10).
            double cx = reader.SignedBits(bits), cy = reader.SignedBits(bits);
            double ax = reader.SignedBits(bits), ay = reader.SignedBits(bits);
            edge.Control = {at.X + cx, at.Y + cy};
            edge.To = {edge.Control.X + ax, edge.Control.Y + ay};
            edge.Curve = true;
        }
        at = edge.To;
        records.Edges.push_back(edge);
    }
    // One layer more than new-styles records: the styles before the first one are layer 0.
    records.Layers = layer + 1;
}

// Points match only when both coordinates are exactly equal, which is what LinkFill's joins rely
// on.
struct PointHash {
    size_t operator()(const Point& p) const
    {
        return std::hash<double>()(p.X) * 31 ^ std::hash<double>()(p.Y);
    }
};

// Control and Curve are kept; only the direction changes, putting a Fill0 edge's fill on the same
// side as a Fill1 edge's.
Edge Reversed(const Edge& edge)
{
    Edge out = edge;
    std::swap(out.From, out.To);
    return out;
}

// Joins a fill's edges, each with the fill on its right, end to start into
// closed contours.
std::vector<Contour> LinkFill(const std::vector<Edge>& edges)
{
    std::unordered_map<Point, std::vector<size_t>, PointHash> byStart;
    // Indices go in from last to first, so back() gives the earliest edge when several start at
    // the same point.
    for (size_t i = edges.size(); i-- > 0;) byStart[edges[i].From].push_back(i);
    std::vector<bool> used(edges.size());
    std::vector<Contour> contours;
    // Each unused edge starts a contour, which follows end to start until it returns to its start
    // or finds no unused edge.
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        Contour contour{edges[first].From, {}};
        size_t at = first;
        while (true) {
            used[at] = true;
            contour.Segments.push_back({edges[at].Control, edges[at].To, edges[at].Curve});
            if (edges[at].To == contour.Start)
                break;
            std::vector<size_t>& next = byStart[edges[at].To];
            while (!next.empty() && used[next.back()]) next.pop_back();
            // A dead end leaves the contour unclosed; its edges stay used and are not tried again.
            if (next.empty())
                break;
            at = next.back();
            next.pop_back();
        }
        contours.push_back(std::move(contour));
    }
    return contours;
}

// A line's edges in their order, a new path wherever they do not join.
std::vector<Contour> LinkLine(const std::vector<Edge>& edges)
{
    std::vector<Contour> contours;
    for (const Edge& edge : edges) {
        // Exact point equality decides a join; a gap of any size starts a new path.
        if (contours.empty() || !(contours.back().Segments.back().To == edge.From))
            contours.push_back({edge.From, {}});
        contours.back().Segments.push_back({edge.Control, edge.To, edge.Curve});
    }
    return contours;
}

}

bool ReadLineFlags(SwfReader& reader, LineStyle& line)
{
    // Cap and join codes: 1 and 2 pick the second and third kinds; 0 and 3 both give Round.
    auto cap = [](uint32_t bits) { return bits == 1 ? Cap::None : bits == 2 ? Cap::Square : Cap::Round; };
    line.StartCap = cap(reader.UnsignedBits(2));
    uint32_t join = reader.UnsignedBits(2);
    line.JoinStyle = join == 1 ? Join::Bevel : join == 2 ? Join::Miter : Join::Round;
    bool hasFill = reader.UnsignedBits(1);
    line.NoHorizontalScale = reader.UnsignedBits(1);
    line.NoVerticalScale = reader.UnsignedBits(1);
    line.PixelHinting = reader.UnsignedBits(1);
    reader.UnsignedBits(5);  // reserved
    reader.UnsignedBits(1);  // no close
    line.EndCap = cap(reader.UnsignedBits(2));
    if (line.JoinStyle == Join::Miter)
        line.MiterLimit = reader.U16() / 256.0;
    return hasFill;
}

uint32_t ReadGradientHeader(SwfReader& reader, FillStyle& fill)
{
    uint32_t spread = reader.UnsignedBits(2);
    // Spread code 3 falls back to Pad, as 0 does; only interpolation code 1 means linear RGB.
    fill.SpreadMode = spread == 1 ? Spread::Reflect : spread == 2 ? Spread::Repeat : Spread::Pad;
    fill.LinearRgb = reader.UnsignedBits(2) == 1;
    return reader.UnsignedBits(4);
}

FillStyle ReadFillStyle(SwfReader& reader, int version)
{
    FillStyle fill;
    uint8_t type = reader.U8();
    if (type == 0x00) {
        fill.Argb = ReadColour(reader, version);
    } else if (type == 0x10 || type == 0x12 || type == 0x13) {
        fill.Kind = type == 0x10 ? FillKind::Linear : FillKind::Radial;
        fill.Transform = ReadMatrix(reader);
        for (uint32_t i = ReadGradientHeader(reader, fill); i > 0; --i) {
            // Stop positions are bytes scaled to 0..1: 128 gives about 0.502.
            double offset = reader.U8() / 255.0;
            fill.Stops.push_back({offset, ReadColour(reader, version)});
        }
        if (type == 0x13)
            fill.Focal = std::clamp(static_cast<int16_t>(reader.U16()) / 256.0, -1.0, 1.0);
    } else if (type >= 0x40 && type <= 0x43) {
        fill.Kind = FillKind::Bitmap;
        fill.BitmapId = reader.U16();
        fill.Transform = ReadMatrix(reader);
        // 0x40 repeats smoothed, 0x41 clips smoothed, 0x42 repeats unsmoothed, 0x43 clips
        // unsmoothed.
        fill.Repeat = type == 0x40 || type == 0x42;
        fill.Smooth = type <= 0x41;
    } else {
        // Thrown out of ReadShapeWithStyles or ReadShapeRecords, which keep what was read before
        // it.
        throw SwfFormatError("unknown fill style");
    }
    return fill;
}

ShapeRecords ReadShapeWithStyles(SwfReader& reader, int version)
{
    ShapeRecords records;
    try {
        ReadStyles(reader, version, records);
        ReadRecords(reader, version, records, true);
    } catch (const SwfFormatError&) {
        // Drawn as far as it was read.
    }
    return records;
}

ShapeRecords ReadShapeRecords(SwfReader& reader, int version)
{
    ShapeRecords records;
    // One default solid fill, so fill index 1 in these records has a style to name.
    records.Fills.resize(1);
    try {
        ReadRecords(reader, version, records, false);
    } catch (const SwfFormatError&) {
    }
    return records;
}

Outline Assemble(const ShapeRecords& records)
{
    // Maps keyed by style index make each layer's fills and lines come out in ascending style
    // order.
    std::vector<std::map<uint32_t, std::vector<Edge>>> fills(records.Layers), lines(records.Layers);
    for (const Edge& edge : records.Edges) {
        // A layer past the last is clamped onto the last layer.
        uint32_t layer = std::min(edge.Layer, records.Layers - 1);
        // An edge with fills on both sides goes into both fills' lists, reversed for Fill0; with a
        // line as well it is drawn a third time.
        if (edge.Fill1)
            fills[layer][edge.Fill1].push_back(edge);
        if (edge.Fill0)
            fills[layer][edge.Fill0].push_back(Reversed(edge));
        if (edge.Line)
            lines[layer][edge.Line].push_back(edge);
    }
    Outline outline(records.Layers);
    for (uint32_t layer = 0; layer < records.Layers; ++layer) {
        for (auto& [style, edges] : fills[layer]) outline[layer].Fills.push_back({style, LinkFill(edges)});
        for (auto& [style, edges] : lines[layer]) outline[layer].Lines.push_back({style, LinkLine(edges)});
    }
    return outline;
}

// Control points count as well, so the box holds every curve. Line widths only widen it through
// the fields the caller reads.
Extent Measure(const ShapeRecords& records)
{
    Extent extent;
    if (records.Edges.empty())
        return extent;
    extent.Min = extent.Max = records.Edges.front().From;
    for (const Edge& edge : records.Edges)
        for (const Point& p : {edge.From, edge.Control, edge.To}) {
            extent.Min = {std::min(extent.Min.X, p.X), std::min(extent.Min.Y, p.Y)};
            extent.Max = {std::max(extent.Max.X, p.X), std::max(extent.Max.Y, p.Y)};
        }
    for (const LineStyle& line : records.Lines) {
        extent.Lines = true;
        // Only lines with both flags count as unscaled; a line ignoring only one axis is counted
        // with the scaled ones.
        if (line.NoHorizontalScale && line.NoVerticalScale)
            extent.WidestUnscaledLine = std::max(extent.WidestUnscaledLine, line.Width);
        else
            extent.WidestLine = std::max(extent.WidestLine, line.Width);
        // A square cap's corner lies sqrt(2) half widths out; a miter's tip
        // up to its limit.
        double reach = line.JoinStyle == Join::Miter ? std::max(line.MiterLimit, 1.0) : 1.0;
        // Never below sqrt(2), for square caps: a round join gives 1.414, a miter with limit 3
        // gives 3.
        extent.JoinReach = std::max({extent.JoinReach, reach, std::sqrt(2.0)});
    }
    return extent;
}

}
