// Anti-aliased labels and link labels.
#include "SmoothCtrls.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>

#include "UxUtils.h"

// ---- Look settings

TCustomParam::TCustomParam(TSmoothLabel* label, TNotifyEvent onChange)
    : TNotifyClass(std::move(onChange), label), label_(label), backGround_(std::make_unique<TPicture>())
{
    // A new or edited background picture re-renders the label.
    backGround_->OnChange = [this](TObject*) { Changed(); };
}

TSmoothQuality TSmoothFontEffect::Quality() const
{
    // Quality lives in the engine's mask, not in this object.
    return label_->Engine().Mask().Quality();
}

void TSmoothFontEffect::SetQuality(TSmoothQuality quality)
{
    // Setting the same quality returns early and skips a re-render.
    if (quality == Quality()) return;
    label_->Engine().Mask().SetQuality(quality);
    Changed();
}

TSmoothEffect* TSmoothFontEffect::FontEffect() const
{
    return &label_->Engine().Effect();
}

TColor TSmoothFontEffect::BackColor() const
{
    // The back colour is the label's own Color, so both accessors work on the same value.
    return label_->Color();
}

void TSmoothFontEffect::SetBackColor(TColor color)
{
    label_->SetColor(color);
}

THotLink::THotLink(TSmoothLabel* label, TNotifyEvent onChange)
    : TCustomParam(label, onChange), fontEffect_(std::make_unique<TSmoothEffect>(onChange, this))
{
}

// ---- TSmoothLabel

TSmoothLabel::TSmoothLabel(TComponent* owner)
    : TSmoothGraphicControl(owner), effect_(std::make_unique<TSmoothFontEffect>(this, [this](TObject*) { Changed(); }))
{
    SetControlStyle(ControlStyle() | csSetCaption | csReplicatable);
    // 24-bit, so the link label can mix it byte by byte with the hot picture.
    memoryBitmap_.SetPixelFormat(pf24bit);
    SetBounds(Left(), Top(), 46, 12);
}

TSmoothLabel::~TSmoothLabel()
{
    effect_->OnChange = nullptr;
}

void TSmoothLabel::SetBorder(int border)
{
    border_ = border;
    Changed();
}

TPoint TSmoothLabel::PlaceText(SIZE size)
{
    const int width = ClientWidth(), height = ClientHeight();
    int x = border_, y = border_;
    // Left and top sit at the border, while centring ignores it. Width 100, text 40, border 2 and
    // right-justified give x 58.
    if (effect_->Alignment() == taRightJustify) x = width - border_ - size.cx;
    if (effect_->Alignment() == taCenter) x = (width - size.cx) / 2;
    if (effect_->Layout() == tlCenter) y = (height - size.cy) / 2;
    if (effect_->Layout() == tlBottom) y = height - border_ - size.cy;
    return Point(x, y);
}

void TSmoothLabel::RenderCaption(TBitmap* target, const TFont& font, const TCustomParam& background,
                                 TColor backColor, bool fixedAtBorder)
{
    // Without a target the caption goes straight onto the control's canvas, and no background is
    // drawn.
    TCanvas& canvas = target ? target->Canvas() : *Canvas();
    canvas.SetFont(font);
    TSmoothFontEx& engine = Engine();
    engine.SetCanvas(&canvas);
    const std::string caption = Caption();
    // One measuring gives both: each costs a scaled font and a screen DC.
    const SIZE size = engine.TextExtent(caption);
    if (autoSize_) {
        // The sizing belongs to this rendering: it must not start another.
        BeginUpdate();
        const TAlign align = Align();
        int width = ClientWidth(), height = ClientHeight();
        // An aligned side keeps its size: left or right alignment keeps the width and follows only
        // the height, top or bottom keeps the height. Text of 40x12 with border 2 gives a 44x16
        // client on an unaligned label.
        if (align == alNone || align == alLeft || align == alRight) width = size.cx + 2 * border_;
        if (align == alNone || align == alTop || align == alBottom) height = size.cy + 2 * border_;
        if (width != ClientWidth() || height != ClientHeight()) SetClientSize(width, height);
        EndUpdate();
    }
    // With auto size and no alignment, the hot picture pins the text at the border instead of
    // placing it by alignment.
    const TPoint at = fixedAtBorder && autoSize_ && Align() == alNone ? Point(border_, border_) : PlaceText(size);
    if (target) {
        const TRect client = ClientRect();
        // The target is sized to the client area, whatever size it had before.
        target->SetSize(client.right, client.bottom);
        canvas.Brush().SetColor(backColor);
        canvas.Brush().SetStyle(bsSolid);
        if (background.Transparent()) {
            // A transparent background copies the parent's image under the label instead of
            // filling.
            PaintParentImage(*this, canvas);
        } else {
            canvas.FillRect(client);
            if (TGraphic* picture = background.BackGround()->Graphic(); picture && !picture->Empty())
                DrawPictureByMode(canvas, client.right, client.bottom, *picture,
                                  static_cast<TTextureMode>(background.BackGroundMode()), backColor);
        }
    }
    // A clear brush draws the text with no box behind it.
    canvas.Brush().SetStyle(bsClear);
    engine.TextOut(at.x, at.y, caption);
}

