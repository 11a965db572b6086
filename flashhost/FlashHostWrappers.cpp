// The player's methods and properties, reached by position for the function
// table that the player's version has.
#include "FlashHostControl.h"

#include "Exceptions.h"
#include "FlashHostSlots.h"

#include <tuple>
#include <type_traits>

using Microsoft::WRL::ComPtr;
using namespace flashslots;

namespace {

// A string for the player: the caller's until the call returns.
class TCallString {
public:
    // Copies the text, embedded nulls included, into a new BSTR that the destructor frees. The
    // player must not keep the BSTR once the call returns.
    explicit TCallString(const std::wstring& text) : bstr_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())))
    {
    }
    ~TCallString() { SysFreeString(bstr_); }
    TCallString(const TCallString&) = delete;
    TCallString& operator=(const TCallString&) = delete;
    // Converts implicitly, so a TCallString can be passed wherever a slot expects a BSTR.
    operator BSTR() const { return bstr_; }

private:
    BSTR bstr_;
};

// What a member hands out: a string the host frees, or a plain value.
template <class Value>
struct TOutValue {
    // Value-initialized, so a getter that skips the player returns zero.
    Value value{};
    // Overloading the address-of operator lets &out yield the slot's out pointer directly.
    Value* operator&() { return &value; }
    Value Take() { return value; }
};
template <>
struct TOutValue<std::wstring> {
    // Starts null, so Take gives an empty string if the player wrote nothing. The destructor frees
    // whatever the player allocated.
    BSTR value = nullptr;
    ~TOutValue() { SysFreeString(value); }
    BSTR* operator&() { return &value; }
    // Take copies and leaves the BSTR for the destructor to free, so ownership stays in one place.
    std::wstring Take() { return value ? std::wstring(value, SysStringLen(value)) : std::wstring(); }
};

// How a value crosses to the player: strings as BSTRs that live for the call.
template <class Value>
Value Pass(Value value)
{
    // Values other than strings pass through unchanged.
    return value;
}
inline TCallString Pass(const std::wstring& text)
{
    // Returns a temporary that lives until the end of the caller's full expression, which includes
    // the whole player call. Returning a TCallString that cannot be copied relies on guaranteed
    // copy elision.
    return TCallString(text);
}

// The type a member hands out through its last parameter, and the value the
// host keeps of it.
template <class Signature>
struct OutParameter;
template <class... Parameters>
struct OutParameter<HRESULT(Parameters...)> {
    using Pointer = std::tuple_element_t<sizeof...(Parameters) - 1, std::tuple<Parameters...>>;
    using Type = std::remove_pointer_t<Pointer>;
};
template <class Slot>
using OutOf = typename OutParameter<typename Slot::Signature>::Type;
template <class Out>
using HostValue = std::conditional_t<std::is_same_v<Out, BSTR>, std::wstring, Out>;
template <class Slot>
using TSlotOut = TOutValue<HostValue<OutOf<Slot>>>;

}

ComPtr<IDispatch> TFlashHostControl::ScriptingInterface()
{
    ComPtr<IDispatch> flash;
    // Throws EIntfCastError when the player lacks this interface. ReadProperty, WriteProperty and
    // FlashVersion test player_ before calling this.
    if (FAILED(player_->QueryInterface(IID_IShockwaveFlash, reinterpret_cast<void**>(flash.GetAddressOf()))))
        throw EIntfCastError("Interface not supported");
    return flash;
}

HRESULT TFlashHostControl::Unserved() const
{
    // E_NOINTERFACE means a player exists but its layout lacks the member; E_FAIL means there is
    // no player.
    return player_ ? E_NOINTERFACE : E_FAIL;
}

template <class Slot, class... Args>
bool TFlashHostControl::CallMethod(int minimumLayout, Args&&... args)
{
    // Below minimumLayout the player is not called and the result is false. With layout 3,
    // SetVariable (minimum 4) does nothing.
    if (GetFlashLayoutVersion() < minimumLayout) return false;
    ComPtr<IDispatch> flash = ScriptingInterface();
    // A failed HRESULT is raised by OleCheck, which WriteLayerMovie relies on to catch it as
    // EOleSysError.
    OleCheck(Call<Slot>(static_cast<IShockwaveFlash*>(flash.Get()), Slot::Position, std::forward<Args>(args)...));
    return true;
}

