// The base of the controls that draw through the anti-aliased text engine.
#include "FlagScope.h"
#include "SmoothFont.h"

void TDrag::Assign(const TPersistent* source)
{
    // Copies the three drag settings through their setters; any other source goes to the base
    // class.
    const auto* other = dynamic_cast<const TDrag*>(source);
    if (!other) return TPackParam::Assign(source);
    SetDragCursor(other->DragCursor());
    SetDragMode(other->DragMode());
    SetDragKind(other->DragKind());
}

void TParentEffect::Assign(const TPersistent* source)
{
    // As with TDrag, the three parent flags are copied through their setters.
    const auto* other = dynamic_cast<const TParentEffect*>(source);
    if (!other) return TPackParam::Assign(source);
    SetParentColor(other->ParentColor());
    SetParentFont(other->ParentFont());
    SetParentShowHint(other->ParentShowHint());
}

TSmoothGraphicControl::TSmoothGraphicControl(TComponent* owner)
    : TGraphicControl(owner),
      drag_(std::make_unique<TDrag>(this)),
      parentEffect_(std::make_unique<TParentEffect>(this)),
      engine_(std::make_unique<TSmoothFontEx>(Canvas()))
{
    SetParentColor(true);
    // Any change to the engine's effect re-renders through Changed.
    engine_->Effect().OnChange = [this](TObject*) { Changed(); };
}

TSmoothGraphicControl::~TSmoothGraphicControl()
{
    // Detaches the handler so the lambda that holds this cannot run during teardown.
    engine_->Effect().OnChange = nullptr;
}

void TSmoothGraphicControl::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    Changed();
}

void TSmoothGraphicControl::EndUpdate()
{
    // Reaching zero does not re-render by itself, and extra calls stop at zero.
    if (updateCount_ > 0) --updateCount_;
}

void TSmoothGraphicControl::Changed()
{
    // Renders only after loading, with AutomaticUpdate on, outside Begin/EndUpdate, and outside
    // streaming or destruction.
    if (!loaded_ || !AutomaticUpdate || updateCount_ > 0) return;
    if (ComponentState() & (csLoading | csReading | csWriting | csDestroying)) return;
    Reset();
}

void TSmoothGraphicControl::Loaded()
{
    TGraphicControl::Loaded();
    loaded_ = true;
    AfterLoad();
}

void TSmoothGraphicControl::Paint()
{
    // The painting_ check stops a nested Paint while PaintControl runs.
    if (painting_ || updateCount_ > 0 || (ComponentState() & (csLoading | csReading | csWriting | csDestroying))) return;
    TFlagScope guard(painting_);
    // If Loaded has not run, the first paint runs AfterLoad once.
    if (!loaded_) {
        loaded_ = true;
        AfterLoad();
    }
    PaintControl();
}

void TSmoothGraphicControl::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
        Changed();
        break;
    case CM_MOUSEENTER:
        if (OnMouseEnter) OnMouseEnter(this);
        break;
    case CM_MOUSELEAVE:
        if (OnMouseLeave) OnMouseLeave(this);
        break;
    }
    TGraphicControl::WndProc(message);
}

void TSmoothGraphicControl::Resize()
{
    // Only a real size change re-renders; Resize calls that keep the size are ignored.
    if (Height() != lastHeight_ || Width() != lastWidth_) {
        lastHeight_ = Height();
        lastWidth_ = Width();
        Changed();
    }
    TGraphicControl::Resize();
}