void TSmoothLabel::RedrawLabel()
{
    RenderCaption(&memoryBitmap_, *Font(), *effect_, Color(), false);
}

void TSmoothLabel::DrawDirect()
{
    RenderCaption(nullptr, *Font(), *effect_, Color(), false);
}

void TSmoothLabel::Reset()
{
    // Transparent labels are drawn at paint time, so only opaque ones rebuild the buffer.
    if (!effect_->Transparent()) RedrawLabel();
    Invalidate();
}

void TSmoothLabel::PaintControl()
{
    if (effect_->Transparent()) {
        DrawDirect();
        return;
    }
    // Opaque labels copy the buffer that RedrawLabel built.
    BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), memoryBitmap_.Canvas().Handle(), 0, 0, SRCCOPY);
}

// ---- TSmoothLinkLabel

TSmoothLinkLabel::TSmoothLinkLabel(TComponent* owner)
    : TSmoothLabel(owner),
      hotLink_(std::make_unique<THotLink>(this, [this](TObject*) { Changed(); })),
      fadeTimer_(std::make_unique<TTimer>(nullptr))
{
    hotBitmap_.SetPixelFormat(pf24bit);
    mixedBitmap_.SetPixelFormat(pf24bit);
    // The timer runs only while a fade is in progress, and it ticks every 55 ms.
    fadeTimer_->SetEnabled(false);
    fadeTimer_->SetInterval(55);
    fadeTimer_->SetOnTimer([this](TObject*) { FadeTick(); });
}

TSmoothLinkLabel::~TSmoothLinkLabel()
{
    // Handlers that hold this are cleared before the members go.
    fadeTimer_->SetOnTimer(nullptr);
    hotLink_->OnChange = nullptr;
    hotLink_->FontEffect()->OnChange = nullptr;
}

void TSmoothLinkLabel::AfterLoad()
{
    TSmoothLabel::AfterLoad();
    // Renders the buffer once loading ends.
    Reset();
}

void TSmoothLinkLabel::PaintControl()
{
    // The mixed picture is shown while the pointer is inside or a fade runs; otherwise the plain
    // buffer is shown.
    if (!pointerInside_ && direction_ == fdNone) return TSmoothLabel::PaintControl();
    BitBlt(Canvas()->Handle(), 0, 0, mixedBitmap_.Width(), mixedBitmap_.Height(), mixedBitmap_.Canvas().Handle(), 0, 0,
           SRCCOPY);
}

void TSmoothLinkLabel::WndProc(TMessage& message)
{
    // Disabled labels ignore enter and leave.
    if (message.Msg == CM_MOUSEENTER && Enabled()) {
        pointerInside_ = true;
        // Both the plain and the hot pictures are rebuilt before mixing, so the fade blends
        // current ones.
        RedrawLabel();
        RenderHot();
        if (hotLink_->Fade())
            SetDirection(fdIn);
        else
            SetLevel(255);
    } else if (message.Msg == CM_MOUSELEAVE && Enabled()) {
        if (hotLink_->Fade())
            SetDirection(fdOut);
        else
            SetLevel(0);
        pointerInside_ = false;
    }
    TSmoothLabel::WndProc(message);
}

