// The control as the player's container: its sites, ambient properties and
// event sink.
#include "FlashHostControl.h"

#include "ComEntry.h"
#include "Exceptions.h"
#include "FlashHostParts.h"
#include "Forms.h"
#include "Menus.h"
#include "OleFonts.h"
#include "SysUtils.h"

#include <cmath>

using Microsoft::WRL::ComPtr;

namespace {

// The four event IDs that Invoke sends to FireEvent; Invoke treats every other ID as an ambient
// property request.
constexpr DISPID EventReadyStateChange = -609;
constexpr DISPID EventFSCommand = 150;
constexpr DISPID EventFlashCall = 197;
constexpr DISPID EventProgress = 1958;
// The clip rectangle given to the player in both GetWindowContext and OnPosRectChange, so its clip
// stays this same fixed rectangle.
constexpr RECT WholeClip{0, 0, 32767, 32767};

// Writes over the VARIANT without clearing it, which is why AmbientProperty runs VariantInit
// before filling the result.
void SetBool(VARIANT* result, bool value)
{
    result->vt = VT_BOOL;
    result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetInt(VARIANT* result, long value)
{
    result->vt = VT_I4;
    result->lVal = value;
}

// The arguments of one event, converted to the types its handler takes.
// Arguments arrive last first: the event's first one is the highest index.
class TEventArguments {
public:
    // The caller's DISPPARAMS and error slot are only referenced, not owned. The converted copies
    // belong to this object and are released in its destructor.
    TEventArguments(DISPPARAMS* parameters, UINT* argumentError) : parameters_(parameters), error_(argumentError) {}
    ~TEventArguments()
    {
        // Releases each converted copy, including BSTRs allocated by VariantChangeType. Slots that
        // were never converted are still VT_EMPTY from the zero initializer, so clearing them does
        // nothing.
        for (VARIANT& value : converted_) VariantClear(&value);
    }
    TEventArguments(const TEventArguments&) = delete;
    TEventArguments& operator=(const TEventArguments&) = delete;

    // A null DISPPARAMS counts as a wrong count, so FireEvent returns DISP_E_BADPARAMCOUNT before
    // Convert can dereference it.
    bool CountIs(UINT count) const { return parameters_ && parameters_->cArgs == count; }
    // Converts the event's argument Index (counting from its first) to Type.
    HRESULT Convert(UINT index, VARTYPE type)
    {
        // Maps the event's order onto the reversed rgvarg. With two arguments, index 0 reads
        // position 1 and index 1 reads position 0.
        UINT position = parameters_->cArgs - 1 - index;
        // The index must be 0 or 1, because converted_ has two slots; FireEvent never asks for
        // more than two arguments.
        VARIANT& value = converted_[index];
        HRESULT result = VariantChangeType(&value, &parameters_->rgvarg[position], 0, type);
        if (FAILED(result)) {
            // Reports the position in rgvarg, not the event's index, since the dispatch caller
            // reads the argument error in rgvarg terms.
            if (error_) *error_ = position;
            return DISP_E_TYPEMISMATCH;
        }
        return S_OK;
    }
    // Int and String read the slot directly, so they mean something only after Convert succeeded
    // for that index with VT_I4 or VT_BSTR respectively.
    long Int(UINT index) const { return converted_[index].lVal; }
    std::wstring String(UINT index) const
    {
        BSTR text = converted_[index].bstrVal;
        // A null BSTR reads as an empty string. The length comes from SysStringLen, so embedded
        // nulls are kept.
        return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    }

private:
    DISPPARAMS* parameters_;
    UINT* error_;
    // Zero-initialized so the destructor can clear both slots even when only one, or none, was
    // converted.
    VARIANT converted_[2]{};
};

}

// ---- IDispatch

HRESULT TFlashHostControl::GetTypeInfoCount(UINT* count)
{
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TFlashHostControl::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                  EXCEPINFO* exception, UINT* argumentError)
{
    return ControlEntry(this, [&] {
        // Event IDs are matched first, whatever the flags. Anything else must be a property get
        // with a result slot; otherwise the member is reported missing.
        switch (id) {
        case EventReadyStateChange:
        case EventFSCommand:
        case EventFlashCall:
        case EventProgress:
            return FireEvent(id, parameters, exception, argumentError);
        }
        if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
        return AmbientProperty(id, result);
    });
}

HRESULT TFlashHostControl::FireEvent(DISPID id, DISPPARAMS* parameters, EXCEPINFO* exception, UINT* argumentError)
{
    TEventArguments arguments(parameters, argumentError);
    // FSCommand takes two strings, FlashCall one string, and the other two events one integer. An
    // FSCommand with three arguments fails here before anything is converted.
    UINT count = id == EventFSCommand ? 2 : 1;
    if (!arguments.CountIs(count)) return DISP_E_BADPARAMCOUNT;
    VARTYPE type = id == EventFSCommand || id == EventFlashCall ? VT_BSTR : VT_I4;
    // Every argument is converted before any handler runs. If the second FSCommand argument fails
    // to convert, OnFSCommand is never called.
    for (UINT i = 0; i < count; ++i)
        if (HRESULT converted = arguments.Convert(i, type); FAILED(converted)) return converted;
    try {
        // Handlers are optional. An unassigned handler still leaves the event acknowledged with
        // S_OK.
        switch (id) {
        case EventReadyStateChange:
            if (OnReadyStateChange) OnReadyStateChange(this, arguments.Int(0));
            break;
        case EventFSCommand:
            if (OnFSCommand) OnFSCommand(this, arguments.String(0), arguments.String(1));
            break;
        case EventFlashCall:
            if (OnFlashCall) OnFlashCall(this, arguments.String(0));
            break;
        case EventProgress:
            if (OnProgress) OnProgress(this, arguments.Int(0));
            break;
        }
    } catch (...) {
        // The player cannot do anything with it: the user sees it, the
        // player gets a failure it can ignore.
        if (exception) {
            *exception = EXCEPINFO{};
            exception->scode = E_FAIL;
            // Rethrowing inside the handler recovers the exception's type, so a std::exception's
            // message can become the description. Any other exception leaves the description
            // empty.
            try {
                throw;
            } catch (const std::exception& e) {
                // The description is allocated here and handed back to the caller through its
                // EXCEPINFO.
                exception->bstrDescription = SysAllocString(AnsiToWide(e.what()).c_str());
            } catch (...) {
            }
        }
        // The application shows the exception only after EXCEPINFO has been filled, and then the
        // call returns DISP_E_EXCEPTION.
        Application->HandleException(this);
        return DISP_E_EXCEPTION;
    }
    return S_OK;
}

HRESULT TFlashHostControl::AmbientProperty(DISPID id, VARIANT* result)
{
    // The result is initialized first, so an unknown ID still comes back as an empty VARIANT along
    // with DISP_E_MEMBERNOTFOUND.
    VariantInit(result);
    switch (id) {
    case DISPID_AMBIENT_BACKCOLOR:
        SetInt(result, Color());
        return S_OK;
    case DISPID_AMBIENT_DISPLAYNAME:
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(AnsiToWide(Name()).c_str());
        return S_OK;
    case DISPID_AMBIENT_FONT: {
        // When ParentFont is set and there is a parent, the parent's font is the ambient font;
        // otherwise the control's own font is.
        const TFont& font = Parent() && ParentFont() ? *Parent()->Font() : *Font();
        ComPtr<IFontDisp> oleFont = GetOleFont(font);
        result->vt = VT_DISPATCH;
        // Detach passes the reference to the caller inside the VARIANT; this control keeps none.
        result->pdispVal = oleFont.Detach();
        return S_OK;
    }
    case DISPID_AMBIENT_FORECOLOR:
        // The fore color always comes from the control's own font, even when the ambient font is
        // the parent's.
        SetInt(result, Font()->GetColor());
        return S_OK;
    case DISPID_AMBIENT_LOCALEID:
        SetInt(result, static_cast<long>(GetUserDefaultLCID()));
        return S_OK;
    case DISPID_AMBIENT_MESSAGEREFLECT:
    case DISPID_AMBIENT_AUTOCLIP:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
        SetBool(result, true);
        return S_OK;
    case DISPID_AMBIENT_USERMODE:
        // User mode and UI-dead are opposites, both driven by Designing: at design time the player
        // is told it is not in user mode and its UI is dead.
        SetBool(result, !Designing());
        return S_OK;
    case DISPID_AMBIENT_UIDEAD:
        SetBool(result, Designing());
        return S_OK;
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
        SetBool(result, false);
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// ---- IOleClientSite

HRESULT TFlashHostControl::SaveObject()
{
    // Reports success without saving anything.
    return S_OK;
}

HRESULT TFlashHostControl::GetMoniker(DWORD, DWORD, IMoniker** moniker)
{
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::GetContainer(IOleContainer** container)
{
    if (container) *container = nullptr;
    // No container is offered. The out pointer is nulled first, so the caller never reads a
    // leftover value.
    return E_NOINTERFACE;
}

HRESULT TFlashHostControl::ShowObject()
{
    return ControlEntry(this, [&] {
        // When the player asks to be shown, the host takes over its window.
        AdoptPlayerWindow();
        return S_OK;
    });
}

HRESULT TFlashHostControl::OnShowWindow(BOOL)
{
    return S_OK;
}

// ---- IOleWindow and IOleInPlaceSite

HRESULT TFlashHostControl::GetWindow(HWND* window)
{
    // The window is nulled before ControlEntry runs. Without a parent it stays null and the call
    // fails with E_FAIL.
    if (!window) return E_POINTER;
    *window = nullptr;
    return ControlEntry(this, [&] {
        *window = Parent() ? Parent()->Handle() : nullptr;
        return *window ? S_OK : E_FAIL;
    });
}

HRESULT TFlashHostControl::ContextSensitiveHelp(BOOL)
{
    return S_OK;
}

HRESULT TFlashHostControl::CanInPlaceActivate()
{
    return S_OK;
}

HRESULT TFlashHostControl::OnInPlaceActivate()
{
    return ControlEntry(this, [&] {
        // Caches the player's in-place interfaces when it activates. The results of As are not
        // checked; DeactivateAndUndo and OnPosRectChange test inPlaceObject_ before using it.
        if (player_) {
            player_.As(&inPlaceObject_);
            player_.As(&inPlaceActiveObject_);
        }
        return S_OK;
    });
}

HRESULT TFlashHostControl::OnUIActivate()
{
    return ControlEntry(this, [&] {
        // UI activation registers this control as its form's active OLE control.
        MarkUIActive(true);
        return S_OK;
    });
}

HWND TFlashHostControl::FrameWindow()
{
    // Climbs to the topmost parent. A control with no parent has no frame window and gets null.
    TWinControl* top = this;
    while (top->Parent()) top = top->Parent();
    return top == this ? nullptr : top->Handle();
}

HRESULT TFlashHostControl::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                            LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info)
{
    // All five out parameters are required. Frame and document are nulled before any work, so they
    // are defined even on failure.
    if (!frame || !document || !position || !clip || !info) return E_POINTER;
    *frame = nullptr;
    *document = nullptr;
    return ControlEntry(this, [&] {
        *position = PlayerPlace();
        *clip = WholeClip;
        info->fMDIApp = FALSE;
        // The frame window is the topmost parent's handle, and no accelerator table is offered to
        // the player.
        info->hwndFrame = FrameWindow();
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        *frame = frame_.get();
        (*frame)->AddRef();
        return S_OK;
    });
}

HRESULT TFlashHostControl::Scroll(SIZE)
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::OnUIDeactivate(BOOL)
{
    return ControlEntry(this, [&] {
        // Clears the merged menu from the frame before the control gives up its place as the
        // form's active OLE control.
        frame_->SetMenu(nullptr, nullptr, nullptr);
        MarkUIActive(false);
        return S_OK;
    });
}

HRESULT TFlashHostControl::OnInPlaceDeactivate()
{
    // Released on in-place deactivation, so later DeactivateAndUndo and OnPosRectChange calls find
    // null and do nothing.
    inPlaceActiveObject_.Reset();
    inPlaceObject_.Reset();
    return S_OK;
}

HRESULT TFlashHostControl::DiscardUndoState()
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::DeactivateAndUndo()
{
    if (inPlaceObject_) inPlaceObject_->UIDeactivate();
    return S_OK;
}

HRESULT TFlashHostControl::OnPosRectChange(LPCRECT position)
{
    // Hands the player's requested rectangle straight back with the fixed clip, so any size it
    // asks for is granted.
    if (inPlaceObject_ && position) inPlaceObject_->SetObjectRects(position, &WholeClip);
    return S_OK;
}

// ---- IOleControlSite

HRESULT TFlashHostControl::OnControlInfoChanged()
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::LockInPlaceActive(BOOL)
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::GetExtendedControl(IDispatch** control)
{
    if (control) *control = nullptr;
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags)
{
    if (!himetric || !container) return E_POINTER;
    return ControlEntry(this, [&] {
        // Converts using the screen's PixelsPerInch and 2540 HIMETRIC units per inch. At 96 pixels
        // per inch, 2540 HIMETRIC becomes 96 pixels, and 48 pixels becomes 1270 HIMETRIC.
        int pixelsPerInch = Screen->PixelsPerInch();
        if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
            // MulDiv rounds to nearest, so 100 HIMETRIC at 96 pixels per inch (3.78) becomes 4
            // pixels.
            container->x = static_cast<float>(MulDiv(himetric->x, pixelsPerInch, 2540));
            container->y = static_cast<float>(MulDiv(himetric->y, pixelsPerInch, 2540));
        } else {
            // Halves round to even, as the default rounding mode does.
            himetric->x = std::lrint(static_cast<double>(container->x) * 2540 / pixelsPerInch);
            himetric->y = std::lrint(static_cast<double>(container->y) * 2540 / pixelsPerInch);
        }
        return S_OK;
    });
}

HRESULT TFlashHostControl::TranslateAccelerator(MSG*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::OnFocus(BOOL)
{
    return E_NOTIMPL;
}

HRESULT TFlashHostControl::ShowPropertyFrame()
{
    return E_NOTIMPL;
}

// ---- IPropertyNotifySink and ISimpleFrameSite

HRESULT TFlashHostControl::OnChanged(DISPID)
{
    // Property notifications are accepted without action. The message filters return S_OK and
    // leave their out values untouched.
    return S_OK;
}

HRESULT TFlashHostControl::OnRequestEdit(DISPID)
{
    return S_OK;
}

HRESULT TFlashHostControl::PreMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD*)
{
    return S_OK;
}

HRESULT TFlashHostControl::PostMessageFilter(HWND, UINT, WPARAM, LPARAM, LRESULT*, DWORD)
{
    return S_OK;
}

// ---- UI activation and menus

void TFlashHostControl::MarkUIActive(bool active)
{
    // Without a parent form there is nothing to track, so the call does nothing.
    TForm* form = GetParentForm(this);
    if (!form) return;
    TWinControl* current = form->ActiveOleControl();
    if (active) {
        // Sends CM_UIDEACTIVATE to another control before taking its place, so each form records
        // one UI-active OLE control.
        if (current && current != this) current->Perform(CM_UIDEACTIVATE);
        form->SetActiveOleControl(this);
    } else if (current == this) {
        form->SetActiveOleControl(nullptr);
    }
}

TMainMenu* TFlashHostControl::FindFrameMenu()
{
    TForm* form = GetParentForm(this);
    if (!form) return nullptr;
    // An MDI child's menus are merged into the main form's menu; any other form uses its own menu,
    // or none.
    if (form->FormStyle() != fsMDIChild) return form->Menu();
    TForm* mainForm = Application->MainForm();
    return mainForm ? mainForm->Menu() : nullptr;
}

HRESULT TFlashHostControl::TInPlaceFrame::QueryInterface(REFIID iid, void** object)
{
    // Any interface requested from the frame is resolved by the control.
    return control_.QueryInterface(iid, object);
}

HRESULT TFlashHostControl::TInPlaceFrame::GetWindow(HWND* window)
{
    if (!window) return E_POINTER;
    *window = nullptr;
    return ControlEntry(&control_, [&] {
        *window = control_.FrameWindow();
        return S_OK;
    });
}

HRESULT TFlashHostControl::TInPlaceFrame::InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths)
{
    return ControlEntry(&control_, [&] {
        // Without a frame menu or widths, nothing is inserted and the call still succeeds.
        if (TMainMenu* menu = control_.FindFrameMenu(); menu && widths)
            menu->PopulateOle2Menu(shared, {0, 2, 4}, *widths);
        return S_OK;
    });
}

HRESULT TFlashHostControl::TInPlaceFrame::SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObject)
{
    return ControlEntry(&control_, [&] {
        TMainMenu* menu = control_.FindFrameMenu();
        // With no menu, there is nothing to merge, and OleSetMenuDescriptor is skipped.
        if (!menu) return S_OK;
        menu->SetOle2MenuHandle(shared);
        // OnUIDeactivate calls this with all nulls. The descriptor call's HRESULT is returned as
        // it is.
        return OleSetMenuDescriptor(descriptor, menu->WindowHandle(), activeObject, nullptr, nullptr);
    });
}

