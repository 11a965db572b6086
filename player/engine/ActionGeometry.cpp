/*
 * Installs the Color class and the flash.geom classes Matrix, Point, Rectangle, ColorTransform and
 * Transform, and reads and writes the display effects a script sets on a clip. Script objects
 * carry plain numeric members (a..ty and the eight colour members), which MatrixOf and ColoursOf
 * read with identity defaults. The native code turns them into Matrix and ColourTransform values
 * and writes changes onto the clip's PlacedObject, converting pixel translations into twips.
 * ColorTransform and Transform objects answer rgb, matrix and colorTransform through a
 * PropertyHook computed on each access. A Transform follows its clip through the shared ClipLink,
 * and member names match regardless of case below version 7.
 */
#include "ActionGeometry.h"

#include <cctype>
#include <cmath>

#include "ActionBuiltins.h"
#include "ActionFilters.h"
#include "ActionMachine.h"
#include "DisplayList.h"

namespace tvmplayer {
namespace {

// Pixels to twips, for translations and scroll rectangles.
constexpr double Twips = 20;

// Blend modes by name. A name's index plus one is the mode number passed to ToBlendMode, so
// "normal" is 1 and "hardlight" 14.
const char* const BlendNames[] = {"normal", "layer",      "multiply", "screen", "lighten", "darken",  "difference",
                                  "add",    "subtract",   "invert",   "alpha",  "erase",   "overlay", "hardlight"};

// From version 7 names match exactly. Before that they match ignoring ASCII case but must have the
// same length, so "RGB" matches rgb in version 6 but "rgbx" does not.
bool Named(ActionMachine& machine, const std::string& name, const char* wanted)
{
    if (machine.Version() >= 7)
        return name == wanted;
    size_t i = 0;
    for (; i < name.size() && wanted[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(wanted[i])))
            return false;
    return i == name.size() && !wanted[i];
}

// A missing member, or one that converts to NaN or infinity, reads as otherwise.
double NumberOf(ActionMachine& machine, const Value& object, const char* name, double otherwise)
{
    Value value = machine.GetMember(object, name);
    double number = machine.ToNumber(value);
    return value.IsUndefined() || !std::isfinite(number) ? otherwise : number;
}

// The same rule for an argument: undefined, NaN or infinity give otherwise.
double ArgumentOr(NativeCall& call, size_t index, double otherwise)
{
    double number = call.Machine.ToNumber(call.Argument(index));
    return call.Argument(index).IsUndefined() || !std::isfinite(number) ? otherwise : number;
}

// Looks up flash.<package>.<name>.prototype at call time and makes empty package objects on the
// way where they are missing. Answers null when the class has no object prototype.
ScriptObject* PrototypeOf(ActionMachine& machine, const char* package, const char* name)
{
    Value holder = Value::FromObject(PackageObject(machine, machine.Global(), {"flash", package}));
    Value prototype = machine.GetMember(machine.GetMember(holder, name), "prototype");
    return prototype.IsObject() ? prototype.Object : nullptr;
}

// Writes the six members as numbers, replacing what was there.
void PutMatrix(ScriptObject* object, const Matrix& m)
{
    const std::pair<const char*, double> members[] = {{"a", m.A}, {"b", m.B}, {"c", m.C},
                                                      {"d", m.D}, {"tx", m.Tx}, {"ty", m.Ty}};
    for (const auto& [name, number] : members) object->Put(name, Value::FromNumber(number));
}

Value NewMatrix(ActionMachine& machine, const Matrix& m)
{
    ScriptObject* object = machine.NewObject(PrototypeOf(machine, "geom", "Matrix"));
    PutMatrix(object, m);
    return Value::FromObject(object);
}

// Entry i is the multiplier of channel i and entry 4 + i is its offset; the channels are red,
// green, blue and alpha.
const char* const ColourNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                   "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// Missing or non-finite members give the identity: multiplier 1, offset 0.
ColourTransform ColoursOf(ActionMachine& machine, const Value& object)
{
    ColourTransform colours;
    for (int i = 0; i < 4; ++i) {
        colours.Mul[i] = NumberOf(machine, object, ColourNames[i], 1);
        colours.Add[i] = NumberOf(machine, object, ColourNames[4 + i], 0);
    }
    return colours;
}

uint32_t RgbOf(const ColourTransform& colours)
{
    auto channel = [&](int i) { return static_cast<uint32_t>(std::clamp(colours.Add[i], 0.0, 255.0)); };
    return channel(0) << 16 | channel(1) << 8 | channel(2);
}

// Sets red, green and blue to the fixed colour rgb, with multipliers 0 and offsets from its bytes,
// and leaves alpha alone. Example: 0x336699 gives offsets 51, 102 and 153.
void SetRgb(ColourTransform& colours, uint32_t rgb)
{
    for (int i = 0; i < 3; ++i) {
        colours.Mul[i] = 0;
        colours.Add[i] = rgb >> (16 - 8 * i) & 0xFF;
    }
}

// A ColorTransform object whose rgb reads and sets its offsets.
ScriptObject* NewColourTransform(ActionMachine& machine, const ColourTransform& colours)
{
    ScriptObject* object = machine.NewObject(PrototypeOf(machine, "geom", "ColorTransform"));
    for (int i = 0; i < 4; ++i) {
        object->Put(ColourNames[i], Value::FromNumber(colours.Mul[i]));
        object->Put(ColourNames[4 + i], Value::FromNumber(colours.Add[i]));
    }
    // The hook reads the eight members afresh on each access, so rgb follows any member a script
    // set directly. Setting rgb writes all eight back. The lambda holds the object itself, which
    // owns the hook.
    object->Hook = std::make_unique<PropertyHook>(
        [object](ActionMachine& machine, const std::string& name, Value& value, bool set) {
            if (!Named(machine, name, "rgb"))
                return false;
            ColourTransform now = ColoursOf(machine, Value::FromObject(object));
            if (!set) {
                value = Value::FromNumber(RgbOf(now));
                return true;
            }
            SetRgb(now, static_cast<uint32_t>(ToInt32(machine.ToNumber(value))));
            for (int i = 0; i < 4; ++i) {
                object->Put(ColourNames[i], Value::FromNumber(now.Mul[i]));
                object->Put(ColourNames[4 + i], Value::FromNumber(now.Add[i]));
            }
            return true;
        });
    return object;
}

// Null for a null pointer, an object that is no clip, or a clip that is no longer placed.
PlacedObject* PlacedOf(ScriptObject* clip)
{
    return clip && clip->Clip ? clip->Clip->Placed() : nullptr;
}

// A script's matrix or colours take the clip from the timeline.
void SetClipMatrix(PlacedObject& placed, const Matrix& m)
{
    // The translation arrives in pixels and is stored in twips. The scale and rotation fields are
    // derived from the same matrix.
    placed.Transform = {m.A, m.B, m.C, m.D, m.Tx * Twips, m.Ty * Twips};
    // Example: a 0, b 2, c -2, d 0 gives XScale 200, YScale 200 (the determinant 4 is positive)
    // and Rotation 90. YScale turns negative for a mirrored matrix.
    placed.XScale = std::hypot(m.A, m.B) * 100;
    placed.YScale = std::hypot(m.C, m.D) * 100 * (placed.Transform.Determinant() < 0 ? -1 : 1);
    placed.Rotation = std::atan2(m.B, m.A) * 180 / 3.14159265358979323846;
    placed.Scripted = true;
}

void SetClipColours(PlacedObject& placed, const ColourTransform& colours)
{
    // A clip still under the timeline is first given its own matrix through SetClipMatrix.
    // Dividing tx and ty back into pixels lets the round trip keep them, and the call derives
    // scale and rotation and marks the clip Scripted before the colours change.
    if (!placed.Scripted)
        SetClipMatrix(placed, {placed.Transform.A, placed.Transform.B, placed.Transform.C, placed.Transform.D,
                               placed.Transform.Tx / Twips, placed.Transform.Ty / Twips});
    placed.Colours = colours;
}

// A Transform of clip: its matrix and colorTransform read and set the clip's own.
Value NewTransform(ActionMachine& machine, ScriptObject* clip)
{
    ScriptObject* object = machine.NewObject(PrototypeOf(machine, "geom", "Transform"));
    // The object keeps the clip's shared link rather than the clip, so a Transform kept after its
    // clip leaves the stage finds no placed object.
    std::shared_ptr<ClipLink> link = clip && clip->Clip ? clip->Clip->Link : nullptr;
    object->Hook = std::make_unique<PropertyHook>(
        [link](ActionMachine& machine, const std::string& name, Value& value, bool set) {
            bool matrix = Named(machine, name, "matrix"), colours = Named(machine, name, "colorTransform");
            if (!matrix && !colours)
                return false;
            PlacedObject* placed = link ? link->Object : nullptr;
            // With no clip, reads give undefined and writes have no effect.
            if (!placed) {
                value = Value();
                return true;
            }
            const Matrix& m = placed->Transform;
            // Each read makes a new object, with the matrix in pixels, so changing that object
            // does not touch the clip until it is assigned back. Writes of non-objects are
            // ignored.
            if (!set && matrix)
                value = NewMatrix(machine, {m.A, m.B, m.C, m.D, m.Tx / Twips, m.Ty / Twips});
            else if (!set)
                value = Value::FromObject(NewColourTransform(machine, placed->Colours));
            else if (matrix && value.IsObject())
                SetClipMatrix(*placed, MatrixOf(machine, value));
            else if (value.IsObject())
                SetClipColours(*placed, ColoursOf(machine, value));
            return true;
        });
    return Value::FromObject(object);
}

// A Color's clip: the object or the path it was made with.
ScriptObject* ColourTarget(NativeCall& call)
{
    // target may be a clip object, a path string that FindClip resolves on each call, or missing.
    // An object that is no clip gives null.
    Value target = call.This ? call.Machine.GetMember(Value::FromObject(call.This), "target") : Value();
    if (target.IsObject())
        return target.Object->Clip ? target.Object : nullptr;
    return target.IsUndefined() ? nullptr : call.Machine.FindClip(call.Machine.ToString(target));
}

// Runs a Color method only when its target resolves to a placed clip; otherwise the call answers
// undefined.
template <class Body>
NativeFunction ColourMethod(Body body)
{
    return [body](NativeCall& call) -> Value {
        PlacedObject* placed = PlacedOf(ColourTarget(call));
        return placed ? body(call, *placed) : Value();
    };
}

void InstallColour(ActionMachine& machine, ScriptObject* global)
{
    ScriptObject* prototype = machine.NewObject();
    Constructor(machine, global, "Color", prototype, [](NativeCall& call) {
        // target is stored hidden from enumeration. Called without new, the constructor only
        // answers this.
        if (call.Constructing && call.This)
            call.This->Put("target", call.Argument(0), DontEnum);
        return Value::FromObject(call.This);
    });
    DefineMethod(machine, prototype, "setRGB", ColourMethod([](NativeCall& call, PlacedObject& placed) {
                     ColourTransform colours = placed.Colours;
                     // Replaces red, green and blue and keeps the alpha the clip had.
                     SetRgb(colours, static_cast<uint32_t>(ToInt32(call.Machine.ToNumber(call.Argument(0)))));
                     SetClipColours(placed, colours);
                     return Value();
                 }));
    DefineMethod(machine, prototype, "getRGB", ColourMethod([](NativeCall&, PlacedObject& placed) {
                     return Value::FromNumber(RgbOf(placed.Colours));
                 }));
    // Percentages (ra) and offsets (rb) per channel.
    static const char* const percentNames[] = {"ra", "ga", "ba", "aa"};
    static const char* const offsetNames[] = {"rb", "gb", "bb", "ab"};
    DefineMethod(machine, prototype, "setTransform", ColourMethod([](NativeCall& call, PlacedObject& placed) {
                     ColourTransform colours = placed.Colours;
                     for (int i = 0; i < 4; ++i) {
                         // Percentages become multipliers, so ra 50 gives 0.5. A channel the
                         // object leaves out keeps its current value, because the default passed
                         // in is that value times 100.
                         colours.Mul[i] = NumberOf(call.Machine, call.Argument(0), percentNames[i],
                                                   colours.Mul[i] * 100) / 100;
                         colours.Add[i] = NumberOf(call.Machine, call.Argument(0), offsetNames[i], colours.Add[i]);
                     }
                     SetClipColours(placed, colours);
                     return Value();
                 }));
    DefineMethod(machine, prototype, "getTransform", ColourMethod([](NativeCall& call, PlacedObject& placed) {
                     ScriptObject* object = call.Machine.NewObject();
                     for (int i = 0; i < 4; ++i) {
                         // Multipliers are turned back into percentages, so 0.5 reads as ra 50.
                         object->Put(percentNames[i], Value::FromNumber(placed.Colours.Mul[i] * 100));
                         object->Put(offsetNames[i], Value::FromNumber(placed.Colours.Add[i]));
                     }
                     return Value::FromObject(object);
                 }));
}

// This matrix object's methods work on its own a..ty.
template <class Body>
NativeFunction MatrixMethod(Body body)
{
    // The this object's six members are read with identity defaults, changed by the body and
    // written back. After any method, even clone or transformPoint, all six exist as numbers.
    return [body](NativeCall& call) -> Value {
        if (!call.This)
            return Value();
        Matrix m = MatrixOf(call.Machine, Value::FromObject(call.This));
        Value result = body(call, m);
        PutMatrix(call.This, m);
        return result;
    };
}

// rotation is in radians. With rotation 0 the result is {sx, 0, 0, sy, tx, ty}.
Matrix BoxMatrix(double sx, double sy, double rotation, double tx, double ty)
{
    double c = std::cos(rotation), s = std::sin(rotation);
    return {c * sx, s * sy, -s * sx, c * sy, tx, ty};
}

void InstallMatrix(ActionMachine& machine, ScriptObject* geom)
{
    ScriptObject* prototype = machine.NewObject();
    Constructor(machine, geom, "Matrix", prototype, [](NativeCall& call) {
        if (call.Constructing && call.This)
            PutMatrix(call.This, {ArgumentOr(call, 0, 1), ArgumentOr(call, 1, 0), ArgumentOr(call, 2, 0),
                                  ArgumentOr(call, 3, 1), ArgumentOr(call, 4, 0), ArgumentOr(call, 5, 0)});
        return Value::FromObject(call.This);
    });
    auto define = [&](const char* name, NativeFunction function) {
        DefineMethod(machine, prototype, name, std::move(function));
    };
    // The comma expression resets m and then answers undefined.
    define("identity", MatrixMethod([](NativeCall&, Matrix& m) { return m = Matrix(), Value(); }));
    define("translate", MatrixMethod([](NativeCall& call, Matrix& m) {
               m.Tx += ArgumentOr(call, 0, 0), m.Ty += ArgumentOr(call, 1, 0);
               return Value();
           }));
    define("scale", MatrixMethod([](NativeCall& call, Matrix& m) {
               // The scale is composed with the matrix through Then, and missing factors are 1.
               m = Matrix::Scale(ArgumentOr(call, 0, 1), ArgumentOr(call, 1, 1)).Then(m);
               return Value();
           }));
    define("rotate", MatrixMethod([](NativeCall& call, Matrix& m) {
               // A rotation with no scale or translation, in radians.
               m = BoxMatrix(1, 1, ArgumentOr(call, 0, 0), 0, 0).Then(m);
               return Value();
           }));
    define("concat", MatrixMethod([](NativeCall& call, Matrix& m) {
               m = MatrixOf(call.Machine, call.Argument(0)).Then(m);
               return Value();
           }));
    define("createBox", MatrixMethod([](NativeCall& call, Matrix& m) {
               m = BoxMatrix(ArgumentOr(call, 0, 1), ArgumentOr(call, 1, 1), ArgumentOr(call, 2, 0), ArgumentOr(call, 3, 0),
                       ArgumentOr(call, 4, 0));
               return Value();
           }));
    define("createGradientBox", MatrixMethod([](NativeCall& call, Matrix& m) {
               // The gradient square is 1638.4 pixels wide.
               double w = ArgumentOr(call, 0, 0), h = ArgumentOr(call, 1, 0);
               // Example: w 200 and h 100 give a ≈ 0.122 and d ≈ 0.061, with the translation at x
               // + 100, y + 50, the box's centre.
               m = BoxMatrix(w / 1638.4, h / 1638.4, ArgumentOr(call, 2, 0), ArgumentOr(call, 3, 0) + w / 2,
                       ArgumentOr(call, 4, 0) + h / 2);
               return Value();
           }));
    // Inverse() decides what a singular matrix gives.
    define("invert", MatrixMethod([](NativeCall&, Matrix& m) { return m = m.Inverse(), Value(); }));
    define("clone", MatrixMethod([](NativeCall& call, Matrix& m) { return NewMatrix(call.Machine, m); }));
    define("transformPoint", MatrixMethod([](NativeCall& call, Matrix& m) {
               // Reads x and y from any object, taking missing ones as 0, and answers a new
               // flash.geom.Point.
               Point p = m.Apply({NumberOf(call.Machine, call.Argument(0), "x", 0),
                                  NumberOf(call.Machine, call.Argument(0), "y", 0)});
               ScriptObject* point = call.Machine.NewObject(PrototypeOf(call.Machine, "geom", "Point"));
               point->Put("x", Value::FromNumber(p.X));
               point->Put("y", Value::FromNumber(p.Y));
               return Value::FromObject(point);
           }));
}

// Plain classes of numbered members: Point and Rectangle.
void InstallPlain(ActionMachine& machine, ScriptObject* geom, const char* name,
                  std::initializer_list<const char*> members)
{
    ScriptObject* prototype = machine.NewObject();
    std::vector<const char*> names(members);
    // Each member takes its argument in order, or 0 when that argument is missing or non-finite.
    // Example: new Rectangle(1, 2) gives width and height 0.
    Constructor(machine, geom, name, prototype, [names](NativeCall& call) {
        if (call.Constructing && call.This)
            for (size_t i = 0; i < names.size(); ++i)
                call.This->Put(names[i], Value::FromNumber(ArgumentOr(call, i, 0)));
        return Value::FromObject(call.This);
    });
    // The copy shares this object's prototype and takes the listed members as they read now.
    DefineMethod(machine, prototype, "clone", [names](NativeCall& call) {
        if (!call.This)
            return Value();
        ScriptObject* copy = call.Machine.NewObject(call.This->Prototype);
        for (const char* member : names)
            copy->Put(member, call.Machine.GetMember(Value::FromObject(call.This), member));
        return Value::FromObject(copy);
    });
}

void InstallColourTransform(ActionMachine& machine, ScriptObject* geom)
{
    ScriptObject* prototype = machine.NewObject();
    Constructor(machine, geom, "ColorTransform", prototype, [](NativeCall& call) {
        ColourTransform colours;
        for (int i = 0; i < 4; ++i) {
            // Multipliers default to 1 and offsets to 0. The this object made by new is not used,
            // since only an object from NewColourTransform has the rgb hook.
            colours.Mul[i] = ArgumentOr(call, static_cast<size_t>(i), 1);
            colours.Add[i] = ArgumentOr(call, static_cast<size_t>(4 + i), 0);
        }
        // A new object of its own, for the rgb it answers.
        return Value::FromObject(NewColourTransform(call.Machine, colours));
    });
    ScriptObject* transform = machine.NewObject();
    Constructor(machine, geom, "Transform", transform, [](NativeCall& call) {
        const Value& clip = call.Argument(0);
        // An argument that is no clip object gives a Transform whose matrix and colorTransform
        // read undefined.
        return NewTransform(call.Machine, clip.IsObject() && clip.Object->Clip ? clip.Object : nullptr);
    });
}

}

// Members are taken as they stand, with the translation in pixels. Missing or non-finite members
// give the identity.
Matrix MatrixOf(ActionMachine& machine, const Value& object)
{
    return {NumberOf(machine, object, "a", 1), NumberOf(machine, object, "b", 0), NumberOf(machine, object, "c", 0),
            NumberOf(machine, object, "d", 1), NumberOf(machine, object, "tx", 0), NumberOf(machine, object, "ty", 0)};
}

// Walks path from global and puts a new plain object, hidden from enumeration, wherever a member
// is missing or not an object. Answers the last object on the path.
ScriptObject* PackageObject(ActionMachine& machine, ScriptObject* global, std::initializer_list<const char*> path)
{
    ScriptObject* holder = global;
    for (const char* name : path) {
        Value found = machine.GetMember(Value::FromObject(holder), name);
        if (!found.IsObject()) {
            found = Value::FromObject(machine.NewObject());
            holder->Put(name, found, DontEnum);
        }
        holder = found.Object;
    }
    return holder;
}

// transform is answered for any object, with a Transform that reads undefined when no clip is
// placed; the other two names need a placed clip. Answering false lets the caller look the name up
// elsewhere.
bool GetClipEffect(ActionMachine& machine, ScriptObject* clip, const std::string& name, Value& value)
{
    PlacedObject* placed = PlacedOf(clip);
    if (Named(machine, name, "transform")) {
        value = NewTransform(machine, clip);
    } else if (placed && Named(machine, name, "opaqueBackground")) {
        // The stored colour carries an alpha byte, which is masked off here. No background reads
        // as undefined.
        value = placed->OpaqueBackground ? Value::FromNumber(*placed->OpaqueBackground & 0xFFFFFF) : Value();
    } else if (placed && Named(machine, name, "cacheAsBitmap")) {
        value = Value::Boolean(placed->CacheAsBitmap);
    } else {
        return false;
    }
    return true;
}

void ApplyClipEffect(ActionMachine& machine, ScriptObject* clip, const std::string& name, const Value& value)
{
    PlacedObject* placed = PlacedOf(clip);
    // Writes to a clip that is not placed are ignored.
    if (!placed)
        return;
    // Either part of the given object may be missing; only an object-valued matrix or
    // colorTransform is applied.
    if (Named(machine, name, "transform") && value.IsObject()) {
        Value matrix = machine.GetMember(value, "matrix");
        if (matrix.IsObject())
            SetClipMatrix(*placed, MatrixOf(machine, matrix));
        Value colours = machine.GetMember(value, "colorTransform");
        if (colours.IsObject())
            SetClipColours(*placed, ColoursOf(machine, colours));
    } else if (Named(machine, name, "filters")) {
        placed->Filters = ScriptFilters(machine, value);
    } else if (Named(machine, name, "blendMode")) {
        // Names compare exactly, with no version rule, and an unknown name stays normal (1).
        // Numbers are clamped to 0..255, and non-finite ones give 1. Example: "screen" is index 3,
        // so mode 4.
        uint8_t mode = 1;
        if (value.IsString()) {
            for (uint8_t i = 0; i < std::size(BlendNames); ++i)
                if (value.Text() == BlendNames[i])
                    mode = static_cast<uint8_t>(i + 1);
        } else {
            double number = machine.ToNumber(value);
            mode = std::isfinite(number) ? static_cast<uint8_t>(std::clamp(number, 0.0, 255.0)) : 1;
        }
        placed->Blend = ToBlendMode(mode);
    } else if (Named(machine, name, "opaqueBackground")) {
        double rgb = machine.ToNumber(value);
        // null, undefined or a non-finite number removes the background; any other colour is kept
        // fully opaque. Example: 0x123456 is stored as 0xFF123456.
        placed->OpaqueBackground.reset();
        if (!value.IsNull() && !value.IsUndefined() && std::isfinite(rgb))
            placed->OpaqueBackground = 0xFF000000u | (static_cast<uint32_t>(ToInt32(rgb)) & 0xFFFFFF);
    } else if (Named(machine, name, "cacheAsBitmap")) {
        placed->CacheAsBitmap = ToBoolean(value, machine.Version());
    } else if (Named(machine, name, "scrollRect")) {
        // A non-object removes the scroll rectangle; otherwise its corners are stored in twips.
        // Example: x 10, y 0, width 100, height 50 gives 200, 0, 2200, 1000.
        placed->ScrollRect.reset();
        if (value.IsObject()) {
            double x = NumberOf(machine, value, "x", 0), y = NumberOf(machine, value, "y", 0);
            double w = NumberOf(machine, value, "width", 0), h = NumberOf(machine, value, "height", 0);
            placed->ScrollRect = {x * Twips, y * Twips, (x + w) * Twips, (y + h) * Twips};
        }
    }
}

// Color goes on the global object, the geom classes under flash.geom, and then the filter classes
// are installed.
void InstallGeometry(ActionMachine& machine, ScriptObject* global)
{
    InstallColour(machine, global);
    ScriptObject* geom = PackageObject(machine, global, {"flash", "geom"});
    InstallMatrix(machine, geom);
    InstallPlain(machine, geom, "Point", {"x", "y"});
    InstallPlain(machine, geom, "Rectangle", {"x", "y", "width", "height"});
    InstallColourTransform(machine, geom);
    InstallFilterClasses(machine, global);
}

}
