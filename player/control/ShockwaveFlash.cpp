/*
 * Serves the control's scripting interface by forwarding each property and method to the owning
 * PlayerControl through control_. Plain properties are only stored in control_.Properties and read
 * back, though every put also reapplies the drawing settings. Quality, Movie and FlashVars also
 * reach the engine. Calls that change the movie go through Engine(), which first finishes the
 * frame under way. Reads of the header, the timeline's place and the play state use ReadEngine(),
 * which does not wait. Every text crosses through ToMovie or FromMovie, so its encoding follows
 * the current movie's version.
 */
#include "ShockwaveFlash.h"

#include <cmath>
#include <iterator>

#include "ActionValue.h"
#include "ComGuard.h"
#include "PlayerControl.h"
#include "PlayerVersion.h"

namespace {

// The root timeline, as targets name it.
bool IsRoot(BSTR target)
{
    // An empty name counts as the root, so a host that names no target addresses the main
    // timeline; any other name, such as "/clip", is not the root here.
    std::wstring name = FromBstr(target);
    return name.empty() || name == L"/" || name == L"_root" || name == L"_level0";
}

// Writes value through out, answering E_POINTER instead when out is null; the getters of numbers
// and flags all answer through it.
template <class Value>
HRESULT Out(Value value, Value* out)
{
    if (!out)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// The target properties of the scripting language that a timeline answers.
enum TargetProperty { CurrentFrameProperty = 4, TotalFramesProperty = 5, FramesLoadedProperty = 12 };

}

// control_ is the object whose member this part is; every method reaches the shared properties,
// the engine and the load state through it.
ShockwaveFlash::ShockwaveFlash(PlayerControl& control) : ComPart(control), control_(control) {}

HRESULT ShockwaveFlash::GetTypeInfoCount(UINT* count)
{
    // Answers 0: the control offers no type information, which matches GetTypeInfo returning
    // E_NOTIMPL.
    return Out(0u, count);
}

HRESULT ShockwaveFlash::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT ShockwaveFlash::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT ShockwaveFlash::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

// Properties that answer what was written; the engine takes from them what
// it needs.
#define TVM_ECHO(Name, Type, ToOut, FromIn)                                                                   \
    HRESULT ShockwaveFlash::get_##Name(Type* value)                                                           \
    {                                                                                                         \
        return Guarded([&] { return ToOut(control_.Properties.Name, value); });                               \
    }                                                                                                         \
    HRESULT ShockwaveFlash::put_##Name(Type value)                                                            \
    {                                                                                                         \
        return Guarded([&] {                                                                                  \
            control_.Properties.Name = FromIn(value);                                                         \
            control_.ApplyProperties();                                                                       \
            return S_OK;                                                                                      \
        });                                                                                                   \
    }
// String properties are converted between BSTR and std::wstring on the way in and out.
#define TVM_ECHO_STRING(Name) TVM_ECHO(Name, BSTR, ToBstr, FromBstr)
// For plain values the type itself is the "conversion" on the way in, a functional cast that
// leaves the value as it is, and Out writes it back.
#define TVM_ECHO_VALUE(Name, Type) TVM_ECHO(Name, Type, Out<Type>, Type)

// Every put here calls ApplyProperties, which reads only WMode, Scale and BackgroundColor. Because
// it goes through Engine(), even a put of an unrelated property waits for the frame under way.
TVM_ECHO_STRING(WMode)
TVM_ECHO_STRING(Scale)
TVM_ECHO_STRING(SAlign)
TVM_ECHO_STRING(Base)
TVM_ECHO_STRING(BGColor)
TVM_ECHO_STRING(SWRemote)
TVM_ECHO_STRING(AllowScriptAccess)
TVM_ECHO_STRING(MovieData)
TVM_ECHO_STRING(ProfileAddress)
TVM_ECHO_STRING(AllowNetworking)
TVM_ECHO_STRING(AllowFullScreen)
TVM_ECHO_STRING(AllowFullScreenInteractive)
TVM_ECHO_VALUE(ScaleMode, int)
TVM_ECHO_VALUE(BackgroundColor, long)
TVM_ECHO_VALUE(AlignMode, int)
TVM_ECHO_VALUE(ProfilePort, long)
TVM_ECHO_VALUE(Menu, VARIANT_BOOL)
TVM_ECHO_VALUE(DeviceFont, VARIANT_BOOL)
TVM_ECHO_VALUE(EmbedMovie, VARIANT_BOOL)
TVM_ECHO_VALUE(SeamlessTabbing, VARIANT_BOOL)
TVM_ECHO_VALUE(Profile, VARIANT_BOOL)
TVM_ECHO_VALUE(IsDependent, VARIANT_BOOL)

#undef TVM_ECHO_VALUE
#undef TVM_ECHO_STRING
#undef TVM_ECHO

// Properties that also tell the engine.

// The quality by number: 0 low, 1 high, 2 auto-low, 3 auto-high; or by
// name. The last one written holds; one the player does not know changes nothing.
HRESULT ShockwaveFlash::get_Quality(int* quality)
{
    // Answers the number last written, even one that named no quality and so changed nothing.
    return Guarded([&] { return Out(control_.Properties.Quality, quality); });
}

HRESULT ShockwaveFlash::put_Quality(int quality)
{
    return Guarded([&] {
        // The number is kept before it is checked, so get_Quality echoes any value: writing 2 sets
        // "autolow" on the engine, while writing 7 is stored and leaves the engine as it was.
        control_.Properties.Quality = quality;
        static const wchar_t* const names[] = {L"low", L"high", L"autolow", L"autohigh"};
        if (quality >= 0 && quality < static_cast<int>(std::size(names)))
            control_.SetQuality(names[quality]);
        return S_OK;
    });
}

HRESULT ShockwaveFlash::get_Quality2(BSTR* quality)
{
    return Guarded([&] { return ToBstr(control_.Properties.Quality2, quality); });
}

HRESULT ShockwaveFlash::put_Quality2(BSTR quality)
{
    return Guarded([&] {
        // Stored first, so that get_Quality2 answers the written text even when SetQuality finds
        // no quality by that name.
        control_.Properties.Quality2 = FromBstr(quality);
        control_.SetQuality(control_.Properties.Quality2);
        return S_OK;
    });
}

HRESULT ShockwaveFlash::get_Movie(BSTR* movie)
{
    return Guarded([&] { return ToBstr(control_.Properties.Movie, movie); });
}

HRESULT ShockwaveFlash::put_Movie(BSTR movie)
{
    return Guarded([&] {
        control_.Properties.Movie = FromBstr(movie);
        // The load may end later, through a download. Until then ReadyState is 1, and it becomes 4
        // when FinishLoad runs.
        control_.LoadMovie(control_.Properties.Movie);
        return S_OK;
    });
}

HRESULT ShockwaveFlash::LoadMovie(int, BSTR url)
{
    // Only the main movie exists: any layer replaces it.
    return put_Movie(url);
}

HRESULT ShockwaveFlash::get_FlashVars(BSTR* vars)
{
    return Guarded([&] { return ToBstr(control_.Properties.FlashVars, vars); });
}

HRESULT ShockwaveFlash::put_FlashVars(BSTR vars)
{
    return Guarded([&] {
        control_.Properties.FlashVars = FromBstr(vars);
        // Applied at once to the root's variables, and also kept: FinishLoad joins FlashVars with
        // the url's query on every later load.
        control_.Engine().SetVariablesFromQuery(control_.ToMovie(control_.Properties.FlashVars));
        return S_OK;
    });
}

HRESULT ShockwaveFlash::get_Loop(VARIANT_BOOL* loop)
{
    // Reads the loop flag without waiting for a drawing under way.
    return Out(ToVariantBool(control_.ReadEngine().Frames().Loop()), loop);
}

HRESULT ShockwaveFlash::put_Loop(VARIANT_BOOL loop)
{
    // Any nonzero VARIANT_BOOL turns looping on, not only VARIANT_TRUE.
    control_.Engine().Frames().SetLoop(loop != VARIANT_FALSE);
    return S_OK;
}

HRESULT ShockwaveFlash::get_Playing(VARIANT_BOOL* playing)
{
    return IsPlaying(playing);
}

HRESULT ShockwaveFlash::put_Playing(VARIANT_BOOL playing)
{
    // VARIANT_TRUE is -1, so any nonzero value plays and only 0 stops.
    return playing ? Play() : Stop();
}

HRESULT ShockwaveFlash::get_InlineData(IUnknown** data)
{
    // No inline data is ever held: the getter answers null, and the put below accepts and drops
    // what it is given.
    return Out<IUnknown*>(nullptr, data);
}

HRESULT ShockwaveFlash::put_InlineData(IUnknown*)
{
    return S_OK;
}

// The movie and its frames.

HRESULT ShockwaveFlash::get_ReadyState(long* state)
{
    // 1 while a download is under way, 4 otherwise, including after a blank or unreadable url.
    return Out(control_.ReadyState, state);
}

HRESULT ShockwaveFlash::get_TotalFrames(long* count)
{
    // Counted from the root timeline; it is 0 when no movie is loaded, as far as Frames() reports.
    return Out(static_cast<long>(control_.ReadEngine().Frames().FrameCount()), count);
}

HRESULT ShockwaveFlash::get_FrameNum(long* frame)
{
    // FrameNum is the property form of CurrentFrame and GotoFrame, so both paths behave alike.
    return CurrentFrame(frame);
}

HRESULT ShockwaveFlash::put_FrameNum(long frame)
{
    return GotoFrame(frame);
}

HRESULT ShockwaveFlash::Play()
{
    // Through Engine(), so a frame still being drawn is finished before the play state changes.
    control_.Engine().Frames().Play();
    return S_OK;
}

HRESULT ShockwaveFlash::Stop()
{
    control_.Engine().Frames().Stop();
    return S_OK;
}

HRESULT ShockwaveFlash::StopPlay()
{
    return Stop();
}

HRESULT ShockwaveFlash::Back()
{
    // Moves one frame on the root timeline; what happens at either end is left to the timeline.
    control_.Engine().Frames().PreviousFrame();
    return S_OK;
}

HRESULT ShockwaveFlash::Forward()
{
    control_.Engine().Frames().NextFrame();
    return S_OK;
}

HRESULT ShockwaveFlash::Rewind()
{
    control_.Engine().Frames().Rewind();
    return S_OK;
}

HRESULT ShockwaveFlash::GotoFrame(long frame)
{
    control_.GotoFrame(frame);
    return S_OK;
}

HRESULT ShockwaveFlash::CurrentFrame(long* frame)
{
    return Out(static_cast<long>(control_.ReadEngine().Frames().Current()), frame);
}

HRESULT ShockwaveFlash::IsPlaying(VARIANT_BOOL* playing)
{
    return Out(ToVariantBool(control_.ReadEngine().Frames().Playing()), playing);
}

HRESULT ShockwaveFlash::PercentLoaded(long* percent)
{
    // Movies are read whole before they play.
    return Out(control_.ReadEngine().HasMovie() || control_.ReadyState == 4 ? 100L : 0L, percent);
}

HRESULT ShockwaveFlash::FrameLoaded(long frame, VARIANT_BOOL* loaded)
{
    // True for frames 0 up to the frame count less one; a negative frame is never loaded, since
    // movies are read whole.
    return Out(ToVariantBool(frame >= 0 && static_cast<size_t>(frame) < control_.ReadEngine().Frames().FrameCount()),
               loaded);
}

HRESULT ShockwaveFlash::FlashVersion(long* version)
{
    // The version number that the player reports as its own.
    return Out(PlayerFlashVersion(), version);
}

// The view: the whole stage always shows.

HRESULT ShockwaveFlash::SetZoomRect(long, long, long, long)
{
    return S_OK;
}

HRESULT ShockwaveFlash::Zoom(int)
{
    return S_OK;
}

HRESULT ShockwaveFlash::Pan(long, long, int)
{
    return S_OK;
}

// Timelines by target: "/" or "_level0" for the root, "/clip" or
// "_root.clip" for the clips that scripts made.

namespace {

// Runs body on the timeline that target names; fails for a target that
// names none.
template <class Body>
HRESULT OnTimeline(PlayerControl& control, BSTR target, Body body)
{
    // Engine() finishes any drawing before the lookup, so body may change the timeline. The target
    // is converted to the movie's encoding, and a name that FindTimeline does not know fails with
    // E_FAIL.
    return Guarded([&] {
        tvmplayer::Timeline* timeline = control.Engine().FindTimeline(control.ToMovie(FromBstr(target)));
        return timeline ? body(*timeline) : E_FAIL;
    });
}

}

HRESULT ShockwaveFlash::TGotoFrame(BSTR target, long frame)
{
    return OnTimeline(control_, target, [&](tvmplayer::Timeline& timeline) {
        // A negative frame clamps to 0, so -3 goes to the first frame. The timeline keeps playing
        // or stays stopped as it was.
        size_t index = frame < 0 ? 0 : static_cast<size_t>(frame);
        if (timeline.Playing())
            timeline.GotoAndPlay(index);
        else
            timeline.GotoAndStop(index);
        // Runs the actions of the frames that the jump reached, as control_.GotoFrame does for the
        // root.
        control_.Engine().RunReachedFrames();
        return S_OK;
    });
}

HRESULT ShockwaveFlash::TGotoLabel(BSTR target, BSTR label)
{
    return Guarded([&] {
        const tvmplayer::Movie* movie = control_.ReadEngine().CurrentMovie();
        // Labels are looked up only in the movie's own frames, so only the root timeline is
        // served.
        if (!IsRoot(target) || !movie)
            return E_FAIL;
        std::optional<size_t> frame = movie->FindLabel(control_.ToMovie(FromBstr(label)));
        if (!frame)
            return E_FAIL;
        // The label's frame index goes through GotoFrame, which keeps the play state and runs the
        // reached frames.
        control_.GotoFrame(static_cast<long>(*frame));
        return S_OK;
    });
}

HRESULT ShockwaveFlash::TCurrentFrame(BSTR target, long* frame)
{
    return OnTimeline(control_, target, [&](tvmplayer::Timeline& timeline) {
        return Out(static_cast<long>(timeline.Current()), frame);
    });
}

HRESULT ShockwaveFlash::TCurrentLabel(BSTR target, BSTR* label)
{
    return Guarded([&] {
        // The label of the last labelled frame at or before the current one.
        const tvmplayer::Movie* movie = control_.ReadEngine().CurrentMovie();
        std::string found;
        // Keeps the last label found while counting up to the current frame: with "a" on frame 2
        // and "b" on frame 5, frame 4 answers "a" and frame 7 answers "b". A target other than the
        // root, or no movie, answers an empty string rather than failing.
        if (movie && IsRoot(target))
            for (size_t i = 0; i <= control_.ReadEngine().Frames().Current() && i < movie->Frames.size(); ++i)
                if (!movie->Frames[i].Labels.empty())
                    found = movie->Frames[i].Labels.front();
        return ToBstr(control_.FromMovie(found), label);
    });
}

HRESULT ShockwaveFlash::TPlay(BSTR target)
{
    return OnTimeline(control_, target, [](tvmplayer::Timeline& timeline) {
        timeline.Play();
        return S_OK;
    });
}

HRESULT ShockwaveFlash::TStopPlay(BSTR target)
{
    return OnTimeline(control_, target, [](tvmplayer::Timeline& timeline) {
        timeline.Stop();
        return S_OK;
    });
}

HRESULT ShockwaveFlash::TCallFrame(BSTR target, int frame)
{
    return Guarded([&] {
        // Frames count from 0 here and from 1 in the scripts.
        std::string number = std::to_string(static_cast<long long>(frame) + 1);
        return control_.Engine().CallFrame(control_.ToMovie(FromBstr(target)), number) ? S_OK : E_FAIL;
    });
}

HRESULT ShockwaveFlash::TCallLabel(BSTR target, BSTR label)
{
    return Guarded([&] {
        // A label goes to CallFrame in the same argument as a frame number, which therefore takes
        // either.
        std::string name = control_.ToMovie(FromBstr(label));
        return control_.Engine().CallFrame(control_.ToMovie(FromBstr(target)), name) ? S_OK : E_FAIL;
    });
}

HRESULT ShockwaveFlash::TGetPropertyNum(BSTR target, int property, double* value)
{
    return Guarded([&] {
        tvmplayer::MoviePlayer& engine = control_.Engine();
        // With a script machine the property comes back as text and is read as a number, and text
        // that is not a number answers 0 rather than NaN.
        if (engine.Scripts()) {
            std::optional<std::string> found = engine.GetProperty(control_.ToMovie(FromBstr(target)), property);
            if (!found)
                return E_FAIL;
            double number = tvmplayer::StringToNumber(*found, 6);
            return Out(std::isnan(number) ? 0.0 : number, value);
        }
        // A movie without scripts answers for its root's frames only.
        if (!IsRoot(target))
            return E_FAIL;
        const tvmplayer::Timeline& frames = engine.Frames();
        switch (property) {
        case CurrentFrameProperty:
            // Current() counts from 0, so the first frame answers 1, as scripts see it.
            return Out(static_cast<double>(frames.Current() + 1), value);
        case TotalFramesProperty:
        // Every frame is loaded once the movie is, so both properties answer the frame count.
        case FramesLoadedProperty:
            return Out(static_cast<double>(frames.FrameCount()), value);
        default:
            // Other properties of a movie without scripts answer 0 rather than failing.
            return Out(0.0, value);
        }
    });
}

HRESULT ShockwaveFlash::TGetPropertyAsNumber(BSTR target, int property, double* value)
{
    return TGetPropertyNum(target, property, value);
}

HRESULT ShockwaveFlash::TGetProperty(BSTR target, int property, BSTR* value)
{
    return Guarded([&] {
        tvmplayer::MoviePlayer& engine = control_.Engine();
        if (engine.Scripts()) {
            std::optional<std::string> found = engine.GetProperty(control_.ToMovie(FromBstr(target)), property);
            // With scripts the engine's text is answered as it is.
            return found ? ToBstr(control_.FromMovie(*found), value) : E_FAIL;
        }
        double number = 0;
        HRESULT result = TGetPropertyNum(target, property, &number);
        // Without scripts the number is truncated to whole digits, so a current frame of 3.0
        // answers "3"; a failure from TGetPropertyNum is passed on.
        return FAILED(result) ? result : ToBstr(std::to_wstring(static_cast<long long>(number)), value);
    });
}

HRESULT ShockwaveFlash::TSetProperty(BSTR target, int property, BSTR value)
{
    return Guarded([&] {
        return control_.Engine().SetProperty(control_.ToMovie(FromBstr(target)), property,
                                           control_.ToMovie(FromBstr(value)))
                   ? S_OK
                   : E_FAIL;
    });
}

HRESULT ShockwaveFlash::TSetPropertyNum(BSTR target, int property, double value)
{
    return Guarded([&] {
        // The number goes to the engine as text, in the form NumberToString gives it.
        return control_.Engine().SetProperty(control_.ToMovie(FromBstr(target)), property,
                                           tvmplayer::NumberToString(value))
                   ? S_OK
                   : E_FAIL;
    });
}

// Variables, by name or path.

HRESULT ShockwaveFlash::SetVariable(BSTR name, BSTR value)
{
    return Guarded([&] {
        // E_FAIL when the engine could not set the variable by that name or path.
        bool set = control_.Engine().SetVariable(control_.ToMovie(FromBstr(name)), control_.ToMovie(FromBstr(value)));
        return set ? S_OK : E_FAIL;
    });
}

HRESULT ShockwaveFlash::GetVariable(BSTR name, BSTR* value)
{
    return Guarded([&] {
        std::optional<std::string> found = control_.Engine().GetVariable(control_.ToMovie(FromBstr(name)));
        // On a miss the out value is set to null before E_FAIL is answered, or E_POINTER is
        // answered when there is nowhere to write.
        return found ? ToBstr(control_.FromMovie(*found), value) : (value ? (*value = nullptr, E_FAIL) : E_POINTER);
    });
}

// The host's calls of functions the movie offered through ExternalInterface.

HRESULT ShockwaveFlash::CallFunction(BSTR request, BSTR* response)
{
    if (!response)
        return E_POINTER;
    *response = nullptr;
    return Guarded([&] {
        std::optional<std::string> answer = control_.Engine().CallFunction(control_.ToMovie(FromBstr(request)));
        return answer ? ToBstr(control_.FromMovie(*answer), response) : E_FAIL;
    });
}

HRESULT ShockwaveFlash::SetReturnValue(BSTR value)
{
    return Guarded([&] {
        // Seen only by ExternalCall, which clears ReturnValue before firing FlashCall and reads it
        // when the event returns; a value set at any other time is dropped by the next call.
        control_.ReturnValue = FromBstr(value);
        return S_OK;
    });
}

HRESULT ShockwaveFlash::EnforceLocalSecurity()
{
    // Accepted and ignored, as is DisableLocalSecurity below.
    return S_OK;
}

HRESULT ShockwaveFlash::DisableLocalSecurity()
{
    return S_OK;
}
