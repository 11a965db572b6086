// The control reaches each player member at the position its version's
// function table has, and keeps what was written where the player cannot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FakePlayer.h"
#include "FlashHostControl.h"
#include "Forms.h"
#include "MappedPlayer.h"
#include "Streams.h"

using tvmtest::TFakePlayer;
using tvmtest::TFakeProvider;
using tvmtest::TRecordedCall;

namespace {

// The layouts, as the tables below name them.
constexpr unsigned L3 = 1, L4 = 2, L5 = 4, L6 = 8, L7 = 16, L11 = 32, All = 63;
// Versions 7 and up, in either of their two layouts.
constexpr unsigned From7 = L7 | L11;

// Maps a version to its layout bit. Version 5 gives 1 << 2 = L5, 9 gives L7, 32 gives L11, and 2
// gives 0, which matches no place.
unsigned LayoutBit(int version)
{
    if (version >= 11) return L11;
    if (version >= 7) return L7;
    if (version >= 3) return 1u << (version - 3);
    return 0;
}

// Where a property sits for a set of layouts: a mask of layout bits with the getter's and setter's
// table positions.
struct TPlace {
    unsigned Layouts;
    int Get, Put;
};

// Selects the written value and the fake's answer a property case expects.
enum class TKind { String, Int, Bool, WordBool };

// One property: written with a value unlike any the fake hands out, then read.
struct TPropertyCase {
    // Name used in traces and by the layout-11 echo test to skip entries.
    const char* Name;
    TKind Kind;
    std::function<void(TFlashHostControl&)> Write;
    std::function<std::wstring(TFlashHostControl&)> Read;
    std::vector<TPlace> Places;
};

// Each macro writes a value that differs from anything the fake answers. Booleans are written
// false, and their reads are normalized to text: "1"/"0" for bool, the raw number for word bools.
#define STRING_PROPERTY(P, ...)                                                                              \
    TPropertyCase{#P, TKind::String, [](TFlashHostControl& c) { c.Set##P(L"written"); },                     \
                  [](TFlashHostControl& c) { return c.Get##P(); }, {__VA_ARGS__}}
#define INT_PROPERTY(P, ...)                                                                                 \
    TPropertyCase{#P, TKind::Int, [](TFlashHostControl& c) { c.Set##P(7); },                                 \
                  [](TFlashHostControl& c) { return std::to_wstring(c.Get##P()); }, {__VA_ARGS__}}
#define BOOL_PROPERTY(P, ...)                                                                                \
    TPropertyCase{#P, TKind::Bool, [](TFlashHostControl& c) { c.Set##P(false); },                            \
                  [](TFlashHostControl& c) { return std::wstring(c.Get##P() ? L"1" : L"0"); }, {__VA_ARGS__}}
#define WORDBOOL_PROPERTY(P, ...)                                                                            \
    TPropertyCase{#P, TKind::WordBool, [](TFlashHostControl& c) { c.Set##P(VARIANT_FALSE); },                \
                  [](TFlashHostControl& c) { return std::to_wstring(c.Get##P()); }, {__VA_ARGS__}}

// A version-6 player matches neither SWRemote place, so that property stays in the cache there.
// Versions below 3 match no place at all.
const std::vector<TPropertyCase>& PropertyCases()
{
    static const std::vector<TPropertyCase> cases = {
        STRING_PROPERTY(Movie, {All, 21, 22}),
        INT_PROPERTY(FrameNum, {All, 23, 24}),
        BOOL_PROPERTY(Playing, {All, 9, 10}),
        INT_PROPERTY(Quality, {All, 11, 12}),
        INT_PROPERTY(ScaleMode, {All, 13, 14}),
        INT_PROPERTY(AlignMode, {All, 15, 16}),
        INT_PROPERTY(BackgroundColor, {All, 17, 18}),
        BOOL_PROPERTY(Loop, {All, 19, 20}),
        STRING_PROPERTY(WMode, {All, 40, 41}),
        STRING_PROPERTY(SAlign, {All, 42, 43}),
        BOOL_PROPERTY(Menu, {All, 44, 45}),
        STRING_PROPERTY(Base, {All, 46, 47}),
        STRING_PROPERTY(Scale, {All, 48, 49}),
        BOOL_PROPERTY(DeviceFont, {All, 50, 51}),
        BOOL_PROPERTY(EmbedMovie, {All, 52, 53}),
        STRING_PROPERTY(BGColor, {All, 54, 55}),
        STRING_PROPERTY(Quality2, {All, 56, 57}),
        STRING_PROPERTY(SWRemote, {L4 | L5, 73, 74}, {From7, 74, 75}),
        STRING_PROPERTY(Stacking, {L5, 75, 76}),
        STRING_PROPERTY(FlashVars, {From7, 76, 77}),
        STRING_PROPERTY(AllowScriptAccess, {From7, 78, 79}),
        STRING_PROPERTY(MovieData, {From7, 80, 81}),
        WORDBOOL_PROPERTY(SeamlessTabbing, {L11, 84, 85}),
        WORDBOOL_PROPERTY(Profile, {L11, 87, 88}),
        STRING_PROPERTY(ProfileAddress, {L11, 89, 90}),
        INT_PROPERTY(ProfilePort, {L11, 91, 92}),
        STRING_PROPERTY(AllowNetworking, {L11, 96, 97}),
        STRING_PROPERTY(AllowFullScreen, {L11, 98, 99}),
        STRING_PROPERTY(AllowFullScreenInteractive, {L11, 100, 101}),
        WORDBOOL_PROPERTY(IsDependent, {L11, 102, 103}),
    };
    return cases;
}

std::wstring WrittenText(TKind kind)
{
    // Text of the value the macros write: both boolean kinds write false, which reads back as "0".
    return kind == TKind::String ? L"written" : kind == TKind::Int ? L"7" : L"0";
}

// What the fake hands out from a getter at Position.
std::wstring AnsweredText(TKind kind, int position)
{
    // Position 23 answers "1023" as an integer and "slot23" as a string. Booleans always answer
    // true, as "1" or VARIANT_TRUE's -1.
    switch (kind) {
    case TKind::String:
        return L"slot" + std::to_wstring(position);
    case TKind::Int:
        return std::to_wstring(1000 + position);
    case TKind::Bool:
        return L"1";
    case TKind::WordBool:
        return L"-1";
    }
    return L"";
}

std::string Describe(const std::vector<TRecordedCall>& calls)
{
    std::string text;
    // Each wide character is narrowed one by one, which suits the ASCII arguments used here.
    for (const TRecordedCall& call : calls)
        text += std::to_string(call.Position) + "(" + std::string(call.Arguments.begin(), call.Arguments.end()) + ") ";
    return text;
}

TEST(FlashHostWrappers, EveryPropertyGoesToItsLayoutsPositionOrStaysInTheCache)
{
    // Version 2 has no layout, 7, 9 and 10 share L7, and 32 falls in L11. One control serves every
    // property of a version, so cached values persist across cases.
    for (int version : {2, 3, 4, 5, 6, 7, 9, 10, 11, 32}) {
        TFakePlayer player(version);
        TFakeProvider provider(&player);
        TFlashHostControl control(nullptr, provider);
        for (const TPropertyCase& property : PropertyCases()) {
            SCOPED_TRACE(std::string(property.Name) + " on a version " + std::to_string(version) + " player");
            const TPlace* place = nullptr;
            for (const TPlace& candidate : property.Places)
                if (candidate.Layouts & LayoutBit(version)) place = &candidate;
            player.Calls.clear();
            property.Write(control);
            std::wstring read = property.Read(control);
            // Calls that ask the player for its version are left out, so only property traffic is
            // counted.
            std::vector<TRecordedCall> calls = player.CallsButVersion();
            if (!place) {
                EXPECT_TRUE(calls.empty()) << Describe(calls);
                // Without a place, nothing reaches the player and the read answers what was
                // written.
                EXPECT_EQ(read, WrittenText(property.Kind)) << "the cache answers";
                continue;
            }
            ASSERT_EQ(calls.size(), 2u) << Describe(calls);
            EXPECT_EQ(calls[0].Position, place->Put);
            EXPECT_EQ(calls[0].Arguments, WrittenText(property.Kind));
            EXPECT_EQ(calls[1].Position, place->Get);
            // The read returns the fake's answer, not the written value. For example, FrameNum on
            // version 11 puts "7" at 24, then reads 23, which answers "1023".
            EXPECT_EQ(read, AnsweredText(property.Kind, place->Get));
        }
    }
}

TEST(FlashHostWrappers, TheProgramsPlayerEchoesEveryLayout11Property)
{
    // The control built below, with no provider given, uses the mapped player.
    tvmtest::MapPlayerFromProgram();
    TFlashHostControl control(nullptr);
    ASSERT_EQ(control.GetFlashLayoutVersion(), 11);
    for (const TPropertyCase& property : PropertyCases()) {
        // The movie and its frame are the engine's, not echoed.
        std::string name = property.Name;
        if (name == "Movie" || name == "FrameNum" || name == "Playing") continue;
        property.Write(control);
        EXPECT_EQ(property.Read(control), WrittenText(property.Kind)) << name;
    }
}

// A bool crosses as a word bool (true is "-1"). The three word-bool properties (SeamlessTabbing,
// Profile, IsDependent) pass their value as given, so 1 stays "1".
TEST(FlashHostWrappers, BooleansCrossAsWordBoolsAndTheThreeRawOnesPassUnchanged)
{
    TFakePlayer player(11);
    TFakeProvider provider(&player);
    TFlashHostControl control(nullptr, provider);
    control.SetLoop(true);
    control.SetProfile(1);
    ASSERT_EQ(player.CallsButVersion().size(), 2u);
    EXPECT_EQ(player.CallsButVersion()[0].Arguments, L"-1");
    EXPECT_EQ(player.CallsButVersion()[1].Arguments, L"1");
}

// Answered: what the wrapper answers when it calls the player (the fake's
// value for the position, see FakePlayer.h), as text; Unanswered: what it
// answers below its layout.
struct TMethodCase {
    const char* Name;
    // The lowest player version that calls the member. Below it the wrapper answers without
    // calling.
    int MinimumLayout;
    int Position;
    std::wstring Arguments;
    std::wstring Answered;
    std::wstring Unanswered;
    // Makes the call and renders its answer as text; members that return nothing answer "".
    std::function<std::wstring(TFlashHostControl&)> Call;
};

// The variable arguments become the body of the case's lambda, so a body with commas or several
// statements passes through whole.
#define METHOD(name, minimum, position, arguments, answered, unanswered, ...)                              \
    TMethodCase{#name, minimum, position, arguments, answered, unanswered, [](TFlashHostControl& c) -> std::wstring { \
                    __VA_ARGS__;                                                                      \
                }}

// Answers follow the fake's rule per position: integers are 1000 + position, strings "slot" +
// position, and doubles position + 0.5 (72 gives 72.500000). A double argument such as 1.5 is
// recorded with six decimals.
const std::vector<TMethodCase>& MethodCases()
{
    static const std::vector<TMethodCase> cases = {
        METHOD(SetZoomRect, 3, 25, L"1,2,3,4", L"", L"", c.SetZoomRect(1, 2, 3, 4); return L""),
        METHOD(Zoom, 3, 26, L"50", L"", L"", c.Zoom(50); return L""),
        METHOD(Pan, 3, 27, L"5,6,1", L"", L"", c.Pan(5, 6, 1); return L""),
        METHOD(Play, 3, 28, L"", L"", L"", c.Play(); return L""),
        METHOD(Stop, 3, 29, L"", L"", L"", c.Stop(); return L""),
        METHOD(Back, 3, 30, L"", L"", L"", c.Back(); return L""),
        METHOD(Forward, 3, 31, L"", L"", L"", c.Forward(); return L""),
        METHOD(Rewind, 3, 32, L"", L"", L"", c.Rewind(); return L""),
        METHOD(StopPlay, 3, 33, L"", L"", L"", c.StopPlay(); return L""),
        METHOD(GotoFrame, 3, 34, L"12", L"", L"", c.GotoFrame(12); return L""),
        METHOD(CurrentFrame, 3, 35, L"", L"1035", L"0", return std::to_wstring(c.CurrentFrame())),
        METHOD(IsPlaying, 3, 36, L"", L"1", L"0", return std::to_wstring(c.IsPlaying())),
        METHOD(PercentLoaded, 3, 37, L"", L"1037", L"0", return std::to_wstring(c.PercentLoaded())),
        METHOD(FrameLoaded, 3, 38, L"3", L"1", L"0", return std::to_wstring(c.FrameLoaded(3))),
        METHOD(LoadMovie, 3, 58, L"2,m.swf", L"", L"", c.LoadMovie(2, L"m.swf"); return L""),
        METHOD(TGotoFrame, 3, 59, L"/a,4", L"", L"", c.TGotoFrame(L"/a", 4); return L""),
        METHOD(TGotoLabel, 3, 60, L"/a,go", L"", L"", c.TGotoLabel(L"/a", L"go"); return L""),
        METHOD(TCurrentFrame, 3, 61, L"/a", L"1061", L"0", return std::to_wstring(c.TCurrentFrame(L"/a"))),
        METHOD(TCurrentLabel, 3, 62, L"/a", L"slot62", L"", return c.TCurrentLabel(L"/a")),
        METHOD(TPlay, 3, 63, L"/a", L"", L"", c.TPlay(L"/a"); return L""),
        METHOD(TStopPlay, 3, 64, L"/a", L"", L"", c.TStopPlay(L"/a"); return L""),
        METHOD(SetVariable, 4, 65, L"v,1", L"", L"", c.SetVariable(L"v", L"1"); return L""),
        METHOD(GetVariable, 4, 66, L"v", L"slot66", L"", return c.GetVariable(L"v")),
        METHOD(TSetProperty, 4, 67, L"/a,2,x", L"", L"", c.TSetProperty(L"/a", 2, L"x"); return L""),
        METHOD(TGetProperty, 4, 68, L"/a,2", L"slot68", L"", return c.TGetProperty(L"/a", 2)),
        METHOD(TCallFrame, 4, 69, L"/a,3", L"", L"", c.TCallFrame(L"/a", 3); return L""),
        METHOD(TCallLabel, 4, 70, L"/a,l", L"", L"", c.TCallLabel(L"/a", L"l"); return L""),
        METHOD(TSetPropertyNum, 4, 71, L"/a,2,1.500000", L"", L"", c.TSetPropertyNum(L"/a", 2, 1.5); return L""),
        METHOD(TGetPropertyNum, 4, 72, L"/a,2", L"72.500000", L"0.000000", return std::to_wstring(c.TGetPropertyNum(L"/a", 2))),
        METHOD(TGetPropertyAsNumber, 7, 73, L"/a,2", L"73.500000", L"0.000000", return std::to_wstring(c.TGetPropertyAsNumber(L"/a", 2))),
        METHOD(CallFunction, 8, 93, L"<invoke/>", L"slot93", L"", return c.CallFunction(L"<invoke/>")),
        METHOD(SetReturnValue, 8, 94, L"r", L"", L"", c.SetReturnValue(L"r"); return L""),
        METHOD(EnforceLocalSecurity, 11, 86, L"", L"", L"", c.EnforceLocalSecurity(); return L""),
        METHOD(DisableLocalSecurity, 11, 95, L"", L"", L"", c.DisableLocalSecurity(); return L""),
        METHOD(GetReadyState, 3, 7, L"", L"1007", L"0", return std::to_wstring(c.GetReadyState())),
        METHOD(GetTotalFrames, 3, 8, L"", L"1008", L"0", return std::to_wstring(c.GetTotalFrames())),
    };
    return cases;
}

TEST(FlashHostWrappers, MethodsCallTheirPositionFromTheirLayoutOnAndDoNothingBelow)
{
    for (const TMethodCase& method : MethodCases()) {
        // Version 2, the version just below the minimum, the minimum itself, and 32. For a minimum
        // of 3 the first two coincide.
        for (int version : {2, method.MinimumLayout - 1, method.MinimumLayout, 32}) {
            SCOPED_TRACE(std::string(method.Name) + " on a version " + std::to_string(version) + " player");
            TFakePlayer player(version);
            TFakeProvider provider(&player);
            TFlashHostControl control(nullptr, provider);
            player.Calls.clear();
            std::wstring answer = method.Call(control);
            std::vector<TRecordedCall> calls = player.CallsButVersion();
            // Methods compare the player's version itself with the minimum. CallFunction therefore
            // answers from version 8, inside the layout that starts at 7.
            if (version < method.MinimumLayout) {
                EXPECT_TRUE(calls.empty()) << Describe(calls);
                EXPECT_EQ(answer, method.Unanswered);
                continue;
            }
            ASSERT_EQ(calls.size(), 1u) << Describe(calls);
            EXPECT_EQ(calls[0].Position, method.Position);
            EXPECT_EQ(calls[0].Arguments, method.Arguments);
            EXPECT_EQ(answer, method.Answered) << "the player's answer comes back";
        }
    }
}

// The layout is the major version capped at 11, so 32 gives 11. A control with no player answers
// -1 for both, keeps its default 640 x 480 size, and still caches written properties.
TEST(FlashHostWrappers, VersionsMapToLayoutsAndAControlWithoutPlayerHasNone)
{
    struct {
        int Version, Major, Layout;
    } cases[] = {{2, 2, 2}, {6, 6, 6}, {10, 10, 10}, {11, 11, 11}, {32, 32, 11}};
    for (auto c : cases) {
        TFakePlayer player(c.Version);
        TFakeProvider provider(&player);
        TFlashHostControl control(nullptr, provider);
        EXPECT_EQ(control.GetFlashMajorVersion(), c.Major) << c.Version;
        EXPECT_EQ(control.GetFlashLayoutVersion(), c.Layout) << c.Version;
    }
    TFakeProvider nothing(nullptr);
    TFlashHostControl empty(nullptr, nothing);
    EXPECT_FALSE(empty.HasPlayer());
    EXPECT_EQ(empty.GetFlashMajorVersion(), -1);
    EXPECT_EQ(empty.GetFlashLayoutVersion(), -1);
    EXPECT_EQ(empty.Width(), 640);
    EXPECT_EQ(empty.Height(), 480);
    empty.SetMovie(L"kept.swf");
    EXPECT_EQ(empty.GetMovie(), L"kept.swf");
    EXPECT_EQ(empty.CurrentFrame(), 0);
    // Playing with no player must simply return without raising.
    empty.Play();
}

TEST(FlashHostWrappers, FailuresReachMethodCallersButNotPropertyReaders)
{
    TFakePlayer player(11);
    TFakeProvider provider(&player);
    TFlashHostControl control(nullptr, provider);
    const struct {
        int Position;
        std::function<void()> Call;
    } methods[] = {{34, [&] { control.GotoFrame(3); }}, {58, [&] { control.LoadMovie(2, L"m.swf"); }}};
    for (const auto& method : methods) {
        player.FailingPosition = method.Position;
        try {
            method.Call();
            ADD_FAILURE() << "no exception at position " << method.Position;
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode, E_FAIL);
        }
    }
    // A failing numeric read answers the cache; a failing string read nothing.
    player.FailingPosition = 23;
    // Only the getter position (23) fails; the setter (24) succeeds, so the cache holds 9 and
    // answers the failed read.
    control.SetFrameNum(9);
    EXPECT_EQ(control.GetFrameNum(), 9);
    // The failing Movie getter (21) gives an empty string, even though "a.swf" was just written.
    player.FailingPosition = 21;
    control.SetMovie(L"a.swf");
    EXPECT_EQ(control.GetMovie(), L"");
}

// A movie from memory that the player does not take, as its main movie or
// into a layer, raises to whoever loads it, with the player's error, and
// never reaches the user as a failing handler would. So does one for a
// control whose player was never made, or whose player is too old to have
// the member: no player would ever bind it.
TEST(FlashHostWrappers, AMovieFromMemoryThePlayerRefusesRaisesToItsLoader)
{
    std::vector<std::string> reported;
    // Any message reaching the user is collected, so the end of the test can show there were none.
    Application->OnException = [&](TObject*, const Exception& e) { reported.push_back(e.Message()); };
    const struct {
        int Version;  // 0: no player
        int FailingPosition, Layer;
        HRESULT Expected;
    } cases[] = {
        {11, 22, -1, E_FAIL}, {11, 58, 2, E_FAIL},    // the player's own refusal
        {0, 0, -1, E_FAIL},   {0, 0, 2, E_FAIL},      // no player
        {2, 0, -1, E_NOINTERFACE}, {2, 0, 2, E_NOINTERFACE},  // no layout
    };
    for (auto c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.Version) + ", layer " + std::to_string(c.Layer));
        TFakePlayer player(c.Version);
        player.FailingPosition = c.FailingPosition;
        // Version 0 still builds a fake but hands the provider nullptr, so the control has no
        // player.
        TFakeProvider provider(c.Version ? &player : nullptr);
        TFlashHostControl control(nullptr, provider);
        TMemoryStream movie;
        movie.WriteBuffer("FWS", 3);
        try {
            // A negative layer selects the single-argument overload, which loads the main movie.
            if (c.Layer < 0)
                control.LoadMovieFromStream(movie);
            else
                control.LoadMovieFromStream(c.Layer, movie);
            ADD_FAILURE() << "no exception";
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode, c.Expected);
        }
    }
    Application->OnException = nullptr;
    EXPECT_EQ(reported, std::vector<std::string>{}) << "nothing goes to the user";
}

TEST(FlashHostWrappers, ResizingOffersTheExtentOnlyFromANonZeroSize)
{
    TFakePlayer player(11);
    // 96 is replaced at once by the screen's real vertical resolution, which the control's
    // conversions must match.
    int pixelsPerInch = 96;
    HDC screen = GetDC(nullptr);
    pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // 320 x 240 px in hundredths of a millimetre. At 96 ppi the width is MulDiv(320, 2540, 96) =
    // 8467.
    player.Extent = SIZEL{MulDiv(320, 2540, pixelsPerInch), MulDiv(240, 2540, pixelsPerInch)};
    TFakeProvider provider(&player);
    TFlashHostControl control(nullptr, provider);
    EXPECT_EQ(control.Width(), 320) << "the player's extent sizes the control";
    EXPECT_EQ(control.Height(), 240);

    player.RefuseExtent = true;
    // With the extent refused, the position still changes while the size stays at the player's 320
    // x 240.
    control.SetBounds(5, 6, 400, 300);
    EXPECT_EQ(control.Left(), 5) << "a refused extent still moves the control";
    EXPECT_EQ(control.Width(), 320);
    EXPECT_EQ(control.Height(), 240);

    player.RefuseExtent = false;
    control.SetBounds(0, 0, 400, 300);
    EXPECT_EQ(control.Width(), 400);
    // An accepted resize offers the new extent. At 96 ppi, 400 px is 10583.
    EXPECT_EQ(player.Extent.cx, MulDiv(400, 2540, pixelsPerInch));

    // A player whose extent is nothing makes a 0 x 0 control: growing it
    // asks the player nothing.
    player.Extent = SIZEL{0, 0};
    // Built over the same provider with a zero extent, so this control starts at 0 x 0.
    TFlashHostControl flat(nullptr, provider);
    int offers = player.ExtentOffers;
    flat.SetBounds(0, 0, 50, 40);
    // No extent is offered when growing from a zero size, yet the control still takes the new
    // width.
    EXPECT_EQ(player.ExtentOffers, offers);
    EXPECT_EQ(flat.Width(), 50);
}

}