template <class Slot, class... Args>
auto TFlashHostControl::CallGetter(int minimumLayout, Args&&... args)
{
    TSlotOut<Slot> out;
    // Below the layout, returns TOutValue's default: 0 for numbers, an empty string for strings.
    if (GetFlashLayoutVersion() < minimumLayout) return out.Take();
    ComPtr<IDispatch> flash = ScriptingInterface();
    // The out slot goes last, after the forwarded arguments, which matches OutParameter taking the
    // signature's last parameter.
    OleCheck(Call<Slot>(static_cast<IShockwaveFlash*>(flash.Get()), Slot::Position, std::forward<Args>(args)..., &out));
    return out.Take();
}

template <class Slot, class Value>
Value TFlashHostControl::ReadProperty(unsigned layouts, Value cached, int position)
{
    // cached is a copy, so reading never updates cache_. With no player, or a layout outside the
    // mask, the stored value is returned.
    if (!player_) return cached;
    try {
        if (!(LayoutOf(GetFlashLayoutVersion()) & layouts)) return cached;
        ComPtr<IDispatch> flash = ScriptingInterface();
        // Strings are cleared first, so a failed player call returns an empty string, while a
        // failed numeric read returns the cached number.
        if constexpr (std::is_same_v<Value, std::wstring>) cached.clear();
        TSlotOut<Slot> out;
        if (SUCCEEDED(Call<Slot>(static_cast<IShockwaveFlash*>(flash.Get()), position, &out)))
            cached = static_cast<Value>(out.Take());
    } catch (const Exception&) {
    }
    return cached;
}

template <class Slot, class Value>
HRESULT TFlashHostControl::WriteProperty(unsigned layouts, Value& cached, Value value, int position)
{
    // The cache is written first, even when the player is absent or refuses the value, so later
    // reads without a player return the new value.
    cached = value;
    if (!player_) return Unserved();
    try {
        // A layout outside the mask reports Unserved, which is E_NOINTERFACE while a player
        // exists.
        if (!(LayoutOf(GetFlashLayoutVersion()) & layouts)) return Unserved();
        ComPtr<IDispatch> flash = ScriptingInterface();
        // Pass turns a string into a BSTR that lives for this call; the player's HRESULT is
        // returned to the caller.
        return Call<Slot>(static_cast<IShockwaveFlash*>(flash.Get()), position, Pass(value));
    } catch (const EIntfCastError&) {
        return E_NOINTERFACE;
    } catch (const Exception&) {
        return E_FAIL;
    }
}

// ---- Methods

int TFlashHostControl::FlashVersion()
{
    // Without a player this returns 0 instead of throwing. There is no layout check, and OleCheck
    // raises any failure.
    if (!player_) return 0;
    ComPtr<IDispatch> flash = ScriptingInterface();
    long version = 0;
    OleCheck(Call<flashslots::FlashVersion>(static_cast<IShockwaveFlash*>(flash.Get()),
                                            flashslots::FlashVersion::Position, &version));
    return version;
}