void TSmoothLinkLabel::RenderHot()
{
    // BeginUpdate keeps the effect swaps below from re-rendering through Changed.
    BeginUpdate();
    TSmoothEffect normal;
    normal.Assign(&Engine().Effect());
    Engine().Effect().Assign(hotLink_->FontEffect());
    TFont font;
    font.Assign(Font());
    font.SetColor(hotLink_->Color());
    if (hotLink_->UnderLine()) font.SetStyle(font.GetStyle() | fsUnderline);
    // The normal effect is put back whether the rendering succeeds or throws.
    try {
        RenderCaption(&hotBitmap_, font, *hotLink_, hotLink_->BackColor(), true);
    } catch (...) {
        Engine().Effect().Assign(&normal);
        EndUpdate();
        throw;
    }
    Engine().Effect().Assign(&normal);
    EndUpdate();
}

void TSmoothLinkLabel::SetDirection(TFadeDirection direction)
{
    direction_ = direction;
    fadeTimer_->SetEnabled(direction != fdNone);
}

void TSmoothLinkLabel::FadeTick()
{
    // When the level was set outside the fade, the fade restarts from that level.
    if (std::abs(fadeValue_ - level_) > 1) fadeValue_ = level_;
    if (direction_ == fdNone) {
        fadeTimer_->SetEnabled(false);
        return;
    }
    // A fade of no length, or one so long that a tick's share rounds to
    // nothing, still moves: at once, or one level a tick.
    const uint32_t delay = hotLink_->FadeDelay();
    // An interval of 55 with a delay of 550 gives 25 a tick, about 11 ticks for a full fade.
    const uint32_t step = delay == 0 ? 256 : std::max<uint32_t>(fadeTimer_->Interval() * 255 / delay, 1);
    if (direction_ == fdIn) {
        fadeValue_ += step;
        // Passing either end clamps the value and stops the timer.
        if (fadeValue_ > 255) {
            fadeValue_ = 255;
            SetDirection(fdNone);
        }
    } else {
        fadeValue_ -= step;
        if (fadeValue_ < 0) {
            fadeValue_ = 0;
            SetDirection(fdNone);
        }
    }
    SetLevel(static_cast<int>(std::nearbyint(fadeValue_)));
}

void TSmoothLinkLabel::SetLevel(int level)
{
    // An unchanged level skips the mixing and the repaint.
    if (level == level_) return;
    level_ = level;
    // Pictures of different sizes are cropped to the smaller one.
    const int width = std::min(MemoryBitmap().Width(), hotBitmap_.Width());
    const int height = std::min(MemoryBitmap().Height(), hotBitmap_.Height());
    mixedBitmap_.SetSize(width, height);
    // Each byte moves level/256 of the way toward the hot picture: level 128, normal 0 and hot 200
    // give 100.
    for (int y = 0; y < height; ++y) {
        const auto* normal = static_cast<const uint8_t*>(MemoryBitmap().ScanLine(y));
        const auto* hot = static_cast<const uint8_t*>(hotBitmap_.ScanLine(y));
        auto* mixed = static_cast<uint8_t*>(mixedBitmap_.ScanLine(y));
        // Full level is the hot picture itself: the blend's shift by 8 falls
        // short of it.
        for (int i = 0; i < width * 3; ++i)
            mixed[i] = level == 255 ? hot[i] : static_cast<uint8_t>(normal[i] + ((level * (hot[i] - normal[i])) >> 8));
    }
    Repaint();
}

void TSmoothLinkLabel::SetEnabled(bool enabled)
{
    TSmoothLabel::SetEnabled(enabled);
    if (enabled) return;
    // Disabling stops any fade and shows the plain picture.
    SetDirection(fdNone);
    SetLevel(0);
}

void TSmoothLinkLabel::Click()
{
    // The shell opens the URL, owned by the parent form's window when the parent is a form; the
    // Click event fires either way.
    if (!hotLink_->URL.empty()) {
        TForm* form = dynamic_cast<TForm*>(Parent());
        ShellExecuteA(form ? form->Handle() : nullptr, nullptr, hotLink_->URL.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    TSmoothLabel::Click();
}