HRESULT TFlashHostControl::TInPlaceFrame::RemoveMenus(HMENU shared)
{
    // A removal that fails would leave the count where it is: it ends the loop.
    while (GetMenuItemCount(shared) > 0 && RemoveMenu(shared, 0, MF_BYPOSITION)) {
    }
    return S_OK;
}

// ---- Movies served from memory

// The host's own loads of a movie from memory: their failure goes back to
// the load, which raises it to its caller, on whatever thread it runs.

HRESULT TFlashHostControl::THostBase::SetMovie(const std::wstring& url)
{
    // WriteMovie stores the value in the cache and returns the player's HRESULT, which goes back
    // to the load through ComEntry.
    return ComEntry([&] { return control_.WriteMovie(url); });
}

HRESULT TFlashHostControl::THostBase::LoadMovie(int layer, const std::wstring& url)
{
    return ComEntry([&] { return control_.WriteLayerMovie(layer, url); });
}

HRESULT TFlashHostControl::THostBase::GetBase(std::wstring& base)
{
    return ControlEntry(&control_, [&] {
        base = control_.GetBase();
        return S_OK;
    });
}

HRESULT TFlashHostControl::THostBase::CallOnLoadExternalResource(const std::string& url, TStream* stream)
{
    // With no handler assigned, returns S_FALSE without entering ControlEntry, so the caller can
    // tell no handler ran.
    if (!control_.OnLoadExternalResource) return S_FALSE;
    return ControlEntry(&control_, [&] {
        control_.OnLoadExternalResource(&control_, url, stream);
        return S_OK;
    });
}

HRESULT TFlashHostControl::THostBase::CallOnLoadExternalResourceEx(const std::string& url, TStream* stream,
                                                                  bool& handled)
{
    if (!control_.OnLoadExternalResourceEx) return S_FALSE;
    return ControlEntry(&control_, [&] {
        // The handler reports through handled, which is written straight into the caller's
        // variable.
        control_.OnLoadExternalResourceEx(&control_, url, stream, handled);
        return S_OK;
    });
}