// clang-format off
void TFlashHostControl::SetZoomRect(int left, int top, int right, int bottom) { CallMethod<flashslots::SetZoomRect>(3, left, top, right, bottom); }
// These wrappers ignore CallMethod's false result, so on too low a layout the call does nothing;
// getters then return 0 or an empty string.
void TFlashHostControl::Zoom(int factor) { CallMethod<flashslots::Zoom>(3, factor); }
void TFlashHostControl::Pan(int x, int y, int mode) { CallMethod<flashslots::Pan>(3, x, y, mode); }
void TFlashHostControl::Play() { CallMethod<flashslots::Play>(3); }
void TFlashHostControl::Stop() { CallMethod<flashslots::Stop>(3); }
void TFlashHostControl::Back() { CallMethod<flashslots::Back>(3); }
void TFlashHostControl::Forward() { CallMethod<flashslots::Forward>(3); }
void TFlashHostControl::Rewind() { CallMethod<flashslots::Rewind>(3); }
void TFlashHostControl::StopPlay() { CallMethod<flashslots::StopPlay>(3); }
void TFlashHostControl::GotoFrame(int frameNum) { CallMethod<flashslots::GotoFrame>(3, frameNum); }
int TFlashHostControl::CurrentFrame() { return CallGetter<flashslots::CurrentFrame>(3); }
// Any nonzero value from the player reads as true.
bool TFlashHostControl::IsPlaying() { return CallGetter<flashslots::IsPlaying>(3) != 0; }
int TFlashHostControl::PercentLoaded() { return CallGetter<flashslots::PercentLoaded>(3); }
bool TFlashHostControl::FrameLoaded(int frameNum) { return CallGetter<flashslots::FrameLoaded>(3, frameNum) != 0; }
// Raises player failures to the caller, while WriteLayerMovie turns the same call into an HRESULT.
void TFlashHostControl::LoadMovie(int layer, const std::wstring& url) { CallMethod<flashslots::LoadMovie>(3, layer, Pass(url)); }
void TFlashHostControl::TGotoFrame(const std::wstring& target, int frameNum) { CallMethod<flashslots::TGotoFrame>(3, Pass(target), frameNum); }
void TFlashHostControl::TGotoLabel(const std::wstring& target, const std::wstring& label) { CallMethod<flashslots::TGotoLabel>(3, Pass(target), Pass(label)); }
int TFlashHostControl::TCurrentFrame(const std::wstring& target) { return CallGetter<flashslots::TCurrentFrame>(3, Pass(target)); }
std::wstring TFlashHostControl::TCurrentLabel(const std::wstring& target) { return CallGetter<flashslots::TCurrentLabel>(3, Pass(target)); }
void TFlashHostControl::TPlay(const std::wstring& target) { CallMethod<flashslots::TPlay>(3, Pass(target)); }
void TFlashHostControl::TStopPlay(const std::wstring& target) { CallMethod<flashslots::TStopPlay>(3, Pass(target)); }
void TFlashHostControl::SetVariable(const std::wstring& name, const std::wstring& value) { CallMethod<flashslots::SetVariable>(4, Pass(name), Pass(value)); }
std::wstring TFlashHostControl::GetVariable(const std::wstring& name) { return CallGetter<flashslots::GetVariable>(4, Pass(name)); }
void TFlashHostControl::TSetProperty(const std::wstring& target, int property, const std::wstring& value) { CallMethod<flashslots::TSetProperty>(4, Pass(target), property, Pass(value)); }
std::wstring TFlashHostControl::TGetProperty(const std::wstring& target, int property) { return CallGetter<flashslots::TGetProperty>(4, Pass(target), property); }
void TFlashHostControl::TCallFrame(const std::wstring& target, int frameNum) { CallMethod<flashslots::TCallFrame>(4, Pass(target), frameNum); }
void TFlashHostControl::TCallLabel(const std::wstring& target, const std::wstring& label) { CallMethod<flashslots::TCallLabel>(4, Pass(target), Pass(label)); }
void TFlashHostControl::TSetPropertyNum(const std::wstring& target, int property, double value) { CallMethod<flashslots::TSetPropertyNum>(4, Pass(target), property, value); }
double TFlashHostControl::TGetPropertyNum(const std::wstring& target, int property) { return CallGetter<flashslots::TGetPropertyNum>(4, Pass(target), property); }
// TGetPropertyAsNumber needs layout 7, CallFunction and SetReturnValue need 8, and the local
// security calls need 11.
double TFlashHostControl::TGetPropertyAsNumber(const std::wstring& target, int property) { return CallGetter<flashslots::TGetPropertyAsNumber>(7, Pass(target), property); }
std::wstring TFlashHostControl::CallFunction(const std::wstring& request) { return CallGetter<flashslots::CallFunction>(8, Pass(request)); }
void TFlashHostControl::SetReturnValue(const std::wstring& returnValue) { CallMethod<flashslots::SetReturnValue>(8, Pass(returnValue)); }
void TFlashHostControl::EnforceLocalSecurity() { CallMethod<flashslots::EnforceLocalSecurity>(11); }
void TFlashHostControl::DisableLocalSecurity() { CallMethod<flashslots::DisableLocalSecurity>(11); }
// clang-format on

