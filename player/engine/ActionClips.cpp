/*
 * Implements movie clip properties and methods for the script machine and runs queued clip events.
 * Property names map through PropertyIndex to GetProperty's numbers 0–21, or 100 for _parent.
 * GetClipProperty and SetClipProperty use those numbers to read and write the placed object's
 * matrix, colour multiplier, visibility and name. Scale and rotation are read from the matrix
 * until a script writes a transform property; TakeOver then freezes them into fields, and
 * Recompose rebuilds the matrix from those fields. Script depths are display-list depths less
 * ScriptDepthBase. RunStageEvents and RunEnterFrame run frame actions, clip actions and the
 * onEnterFrame, onLoad, onUnload and onData handlers.
 */
#include "ActionClips.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "ActionBuiltins.h"
#include "ActionMachine.h"
#include "DisplayList.h"
#include "Movie.h"
#include "Timeline.h"

namespace tvmplayer {
namespace {

// In the order of GetProperty's numbers.
constexpr std::array<const char*, 22> PropertyNames = {
    "_x",        "_y",     "_xscale",      "_yscale",     "_currentframe", "_totalframes",
    "_alpha",    "_visible", "_width",     "_height",     "_rotation",     "_target",
    "_framesloaded", "_name", "_droptarget", "_url",      "_highquality",  "_focusrect",
    "_soundbuftime", "_quality", "_xmouse", "_ymouse",
};

// Compares a and b without regard to case. It stops at the first difference or at the end of
// either string and is true only if both end together, so "_X" matches "_x" but "_xs" does not.
bool SameName(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// The index is the name's position in PropertyNames, so "_ALPHA" gives 6. "_parent" is not in the
// table and gets 100; anything else gives -1.
int PropertyIndex(const std::string& name)
{
    if (name.empty() || name[0] != '_')
        return -1;
    for (size_t i = 0; i < PropertyNames.size(); ++i)
        if (SameName(name, PropertyNames[i]))
            return static_cast<int>(i);
    return SameName(name, "_parent") ? 100 : -1;
}

// The clip's slash path: "/" for the root, "/a/b" below it.
std::string SlashPath(ScriptObject* clip)
{
    std::string path;
    // Walks up through parents, prefixing "/name" at each step, and stops at the clip with no
    // parent, which adds nothing. A clip b inside a inside the root gives "/a/b". The walk stops
    // after at most MaxCallDepth steps.
    for (int i = 0; clip && clip->Clip && clip->Clip->Parent && i < ActionMachine::MaxCallDepth; ++i) {
        path = "/" + clip->Clip->Name + path;
        clip = clip->Clip->Parent;
    }
    return path.empty() ? "/" : path;
}

ScriptObject* ClipOf(NativeCall& call)
{
    return call.This && call.This->Clip ? call.This : nullptr;
}

// A clip method that takes the clip and the call.
template <class Body>
NativeFunction Method(Body body)
{
    // Body runs only when this is a clip, so body may use clip->Clip without checking it;
    // otherwise the call returns the default Value.
    return [body](NativeCall& call) -> Value {
        ScriptObject* clip = ClipOf(call);
        return clip ? body(call, clip) : Value();
    };
}

void CopyInitObject(ActionMachine& machine, ScriptObject* clip, const Value& init)
{
    if (!clip || !init.IsObject())
        return;
    // Each name in Names() order is read with GetMember and written onto the clip with SetMember.
    // A non-object init, or a null clip, does nothing.
    for (const std::string& name : init.Object->Names())
        machine.SetMember(Value::FromObject(clip), name, machine.GetMember(init, name));
}

constexpr double Pi = 3.14159265358979323846;

// Scale and rotation as scripts see them: taken from the matrix until a
// script sets them, kept as set from then on.
void TakeOver(PlacedObject& object)
{
    // XScale is the length of (A, B), and YScale is the length of (C, D), negated when the
    // determinant is negative. Rotation is the angle of (A, B). For example, A 0 and B 2 give
    // XScale 200 and Rotation 90.
    if (object.Scripted)
        return;
    const Matrix& m = object.Transform;
    object.XScale = std::hypot(m.A, m.B) * 100;
    object.YScale = std::hypot(m.C, m.D) * 100 * (m.Determinant() < 0 ? -1 : 1);
    object.Rotation = std::atan2(m.B, m.A) * 180 / Pi;
    object.Scripted = true;
}

void Recompose(PlacedObject& object)
{
    // Rewrites only the four scale and rotation entries, leaving Tx and Ty. The new matrix has no
    // skew, so any skew in the old one is lost.
    double angle = object.Rotation * Pi / 180, sx = object.XScale / 100, sy = object.YScale / 100;
    object.Transform.A = sx * std::cos(angle);
    object.Transform.B = sx * std::sin(angle);
    object.Transform.C = -sy * std::sin(angle);
    object.Transform.D = sy * std::cos(angle);
}

// Index 2 is _xscale, 3 is _yscale, and anything else is _rotation. Until a script takes over,
// each read recomputes from the current matrix without storing anything.
double ScaleOrRotation(const PlacedObject& object, int index)
{
    if (object.Scripted)
        return index == 2 ? object.XScale : index == 3 ? object.YScale : object.Rotation;
    const Matrix& m = object.Transform;
    if (index == 2)
        return std::hypot(m.A, m.B) * 100;
    if (index == 3)
        return std::hypot(m.C, m.D) * 100 * (m.Determinant() < 0 ? -1 : 1);
    return std::atan2(m.B, m.A) * 180 / Pi;
}

// _highquality: 0 for low, 2 for best, 1 between.
double HighQuality(ActionMachine& machine)
{
    // With no Quality setting the answer is High, which reads as 1.
    RenderQuality quality = machine.Quality ? *machine.Quality : RenderQuality::High;
    return quality == RenderQuality::Low ? 0 : quality == RenderQuality::Best ? 2 : 1;
}

ScriptObject* Made(ActionMachine& machine, PlacedObject* object)
{
    // ClipBytes is charged even when object is null.
    machine.Allocate(ClipBytes);
    return object ? machine.ClipObject(object->Link) : nullptr;
}

// What a clip covers on the stage, in twips.
std::optional<Box> StageBounds(ActionMachine& machine, ScriptObject* clip)
{
    // None when the clip has no placed object or ContentBounds gives none; otherwise the content
    // box is taken through the link's stage matrix.
    PlacedObject* placed = clip->Clip ? clip->Clip->Placed() : nullptr;
    std::optional<Box> box = placed ? ContentBounds(*machine.CurrentMovie().Characters, *placed) : std::nullopt;
    if (box)
        box = Transformed(*box, StageMatrix(*clip->Clip->Link));
    return box;
}

// True when any export entry maps to id. RunEvent uses this to make script objects for symbols
// that may have a class.
bool Exported(const Movie& movie, uint16_t id)
{
    for (const auto& [name, exported] : movie.Exports)
        if (exported == id)
            return true;
    return false;
}

void RunEvent(ActionMachine& machine, const StageEvent& event)
{
    // Event 0 runs a frame's action blocks rather than a clip event. The blocks of frame
    // event.Frame in the clip's own timeline run with the clip as this, and an out-of-range frame
    // runs nothing.
    if (event.Event == 0) {
        // A clip removed before its frame's turn runs nothing of it.
        PlacedObject* placed = event.Clip->Object;
        if (!placed || !placed->Children)
            return;
        std::span<const Frame> frames = placed->Children->FrameData();
        ScriptObject* clip = machine.ClipObject(event.Clip);
        std::shared_ptr<const Movie> source = LoadedSource(*event.Clip);
        if (event.Frame < frames.size())
            for (const std::vector<uint8_t>& block : frames[event.Frame].Actions) machine.RunBlock(block, clip, source);
        return;
    }
    // acts is true when any clip action listens for this event bit.
    bool acts = false;
    if (event.Actions)
        for (const ClipAction& action : *event.Actions) acts = acts || (action.Events & event.Event);
    // A clip scripts never met has no handler of its own, unless its symbol
    // may have a class.
    ScriptObject* clip = event.Clip->Script;
    PlacedObject* placed = event.Clip->Object;
    // A script object is made only for a clip with matching actions or an exported symbol id;
    // otherwise no handler runs.
    if (!clip && (acts || (placed && placed->Id && Exported(machine.CurrentMovie(), placed->Id))))
        clip = machine.ClipObject(event.Clip);
    if (!clip)
        return;
    // Clip actions run before the named handler, each with the clip as this.
    if (acts)
        for (const ClipAction& action : *event.Actions)
            if (action.Events & event.Event)
                machine.RunBlock(action.Code, clip, LoadedSource(*event.Clip));
    // Only load, unload and data have a named handler; other events stop after the clip actions.
    const char* method = event.Event == ClipLoad     ? "onLoad"
                         : event.Event == ClipUnload ? "onUnload"
                         : event.Event == ClipData   ? "onData"
                                                     : nullptr;
    Property* handler = method ? clip->Lookup(method) : nullptr;
    if (handler && handler->Content.IsObject() && handler->Content.Object->IsFunction())
        machine.CallFromOutside(handler->Content, clip, {});
}

}

// An exact match is tried first. Otherwise the first export in iteration order that matches
// case-insensitively is returned.
std::optional<uint16_t> ExportedId(const Movie& movie, const std::string& name)
{
    auto found = movie.Exports.find(name);
    if (found != movie.Exports.end())
        return found->second;
    for (const auto& [exported, id] : movie.Exports)
        if (exported.size() == name.size() && SameName(name, exported.c_str()))
            return id;
    return std::nullopt;
}

// NaN counts as 0. The value is converted with ToInteger, clamped to [-ScriptDepthBase,
// MaxScriptDepth] and shifted up by ScriptDepthBase. So script depth 0 lands at list depth
// ScriptDepthBase, and the lowest allowed script depth lands at 0.
int32_t ListDepth(double depth)
{
    if (std::isnan(depth))
        depth = 0;
    return static_cast<int32_t>(std::clamp(ToInteger(depth), double(-ScriptDepthBase), double(MaxScriptDepth)))
         + ScriptDepthBase;
}

std::string ClipPropertyName(int index)
{
    // Indexes outside the table, 100 for _parent among them, give an empty string.
    return index >= 0 && index < static_cast<int>(PropertyNames.size()) ? PropertyNames[static_cast<size_t>(index)]
                                                                        : std::string();
}

bool IsClipProperty(const std::string& name)
{
    return PropertyIndex(name) >= 0;
}

bool GetClipProperty(ActionMachine& machine, ScriptObject* clip, const std::string& name, Value& value)
{
    // Returns false, leaving value untouched, for a name that is no clip property or an object
    // that is no clip. Otherwise it returns true with value set.
    int index = PropertyIndex(name);
    if (index < 0 || !clip->Clip)
        return false;
    ClipState& state = *clip->Clip;
    PlacedObject* placed = state.Placed();
    Timeline* frames = state.Frames();
    auto number = [&](double n) { value = Value::FromNumber(n); };
    // A removed clip keeps only its name and place in the tree; a text
    // field has no frames.
    bool timed = index == 4 || index == 5 || index == 12;
    // Indexes 4, 5 and 12 need a timeline. When it is missing, or the clip has no placed object,
    // the read gives the default Value. _target (11), _name (13) and _parent (100) are the
    // exceptions, since they come from the state alone.
    if ((!placed || (timed && !frames)) && index != 11 && index != 13 && index != 100) {
        value = Value();
        return true;
    }
    switch (index) {
    // Positions are kept in twips, so Tx 200 reads as _x 10.
    case 0: number(placed->Transform.Tx / 20); break;
    case 1: number(placed->Transform.Ty / 20); break;
    case 2:
    case 3:
    case 10: number(ScaleOrRotation(*placed, index)); break;
    // Frames count from 0 inside and from 1 for scripts.
    case 4: number(static_cast<double>(frames->Current() + 1)); break;
    case 5:
    // _framesloaded reads the same as _totalframes.
    case 12: number(static_cast<double>(frames->FrameCount())); break;
    // The colour multiplier's alpha read as a percent: 0.5 reads as 50.
    case 6: number(placed->Colours.Mul[3] * 100); break;
    // Before version 5 _visible reads as a number, from version 5 as a boolean.
    case 7: value = machine.Version() < 5 ? Value::FromNumber(placed->Visible) : Value::Boolean(placed->Visible); break;
    case 8:
    case 9: {
        // ObjectBounds in twips, divided by 20. A clip with no bounds reads 0.
        std::optional<Box> bounds = ObjectBounds(*machine.CurrentMovie().Characters, *placed);
        number(bounds ? (index == 8 ? bounds->XMax - bounds->XMin : bounds->YMax - bounds->YMin) / 20 : 0);
        break;
    }
    case 11: value = Value::FromString(SlashPath(clip)); break;
    // The root, having no parent, answers an empty name.
    case 13: value = Value::FromString(state.Parent ? state.Name : ""); break;
    // _droptarget and _url always read as empty strings; _focusrect reads 1, _soundbuftime 5, and
    // _xmouse and _ymouse 0.
    case 14:
    case 15: value = Value::FromString(""); break;
    case 16: number(HighQuality(machine)); break;
    case 17: number(1); break;
    case 18: number(5); break;
    case 19: value = Value::FromString(QualityName(machine.Quality ? *machine.Quality : RenderQuality::High)); break;
    case 20:
    case 21: number(0); break;
    default: value = state.Parent ? Value::FromObject(state.Parent) : Value(); break;
    }
    return true;
}

bool SetClipProperty(ActionMachine& machine, ScriptObject* clip, const std::string& name, const Value& value)
{
    int index = PropertyIndex(name);
    if (index < 0 || !clip->Clip)
        return false;
    ClipState& state = *clip->Clip;
    PlacedObject* placed = state.Placed();
    // A known property on a removed clip is accepted and changes nothing.
    if (!placed)
        return true;
    double number = machine.ToNumber(value);
    bool finite = std::isfinite(number);
    // What a script sets, the timeline leaves alone from then on.
    bool moves = finite && (index <= 3 || index == 6 || index == 8 || index == 9 || index == 10);
    if (moves)
        TakeOver(*placed);
    switch (index) {
    case 0: if (finite) placed->Transform.Tx = number * 20; break;
    case 1: if (finite) placed->Transform.Ty = number * 20; break;
    // The other scale and the rotation stay as frozen. Setting _xscale to 50 on an unrotated clip
    // with _yscale 100 sets A to 0.5 and D to 1.
    case 2: if (finite) placed->XScale = number, Recompose(*placed); break;
    case 3: if (finite) placed->YScale = number, Recompose(*placed); break;
    // The percent goes back to a multiplier: 50 stores 0.5.
    case 6: if (finite) placed->Colours.Mul[3] = number / 100; break;
    // A string with a non-zero numeric value also makes the clip visible, whatever ToBoolean says
    // of it.
    case 7: placed->Visible = ToBoolean(value, machine.Version()) || (value.IsString() && number != 0); break;
    case 8:
    case 9:
        // The scale is multiplied by the ratio of the wanted size to the current one. A
        // 100-pixel-wide clip at _xscale 100 set to _width 50 gets _xscale 50. Negative sizes are
        // ignored, and a clip with no bounds or zero size is not resized.
        if (finite && number >= 0) {
            std::optional<Box> bounds = ObjectBounds(*machine.CurrentMovie().Characters, *placed);
            double now = bounds ? (index == 8 ? bounds->XMax - bounds->XMin : bounds->YMax - bounds->YMin) / 20 : 0;
            double& scale = index == 8 ? placed->XScale : placed->YScale;
            if (now > 0) {
                scale = scale * number / now;
                Recompose(*placed);
            }
        }
        break;
    case 10:
        if (finite) {
            // Kept between -180 and 180, as the player reports it.
            double r = std::fmod(number, 360.0);
            placed->Rotation = r > 180 ? r - 360 : r < -180 ? r + 360 : r;
            Recompose(*placed);
        }
        break;
    case 13:
        // The new name goes into both the clip state and the placed object.
        state.Name = placed->Name = machine.ToString(value);
        break;
    case 16:
        // 0 low, 1 high, 2 best.
        if (machine.Quality && finite && number >= 0 && number <= 2)
            *machine.Quality = number < 1 ? RenderQuality::Low : number < 2 ? RenderQuality::High : RenderQuality::Best;
        break;
    case 19:
        // A name that QualityNamed does not know changes nothing.
        if (std::optional<RenderQuality> named = QualityNamed(machine.ToString(value)); named && machine.Quality)
            *machine.Quality = *named;
        break;
    default:
        // The others only read.
        break;
    }
    return true;
}

ScriptObject* DuplicateClip(ActionMachine& machine, ScriptObject* source, const std::string& name, double depth)
{
    // The copy goes into the source's parent's list. depth arrives with ScriptDepthBase already
    // added, so the offset is taken off before ListDepth clamps it and adds it back.
    PlacedObject* placed = source->Clip ? source->Clip->Placed() : nullptr;
    ScriptObject* parent = source->Clip ? source->Clip->Parent : nullptr;
    DisplayList* list = parent && parent->Clip ? parent->Clip->List() : nullptr;
    if (!placed || !list)
        return nullptr;
    return Made(machine, list->Duplicate(*placed, ListDepth(depth - ScriptDepthBase), name));
}

void RemoveClip(ActionMachine&, ScriptObject* clip)
{
    // Removal goes through the parent's list by the clip's list depth. Clips below ScriptDepthBase
    // are left in place.
    PlacedObject* placed = clip->Clip ? clip->Clip->Placed() : nullptr;
    ScriptObject* parent = clip->Clip ? clip->Clip->Parent : nullptr;
    DisplayList* list = parent && parent->Clip ? parent->Clip->List() : nullptr;
    // What the timeline placed stays until a script moved it to its own depths.
    if (placed && list && placed->Depth >= ScriptDepthBase)
        list->Remove(placed->Depth);
}

void RunStageEvents(ActionMachine& machine, std::vector<StageEvent>& events)
{
    // Scripts raise more as they run; a flood of them is a loop, cut off.
    constexpr size_t MaxEventsAtOnce = 1u << 16;
    // Each event is copied out before it runs, because handlers may append to events and move its
    // storage. Appended events run in the same pass, up to 65536 in all. The vector is then
    // cleared, which drops any beyond the cap.
    for (size_t i = 0; i < events.size() && i < MaxEventsAtOnce; ++i) {
        StageEvent event = events[i];
        RunEvent(machine, event);
    }
    events.clear();
}

bool RunEnterFrame(ActionMachine& machine)
{
    // Returns whether any clip action or onEnterFrame handler ran.
    bool ran = false;
    // A list taken first: handlers may make and remove clips. Text fields
    // have no enterFrame and take none of its places.
    std::vector<std::shared_ptr<ClipLink>> links;
    constexpr size_t MaxClips = 10000;
    // The root comes first, then each loaded level, each followed by the descendants CollectLinks
    // gathers within MaxClips.
    auto collect = [&](const std::shared_ptr<ClipLink>& level) {
        links.push_back(level);
        if (level->Object && level->Object->Children)
            CollectLinks(*level->Object->Children, links, MaxClips, false);
    };
    collect(machine.Root()->Clip->Link);
    for (const auto& [number, level] : machine.Loads.Levels) collect(level);
    // For each link, ClipEnterFrame clip actions run before the script's onEnterFrame. A link
    // whose object is gone by its turn is skipped.
    for (const std::shared_ptr<ClipLink>& link : links) {
        PlacedObject* placed = link->Object;
        if (!placed)
            continue;
        if (std::shared_ptr<const std::vector<ClipAction>> actions = placed->ClipActions) {
            // The frame field is 0 here; RunEvent reads it only for event 0.
            RunEvent(machine, {link, 0, ClipEnterFrame, actions});
            ran = true;
        }
        ScriptObject* clip = link->Script;
        // A removed clip's script object gets no onEnterFrame.
        Property* handler = clip && !clip->Clip->Removed() ? clip->Lookup("onEnterFrame") : nullptr;
        if (handler && handler->Content.IsObject() && handler->Content.Object->IsFunction()) {
            machine.CallFromOutside(handler->Content, clip, {});
            ran = true;
        }
    }
    return ran;
}

void InstallClipMethods(ActionMachine& machine, ScriptObject* prototype)
{
    auto define = [&](const char* name, NativeFunction function) {
        DefineMethod(machine, prototype, name, std::move(function));
    };
    // Each acts on the clip's own timeline, if it is still on the stage.
    auto onFrames = [&](const char* name, void (Timeline::*action)()) {
        define(name, Method([action](NativeCall&, ScriptObject* clip) {
                   if (Timeline* frames = clip->Clip->Frames())
                       (frames->*action)();
                   return Value();
               }));
    };
    onFrames("play", &Timeline::Play);
    onFrames("stop", &Timeline::Stop);
    onFrames("nextFrame", &Timeline::NextFrame);
    onFrames("prevFrame", &Timeline::PreviousFrame);
    define("gotoAndPlay", Method([](NativeCall& call, ScriptObject* clip) {
               call.Machine.Goto(clip, call.Argument(0), true);
               return Value();
           }));
    define("gotoAndStop", Method([](NativeCall& call, ScriptObject* clip) {
               call.Machine.Goto(clip, call.Argument(0), false);
               return Value();
           }));
    // Both methods answer the source movie's whole file length, so loaded always equals total;
    // they answer 0 with no source.
    auto bytes = Method([](NativeCall&, ScriptObject* clip) {
        const Movie* movie = clip->Clip->Source;
        return Value::FromNumber(movie ? movie->FileLength : 0);
    });
    define("getBytesLoaded", bytes);
    define("getBytesTotal", bytes);
    // Reported as a script depth: the list depth less ScriptDepthBase.
    define("getDepth", Method([](NativeCall&, ScriptObject* clip) {
               PlacedObject* placed = clip->Clip->Placed();
               return placed ? Value::FromNumber(placed->Depth - ScriptDepthBase) : Value();
           }));
    // One above the highest occupied script depth, read from the last entry of Objects. An empty
    // list, or one whose highest depth is below ScriptDepthBase, gives 0.
    define("getNextHighestDepth", Method([](NativeCall&, ScriptObject* clip) {
               DisplayList* list = clip->Clip->List();
               if (!list)
                   return Value();
               int32_t highest = -1;
               if (!list->Objects().empty())
                   highest = std::max(highest, list->Objects().rbegin()->first - ScriptDepthBase);
               return Value::FromNumber(highest + 1);
           }));
    define("createEmptyMovieClip", Method([](NativeCall& call, ScriptObject* clip) {
               DisplayList* list = clip->Clip->List();
               if (!list)
                   return Value();
               std::string name = call.Machine.ToString(call.Argument(0));
               int32_t depth = ListDepth(call.Machine.ToNumber(call.Argument(1)));
               // The new clip goes into this clip's own list, with character id 0, at the mapped
               // depth.
               return Value::FromObject(Made(call.Machine, list->AddClip(0, depth, name)));
           }));
    define("attachMovie", Method([](NativeCall& call, ScriptObject* clip) {
               DisplayList* list = clip->Clip->List();
               // The linkage name goes through ExportedId. An unknown name returns the default
               // Value and adds nothing.
               std::optional<uint16_t> id = ExportedId(call.Machine.CurrentMovie(), call.Machine.ToString(call.Argument(0)));
               if (!list || !id)
                   return Value();
               std::string name = call.Machine.ToString(call.Argument(1));
               int32_t depth = ListDepth(call.Machine.ToNumber(call.Argument(2)));
               ScriptObject* attached = Made(call.Machine, list->AddClip(*id, depth, name));
               // Init properties are copied only after the clip exists.
               CopyInitObject(call.Machine, attached, call.Argument(3));
               return attached ? Value::FromObject(attached) : Value();
           }));
    define("duplicateMovieClip", Method([](NativeCall& call, ScriptObject* clip) {
               std::string name = call.Machine.ToString(call.Argument(0));
               double depth = call.Machine.ToNumber(call.Argument(1));
               // The script depth, with NaN taken as 0, is offset here. DuplicateClip takes the
               // offset off again before ListDepth.
               ScriptObject* copy = DuplicateClip(call.Machine, clip, name, (std::isnan(depth) ? 0 : depth) + ScriptDepthBase);
               CopyInitObject(call.Machine, copy, call.Argument(2));
               return copy ? Value::FromObject(copy) : Value();
           }));
    define("removeMovieClip", Method([](NativeCall& call, ScriptObject* clip) {
               RemoveClip(call.Machine, clip);
               return Value();
           }));
    define("swapDepths", Method([](NativeCall& call, ScriptObject* clip) {
               PlacedObject* placed = clip->Clip->Placed();
               ScriptObject* parent = clip->Clip->Parent;
               DisplayList* list = parent && parent->Clip ? parent->Clip->List() : nullptr;
               if (!placed || !list)
                   return Value();
               const Value& with = call.Argument(0);
               int32_t depth = 0;
               // A clip argument must be a sibling under the same parent, and its list depth is
               // used. Any other argument is a script depth mapped by ListDepth.
               if (with.IsObject() && with.Object->Clip) {
                   PlacedObject* other = with.Object->Clip->Placed();
                   if (!other || with.Object->Clip->Parent != parent)
                       return Value();
                   depth = other->Depth;
               } else {
                   depth = ListDepth(call.Machine.ToNumber(with));
               }
               // Swapped, a clip is the scripts' to move.
               TakeOver(*placed);
               list->Swap(placed->Depth, depth);
               return Value();
           }));
    define("setMask", Method([](NativeCall& call, ScriptObject* clip) {
               PlacedObject* placed = clip->Clip->Placed();
               if (!placed)
                   return Value();
               // Any previous mask is unflagged and released first. A non-clip argument, or the
               // clip itself, just clears the mask. The mask is held as a weak link, and the
               // method always returns true when the clip is placed.
               if (std::shared_ptr<ClipLink> old = placed->Mask.lock(); old && old->Object)
                   old->Object->IsMask = false;
               placed->Mask.reset();
               const Value& mask = call.Argument(0);
               PlacedObject* masking = mask.IsObject() && mask.Object->Clip ? mask.Object->Clip->Placed() : nullptr;
               if (masking && masking != placed) {
                   placed->Mask = mask.Object->Clip->Link;
                   masking->IsMask = true;
               }
               return Value::Boolean(true);
           }));
    define("getBounds", Method([](NativeCall& call, ScriptObject* clip) {
               PlacedObject* placed = clip->Clip->Placed();
               if (!placed)
                   return Value();
               // Into the space of the clip asked for, the clip's own by default.
               const Value& target = call.Argument(0);
               // The default Matrix is kept for the clip's own space, or for a target without a
               // link. Otherwise the matrix is built from the clip's stage matrix and the inverse
               // of the target's.
               ScriptObject* space = target.IsObject() && target.Object->Clip ? target.Object : clip;
               Matrix toSpace;
               if (space != clip && space->Clip->Link)
                   toSpace = StageMatrix(*space->Clip->Link).Inverse().Then(StageMatrix(*clip->Clip->Link));
               std::optional<Box> box = ContentBounds(*call.Machine.CurrentMovie().Characters, *placed);
               if (box)
                   box = Transformed(*box, toSpace);
               ScriptObject* bounds = call.Machine.NewObject();
               // What draws nothing answers the player's own far-off corner.
               constexpr double Nowhere = 6710886.35;
               // Twips to pixels by dividing by 20.
               const std::pair<const char*, double> sides[] = {{"xMin", box ? box->XMin / 20 : Nowhere},
                                                               {"xMax", box ? box->XMax / 20 : Nowhere},
                                                               {"yMin", box ? box->YMin / 20 : Nowhere},
                                                               {"yMax", box ? box->YMax / 20 : Nowhere}};
               for (const auto& [name, side] : sides) bounds->Put(name, Value::FromNumber(side));
               return Value::FromObject(bounds);
           }));
    // By the bounds on the stage, whatever the shape within them.
    define("hitTest", Method([](NativeCall& call, ScriptObject* clip) {
               // Both forms compare stage bounds in twips, edges included. A clip argument is a
               // hit when the two boxes overlap. Otherwise x and y are pixels scaled by 20, so the
               // point (10, 5) is tested as (200, 100).
               std::optional<Box> own = StageBounds(call.Machine, clip);
               const Value& first = call.Argument(0);
               if (!own)
                   return Value::Boolean(false);
               if (first.IsObject() && first.Object->Clip) {
                   std::optional<Box> other = StageBounds(call.Machine, first.Object);
                   return Value::Boolean(other && own->XMin <= other->XMax && other->XMin <= own->XMax
                                         && own->YMin <= other->YMax && other->YMin <= own->YMax);
               }
               double x = call.Machine.ToNumber(first) * 20, y = call.Machine.ToNumber(call.Argument(1)) * 20;
               return Value::Boolean(x >= own->XMin && x <= own->XMax && y >= own->YMin && y <= own->YMax);
           }));
    // A point object's x and y from the clip's space to the stage's or back.
    auto convert = [&](const char* name, bool toStage) {
        // The point object is changed in place and the call returns the default Value. x and y go
        // to twips for the matrix and back to pixels after it.
        define(name, Method([toStage](NativeCall& call, ScriptObject* clip) {
                   const Value& point = call.Argument(0);
                   if (!point.IsObject() || !clip->Clip->Link)
                       return Value();
                   ActionMachine& machine = call.Machine;
                   Matrix matrix = StageMatrix(*clip->Clip->Link);
                   if (!toStage)
                       matrix = matrix.Inverse();
                   Point p = matrix.Apply({machine.ToNumber(machine.GetMember(point, "x")) * 20,
                                           machine.ToNumber(machine.GetMember(point, "y")) * 20});
                   machine.SetMember(point, "x", Value::FromNumber(p.X / 20));
                   machine.SetMember(point, "y", Value::FromNumber(p.Y / 20));
                   return Value();
               }));
    };
    convert("localToGlobal", true);
    convert("globalToLocal", false);
    define("getURL", Method([](NativeCall& call, ScriptObject*) {
               // Both arguments are converted to strings and passed to the machine's GetUrl.
               call.Machine.GetUrl(call.Machine.ToString(call.Argument(0)), call.Machine.ToString(call.Argument(1)));
               return Value();
           }));
}

}
