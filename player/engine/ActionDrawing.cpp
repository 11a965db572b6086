/*
 * Gives MovieClip its drawing methods, which record edges, fill styles and line styles into the
 * clip's ShapeRecords, made on first use on the clip's placed object. The pen state on the clip
 * (PenAt, FillFrom, PenFill, PenLine) ties the calls together. Style indices count from 1 into
 * Fills and Lines, with 0 meaning none, and each edge takes the styles in force when it is drawn.
 * Script coordinates are pixels and are turned into twips here. Each new style or edge is charged
 * to the machine's memory and capped at MaxShapeEdges, and every method answers undefined and does
 * nothing when this is not a clip.
 */
#include "ActionDrawing.h"

#include <algorithm>
#include <cmath>

#include "ActionBuiltins.h"
#include "ActionGeometry.h"
#include "ActionMachine.h"
#include "DisplayList.h"

namespace tvmplayer {
namespace {

// Pixels to twips: every coordinate, width and translation a script gives is multiplied by this.
constexpr double Twips = 20;

// The clip's drawing, made on first use; null for a clip no longer on the stage.
ShapeRecords* DrawingOf(ScriptObject* clip)
{
    // Placed() gives no object once the clip has left the stage, so drawing calls on such a clip
    // record nothing.
    PlacedObject* placed = clip->Clip ? clip->Clip->Placed() : nullptr;
    if (!placed)
        return nullptr;
    // The records are made once and kept on the placed object, so every later call on the clip
    // adds to the same records until clear drops them.
    if (!placed->Drawing)
        placed->Drawing = std::make_shared<ShapeRecords>();
    return placed->Drawing.get();
}

// rgb as 0xRRGGBB and alpha in percent, 100 when not given.
Colour ArgbOf(ActionMachine& machine, const Value& rgb, const Value& alpha)
{
    double percent = alpha.IsUndefined() ? 100 : machine.ToNumber(alpha);
    if (!std::isfinite(percent))
        percent = 100;
    // Example: alpha 50 gives 50 × 2.55 = 127.5, which lround takes to 128 (0x80). A missing or
    // non-finite alpha stays fully opaque at 255.
    auto a = static_cast<uint32_t>(std::lround(std::clamp(percent, 0.0, 100.0) * 2.55));
    // The colour goes through ToInt32 and keeps only its low 24 bits, so 0x1FF0000 becomes
    // 0xFF0000, and the alpha fills the top byte.
    return a << 24 | (static_cast<uint32_t>(ToInt32(machine.ToNumber(rgb))) & 0xFFFFFF);
}

// Script pixels to twips, clamped to ±1e7 pixels first so the product stays finite. NaN and
// infinities become 0. Example: 12.5 gives 250.
double Coordinate(ActionMachine& machine, const Value& value)
{
    double number = machine.ToNumber(value);
    return std::isfinite(number) ? std::clamp(number, -1e7, 1e7) * Twips : 0;
}

// Appends one edge from the pen to to and moves the pen there, even when no edge is kept. A
// straight edge gets its control point at the midpoint, so every edge can be read as a quadratic
// curve. With lined false this one edge has no line style.
void AddEdge(ActionMachine& machine, ScriptObject* clip, Point control, Point to, bool curve, bool lined = true)
{
    ShapeRecords* drawing = DrawingOf(clip);
    // clip->Clip is present here because every caller runs under Drawing, which checks it.
    ClipState& pen = *clip->Clip;
    // Past MaxShapeEdges edges the call is ignored and the pen does not move.
    if (!drawing || drawing->Edges.size() >= MaxShapeEdges)
        return;
    machine.Allocate(sizeof(Edge));
    Edge edge;
    edge.From = pen.PenAt;
    edge.Control = curve ? control : Point{(pen.PenAt.X + to.X) / 2, (pen.PenAt.Y + to.Y) / 2};
    edge.To = to;
    edge.Curve = curve;
    edge.Fill1 = pen.PenFill;
    edge.Line = lined ? pen.PenLine : 0;
    // Edges belong to the newest layer, which BeginFill opens.
    edge.Layer = drawing->Layers - 1;
    // With neither a fill nor a line the edge would draw nothing, so only the pen moves.
    if (edge.Fill1 || edge.Line)
        drawing->Edges.push_back(edge);
    pen.PenAt = to;
}

// An open fill is closed back to where it began: by a move without a
// line, by its end (or a new fill) with the line style in force.
void CloseFill(ActionMachine& machine, ScriptObject* clip, bool lined)
{
    ClipState& pen = *clip->Clip;
    // Nothing is added when no fill is open or when the pen already stands at the fill's start.
    if (pen.PenFill && !(pen.PenAt == pen.FillFrom))
        AddEdge(machine, clip, {}, pen.FillFrom, false, lined);
}

void EndFill(ActionMachine& machine, ScriptObject* clip)
{
    CloseFill(machine, clip, true);
    // The fill is cleared only after closing, so the closing edge still carries it.
    clip->Clip->PenFill = 0;
}

// A fill begins a layer of its own, above what was drawn before.
void BeginFill(ActionMachine& machine, ScriptObject* clip, FillStyle fill)
{
    // Any open fill is closed and ended first, so its contour is complete before the next fill
    // index is taken.
    EndFill(machine, clip);
    ShapeRecords* drawing = DrawingOf(clip);
    if (!drawing || drawing->Fills.size() >= MaxShapeEdges)
        return;
    machine.Allocate(sizeof(FillStyle) + fill.Stops.size() * sizeof(GradientStop));
    // A new layer opens only when edges exist, so fills chosen before anything is drawn do not
    // leave empty layers behind.
    if (!drawing->Edges.empty())
        ++drawing->Layers;
    drawing->Fills.push_back(std::move(fill));
    ClipState& pen = *clip->Clip;
    // Fill indices count from 1: the fill just pushed is number size(), and 0 keeps meaning no
    // fill.
    pen.PenFill = static_cast<uint32_t>(drawing->Fills.size());
    // The contour starts at the pen, and CloseFill returns to this point.
    pen.FillFrom = pen.PenAt;
}

// The gradient square's place: a matrix {a, b, c, d, tx, ty} in pixels or a
// box {matrixType: "box", x, y, w, h, r}.
Matrix GradientMatrix(ActionMachine& machine, const Value& given)
{
    // Any object whose matrixType is not "box" is read as a matrix. Only its translation is in
    // pixels and is scaled to twips; a..d map the gradient square as given.
    if (machine.ToString(machine.GetMember(given, "matrixType")) != "box") {
        Matrix matrix = MatrixOf(machine, given);
        matrix.Tx *= Twips;
        matrix.Ty *= Twips;
        return matrix;
    }
    auto member = [&](const char* name) {
        double number = machine.ToNumber(machine.GetMember(given, name));
        return std::isfinite(number) ? number : 0;
    };
    // The gradient square is 32768 twips wide, 1638.4 pixels.
    constexpr double Square = 1638.4;
    // Non-finite members read as 0. Example: w 100, h 50, r 0, x 10, y 20 gives a ≈ 0.061, d ≈
    // 0.031, b = c = 0, and a centre at tx 1200, ty 900 twips.
    double w = member("w"), h = member("h"), r = member("r");
    return {w / Square * std::cos(r), w / Square * std::sin(r), -h / Square * std::sin(r),
            h / Square * std::cos(r), (member("x") + w / 2) * Twips, (member("y") + h / 2) * Twips};
}

// Arrays are read through their members "0", "1" and so on, so any object with such members
// serves.
Value ElementOf(ActionMachine& machine, const Value& array, size_t index)
{
    return machine.GetMember(array, std::to_string(index));
}

// Reads the arguments that beginGradientFill and lineGradientStyle share: type, colours, alphas,
// ratios, matrix, spread method, interpolation and focal point, in that order. Only "radial" gives
// a radial fill; anything else is linear.
FillStyle GradientFill(ActionMachine& machine, NativeCall& call)
{
    FillStyle fill;
    fill.Kind = machine.ToString(call.Argument(0)) == "radial" ? FillKind::Radial : FillKind::Linear;
    const Value &colours = call.Argument(1), &alphas = call.Argument(2), &ratios = call.Argument(3);
    // The stop count comes from the colours' length alone. Missing alphas read as undefined and so
    // stay opaque, and missing ratios become offset 0.
    double count = machine.ToNumber(machine.GetMember(colours, "length"));
    // Fifteen stops, as the format keeps.
    size_t stops = std::isfinite(count) ? static_cast<size_t>(std::clamp(count, 0.0, 15.0)) : 0;
    for (size_t i = 0; i < stops; ++i) {
        double ratio = machine.ToNumber(ElementOf(machine, ratios, i));
        GradientStop stop;
        // Ratios 0..255 map to offsets 0..1, so 128 gives about 0.502.
        stop.Offset = std::isfinite(ratio) ? std::clamp(ratio, 0.0, 255.0) / 255 : 0;
        stop.Argb = ArgbOf(machine, ElementOf(machine, colours, i), ElementOf(machine, alphas, i));
        fill.Stops.push_back(stop);
    }
    fill.Transform = GradientMatrix(machine, call.Argument(4));
    std::string spread = machine.ToString(call.Argument(5));
    // Spread names other than "reflect" and "repeat" fall back to pad.
    fill.SpreadMode = spread == "reflect" ? Spread::Reflect : spread == "repeat" ? Spread::Repeat : Spread::Pad;
    fill.LinearRgb = machine.ToString(call.Argument(6)) == "linearRGB";
    // The focal point is kept as a movie's focal gradients keep it, in 8.8
    // fixed point, cut toward 0, and short of the rim.
    double focal = machine.ToNumber(call.Argument(7));
    // Example: 0.999 × 256 = 255.74, cut to 255, gives 0.996, which is then clamped to 0.98. A
    // focal point of -0.5 stays -0.5.
    fill.Focal = std::isfinite(focal) ? std::clamp(std::trunc(focal * 256) / 256, -0.98, 0.98) : 0;
    // A gradient with no colours still gets one zeroed stop, so the fill always has a stop to
    // read.
    if (fill.Stops.empty())
        fill.Stops.push_back({0, 0});
    return fill;
}

// Wraps a drawing body as a native method. The body runs only when this is a movie clip object,
// and the call answers undefined either way.
template <class Body>
NativeFunction Drawing(Body body)
{
    return [body](NativeCall& call) -> Value {
        if (call.This && call.This->Clip)
            body(call.Machine, call, call.This);
        return Value();
    };
}

}

void InstallDrawingMethods(ActionMachine& machine, ScriptObject* prototype)
{
    auto define = [&](const char* name, NativeFunction function) {
        DefineMethod(machine, prototype, name, std::move(function));
    };
    define("lineStyle", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               ClipState& pen = *clip->Clip;
               double thickness = machine.ToNumber(call.Argument(0));
               ShapeRecords* drawing = DrawingOf(clip);
               // An undefined thickness converts to NaN, so lineStyle() with no arguments turns
               // lines off for the edges that follow.
               if (!drawing || std::isnan(thickness) || drawing->Lines.size() >= MaxShapeEdges) {
                   pen.PenLine = 0;
                   return;
               }
               machine.Allocate(sizeof(LineStyle));
               LineStyle line;
               // Each call appends a new line style rather than changing the one in force, so
               // edges already drawn keep theirs. Example: thickness 3 gives 60 twips, and a
               // negative thickness becomes 0.
               line.Width = std::clamp(thickness, 0.0, 255.0) * Twips;
               line.Fill.Argb = ArgbOf(machine, call.Argument(1), call.Argument(2));
               line.PixelHinting = ToBoolean(call.Argument(3), machine.Version());
               drawing->Lines.push_back(line);
               pen.PenLine = static_cast<uint32_t>(drawing->Lines.size());
           }));
    define("lineGradientStyle", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               // The line style in force strokes with the gradient from now on;
               // what it drew keeps its colour.
               ClipState& pen = *clip->Clip;
               ShapeRecords* drawing = DrawingOf(clip);
               // A line style must be in force. The copy keeps its width and hinting, and only its
               // fill becomes the gradient.
               if (!drawing || pen.PenLine == 0 || drawing->Lines.size() >= MaxShapeEdges)
                   return;
               LineStyle line = drawing->Lines[pen.PenLine - 1];
               line.Fill = GradientFill(machine, call);
               machine.Allocate(sizeof(LineStyle) + line.Fill.Stops.size() * sizeof(GradientStop));
               drawing->Lines.push_back(std::move(line));
               pen.PenLine = static_cast<uint32_t>(drawing->Lines.size());
           }));
    define("beginFill", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               // beginFill() with no colour only ends the open fill.
               if (call.Argument(0).IsUndefined()) {
                   EndFill(machine, clip);
                   return;
               }
               FillStyle fill;
               fill.Argb = ArgbOf(machine, call.Argument(0), call.Argument(1));
               BeginFill(machine, clip, std::move(fill));
           }));
    define("beginGradientFill", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               BeginFill(machine, clip, GradientFill(machine, call));
           }));
    define("beginBitmapFill", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               const Value& bitmap = call.Argument(0);
               // Anything other than an object that holds an image ends the fill instead of
               // starting one.
               if (!bitmap.IsObject() || !bitmap.Object->Image) {
                   EndFill(machine, clip);
                   return;
               }
               FillStyle fill;
               fill.Kind = FillKind::Bitmap;
               fill.Image = bitmap.Object->Image;
               // Bitmap pixels to the clip's twips.
               fill.Transform = Matrix::Scale(Twips, Twips).Then(MatrixOf(machine, call.Argument(1)));
               // Repeat is on unless a third argument is given and converts to false.
               fill.Repeat = call.Argument(2).IsUndefined() || ToBoolean(call.Argument(2), machine.Version());
               fill.Smooth = ToBoolean(call.Argument(3), machine.Version());
               BeginFill(machine, clip, std::move(fill));
           }));
    define("endFill", Drawing([](ActionMachine& machine, NativeCall&, ScriptObject* clip) { EndFill(machine, clip); }));
    define("moveTo", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               // A fill goes on in a contour of its own.
               CloseFill(machine, clip, false);
               ClipState& pen = *clip->Clip;
               // Both the pen and the fill start move here, so a fill that was open is closed
               // where it stood and goes on from this point.
               pen.PenAt = pen.FillFrom = {Coordinate(machine, call.Argument(0)), Coordinate(machine, call.Argument(1))};
           }));
    define("lineTo", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               AddEdge(machine, clip, {}, {Coordinate(machine, call.Argument(0)), Coordinate(machine, call.Argument(1))},
                       false);
           }));
    define("curveTo", Drawing([](ActionMachine& machine, NativeCall& call, ScriptObject* clip) {
               Point control{Coordinate(machine, call.Argument(0)), Coordinate(machine, call.Argument(1))};
               AddEdge(machine, clip, control,
                       {Coordinate(machine, call.Argument(2)), Coordinate(machine, call.Argument(3))}, true);
           }));
    // Drops the whole drawing; the next drawing call makes fresh records through DrawingOf. The
    // pen returns to 0,0 with no styles.
    define("clear", Drawing([](ActionMachine&, NativeCall&, ScriptObject* clip) {
               if (PlacedObject* placed = clip->Clip->Placed())
                   placed->Drawing.reset();
               ClipState& pen = *clip->Clip;
               pen.PenAt = pen.FillFrom = {};
               pen.PenFill = pen.PenLine = 0;
           }));
}

}