HRESULT TFlashHostControl::WriteLayerMovie(int layer, const std::wstring& url)
{
    try {
        // A layout below 3 gives Unserved, an OLE failure its own code, and a missing interface
        // E_NOINTERFACE. Other exceptions pass on to the caller.
        return CallMethod<flashslots::LoadMovie>(3, layer, Pass(url)) ? S_OK : Unserved();
    } catch (const EOleSysError& e) {
        return e.ErrorCode;
    } catch (const EIntfCastError&) {
        return E_NOINTERFACE;
    }
}

// clang-format off
int TFlashHostControl::GetReadyState() { return ReadProperty<get_ReadyState>(AllLayouts, 0); }
int TFlashHostControl::GetTotalFrames() { return ReadProperty<get_TotalFrames>(AllLayouts, 0); }

// ---- Properties

namespace {
// From7 selects layouts 7 to 10 and 11, for properties that layouts 4 and 5 lack.
constexpr unsigned From7 = Layout7To10 | Layout11;
constexpr VARIANT_BOOL WordBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
}

// Each getter asks the player when its layout is in the mask and otherwise returns the cached
// value. Each setter writes the cache and then the player, ignoring the HRESULT.
std::wstring TFlashHostControl::GetMovie() { return ReadProperty<get_Movie>(AllLayouts, cache_.Movie); }
void TFlashHostControl::SetMovie(const std::wstring& value)
{
    WriteMovie(value);
}
HRESULT TFlashHostControl::WriteMovie(const std::wstring& value)
{
    HRESULT result = WriteProperty<put_Movie>(AllLayouts, cache_.Movie, value);
    // At design time the cached Playing becomes true and then the player is stopped, so the stored
    // property reads as playing while the movie stands still.
    if (Designing()) {
        SetPlaying(true);
        Stop();
    }
    return result;
}
int TFlashHostControl::GetFrameNum() { return ReadProperty<get_FrameNum>(AllLayouts, cache_.FrameNum); }
void TFlashHostControl::SetFrameNum(int value) { WriteProperty<put_FrameNum>(AllLayouts, cache_.FrameNum, value); }
// At design time Playing is only the cached flag; the player is never asked.
bool TFlashHostControl::GetPlaying() { return (Designing() ? cache_.Playing : ReadProperty<get_Playing>(AllLayouts, cache_.Playing)) != 0; }
void TFlashHostControl::SetPlaying(bool value)
{
    // At design time the value only goes into the cache; the player is told only at run time.
    if (Designing()) cache_.Playing = WordBool(value);
    else WriteProperty<put_Playing>(AllLayouts, cache_.Playing, WordBool(value));
}
int TFlashHostControl::GetQuality() { return ReadProperty<get_Quality>(AllLayouts, cache_.Quality); }
void TFlashHostControl::SetQuality(int value) { WriteProperty<put_Quality>(AllLayouts, cache_.Quality, value); }
int TFlashHostControl::GetScaleMode() { return ReadProperty<get_ScaleMode>(AllLayouts, cache_.ScaleMode); }
void TFlashHostControl::SetScaleMode(int value) { WriteProperty<put_ScaleMode>(AllLayouts, cache_.ScaleMode, value); }
int TFlashHostControl::GetAlignMode() { return ReadProperty<get_AlignMode>(AllLayouts, cache_.AlignMode); }
void TFlashHostControl::SetAlignMode(int value) { WriteProperty<put_AlignMode>(AllLayouts, cache_.AlignMode, value); }
int TFlashHostControl::GetBackgroundColor() { return ReadProperty<get_BackgroundColor>(AllLayouts, cache_.BackgroundColor); }
void TFlashHostControl::SetBackgroundColor(int value) { WriteProperty<put_BackgroundColor>(AllLayouts, cache_.BackgroundColor, value); }
bool TFlashHostControl::GetLoop() { return ReadProperty<get_Loop>(AllLayouts, cache_.Loop) != 0; }
void TFlashHostControl::SetLoop(bool value) { WriteProperty<put_Loop>(AllLayouts, cache_.Loop, WordBool(value)); }
std::wstring TFlashHostControl::GetWMode() { return ReadProperty<get_WMode>(AllLayouts, cache_.WMode); }
void TFlashHostControl::SetWMode(const std::wstring& value) { WriteProperty<put_WMode>(AllLayouts, cache_.WMode, value); }
std::wstring TFlashHostControl::GetSAlign() { return ReadProperty<get_SAlign>(AllLayouts, cache_.SAlign); }
void TFlashHostControl::SetSAlign(const std::wstring& value) { WriteProperty<put_SAlign>(AllLayouts, cache_.SAlign, value); }
bool TFlashHostControl::GetMenu() { return ReadProperty<get_Menu>(AllLayouts, cache_.Menu) != 0; }
void TFlashHostControl::SetMenu(bool value) { WriteProperty<put_Menu>(AllLayouts, cache_.Menu, WordBool(value)); }
std::wstring TFlashHostControl::GetBase() { return ReadProperty<get_Base>(AllLayouts, cache_.Base); }
void TFlashHostControl::SetBase(const std::wstring& value) { WriteProperty<put_Base>(AllLayouts, cache_.Base, value); }
std::wstring TFlashHostControl::GetScale() { return ReadProperty<get_Scale>(AllLayouts, cache_.Scale); }
void TFlashHostControl::SetScale(const std::wstring& value) { WriteProperty<put_Scale>(AllLayouts, cache_.Scale, value); }
bool TFlashHostControl::GetDeviceFont() { return ReadProperty<get_DeviceFont>(AllLayouts, cache_.DeviceFont) != 0; }
void TFlashHostControl::SetDeviceFont(bool value) { WriteProperty<put_DeviceFont>(AllLayouts, cache_.DeviceFont, WordBool(value)); }
bool TFlashHostControl::GetEmbedMovie() { return ReadProperty<get_EmbedMovie>(AllLayouts, cache_.EmbedMovie) != 0; }
void TFlashHostControl::SetEmbedMovie(bool value) { WriteProperty<put_EmbedMovie>(AllLayouts, cache_.EmbedMovie, WordBool(value)); }
std::wstring TFlashHostControl::GetBGColor() { return ReadProperty<get_BGColor>(AllLayouts, cache_.BGColor); }
void TFlashHostControl::SetBGColor(const std::wstring& value) { WriteProperty<put_BGColor>(AllLayouts, cache_.BGColor, value); }
std::wstring TFlashHostControl::GetQuality2() { return ReadProperty<get_Quality2>(AllLayouts, cache_.Quality2); }
void TFlashHostControl::SetQuality2(const std::wstring& value) { WriteProperty<put_Quality2>(AllLayouts, cache_.Quality2, value); }

// Layouts 4 and 5 have SWRemote one place earlier than the later ones.
std::wstring TFlashHostControl::GetSWRemote()
{
    // Each read falls back to the value before it. A layout 4 or 5 player is read at position 73,
    // a layout 7 to 11 player at the slot's usual position, and any other layout returns
    // cache_.SWRemote.
    std::wstring value = ReadProperty<get_SWRemote>(Layout4 | Layout5, cache_.SWRemote, 73);
    return ReadProperty<get_SWRemote>(From7, value);
}
void TFlashHostControl::SetSWRemote(const std::wstring& value)
{
    WriteProperty<put_SWRemote>(Layout4 | Layout5, cache_.SWRemote, value, 74);
    // Both writes update cache_.SWRemote, but only the one matching the player's layout reaches
    // it; the other's Unserved result is ignored.
    WriteProperty<put_SWRemote>(From7, cache_.SWRemote, value);
}
// Stacking is read from and written to the player only on layout 5.
std::wstring TFlashHostControl::GetStacking() { return ReadProperty<get_Stacking>(Layout5, cache_.Stacking); }
void TFlashHostControl::SetStacking(const std::wstring& value) { WriteProperty<put_Stacking>(Layout5, cache_.Stacking, value); }
std::wstring TFlashHostControl::GetFlashVars() { return ReadProperty<get_FlashVars>(From7, cache_.FlashVars); }
void TFlashHostControl::SetFlashVars(const std::wstring& value) { WriteProperty<put_FlashVars>(From7, cache_.FlashVars, value); }
std::wstring TFlashHostControl::GetAllowScriptAccess() { return ReadProperty<get_AllowScriptAccess>(From7, cache_.AllowScriptAccess); }
void TFlashHostControl::SetAllowScriptAccess(const std::wstring& value) { WriteProperty<put_AllowScriptAccess>(From7, cache_.AllowScriptAccess, value); }
std::wstring TFlashHostControl::GetMovieData() { return ReadProperty<get_MovieData>(From7, cache_.MovieData); }
void TFlashHostControl::SetMovieData(const std::wstring& value) { WriteProperty<put_MovieData>(From7, cache_.MovieData, value); }
// These properties exist only on layout 11. The boolean ones keep the raw VARIANT_BOOL rather than
// converting to bool.
VARIANT_BOOL TFlashHostControl::GetSeamlessTabbing() { return ReadProperty<get_SeamlessTabbing>(Layout11, cache_.SeamlessTabbing); }
void TFlashHostControl::SetSeamlessTabbing(VARIANT_BOOL value) { WriteProperty<put_SeamlessTabbing>(Layout11, cache_.SeamlessTabbing, value); }
VARIANT_BOOL TFlashHostControl::GetProfile() { return ReadProperty<get_Profile>(Layout11, cache_.Profile); }
void TFlashHostControl::SetProfile(VARIANT_BOOL value) { WriteProperty<put_Profile>(Layout11, cache_.Profile, value); }
std::wstring TFlashHostControl::GetProfileAddress() { return ReadProperty<get_ProfileAddress>(Layout11, cache_.ProfileAddress); }
void TFlashHostControl::SetProfileAddress(const std::wstring& value) { WriteProperty<put_ProfileAddress>(Layout11, cache_.ProfileAddress, value); }
int TFlashHostControl::GetProfilePort() { return ReadProperty<get_ProfilePort>(Layout11, cache_.ProfilePort); }
void TFlashHostControl::SetProfilePort(int value) { WriteProperty<put_ProfilePort>(Layout11, cache_.ProfilePort, value); }
std::wstring TFlashHostControl::GetAllowNetworking() { return ReadProperty<get_AllowNetworking>(Layout11, cache_.AllowNetworking); }
void TFlashHostControl::SetAllowNetworking(const std::wstring& value) { WriteProperty<put_AllowNetworking>(Layout11, cache_.AllowNetworking, value); }
std::wstring TFlashHostControl::GetAllowFullScreen() { return ReadProperty<get_AllowFullScreen>(Layout11, cache_.AllowFullScreen); }
void TFlashHostControl::SetAllowFullScreen(const std::wstring& value) { WriteProperty<put_AllowFullScreen>(Layout11, cache_.AllowFullScreen, value); }
std::wstring TFlashHostControl::GetAllowFullScreenInteractive() { return ReadProperty<get_AllowFullScreenInteractive>(Layout11, cache_.AllowFullScreenInteractive); }
void TFlashHostControl::SetAllowFullScreenInteractive(const std::wstring& value) { WriteProperty<put_AllowFullScreenInteractive>(Layout11, cache_.AllowFullScreenInteractive, value); }
VARIANT_BOOL TFlashHostControl::GetIsDependent() { return ReadProperty<get_IsDependent>(Layout11, cache_.IsDependent); }
void TFlashHostControl::SetIsDependent(VARIANT_BOOL value) { WriteProperty<put_IsDependent>(Layout11, cache_.IsDependent, value); }
// clang-format on
