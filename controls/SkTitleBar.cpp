/*
 * A title bar panel at the top of a form that draws section bitmaps, caption buttons, the
 * application icon and the caption. Clicks on it minimise, maximise, restore or close the parent
 * form. ApplyStyle rebuilds the sections, offsets and the form's size limits from either a file
 * theme or the built-in table, and UpdateButtonPictures cuts each button's three state pictures
 * from an 18-frame sheet. Paint first redraws the sections into frameCopy_, which on a themed form
 * is larger than the bar, then composes the bar, buttons and caption off screen. The mouse
 * handlers keep hot_ and pressed_, which DrawButtonsAndCaption reads to pick each button's
 * picture, and they hit-test against the Place rectangles it records.
 */
#include "SkTitleBar.h"

#include <algorithm>

#include "FlagScope.h"
#include "Icon.h"
#include "SkPublic.h"

namespace {

// The first of the three frames of each button type in the sheet of 18.
int FirstFrame(TskTitleBarBtnType type, bool maximized)
{
    // Frames come in threes: normal, mouse-on, mouse-down. Max therefore uses frames 7 to 9 when
    // restored and 10 to 12 when maximised. A result of 0 marks a type with no frames in the
    // sheet, and its pictures are left as they are.
    switch (type) {
    case skControlBox: return 1;
    case skHelp: return 4;
    case skMax: return maximized ? 10 : 7;
    case skMin: return 13;
    case skClose: return 16;
    default: return 0;
    }
}

bool IsMaximized(TForm* form)
{
    // A form without a window handle counts as not maximised, so no handle is created just to ask.
    return form && form->HandleAllocated() && IsZoomed(form->Handle());
}

}

// ---- Sections and buttons

TskTitleBarSection::TskTitleBarSection(TCollection* collection) : TCollectionItem(collection)
{
}

void TskTitleBarSection::SetAlign(TskTitleBarAlign align)
{
    // A second skClient section is refused with a message box, and the old alignment stays. The
    // scan is skipped when this section is already skClient, since the scan would find the section
    // itself.
    if (align == skClient && align_ != skClient && Collection())
        for (int i = 0; i < Collection()->Count(); ++i)
            if (static_cast<TskTitleBarSection*>(Collection()->Items(i))->align_ == skClient) {
                Application->MessageBox("Sorry, only one section's Align property can be \"skClient\"", "Error",
                                        MB_OK | MB_ICONERROR);
                return;
            }
    align_ = align;
}

TskTitleBarButton::TskTitleBarButton(TCollection* collection) : TCollectionItem(collection)
{
}

void TskTitleBarButton::SetButtonType(TskTitleBarBtnType type)
{
    // As with sections, only one control box is allowed. A button that is already the control box
    // skips the scan, which would otherwise find itself.
    if (type == skControlBox && type_ != skControlBox && Collection())
        for (int i = 0; i < Collection()->Count(); ++i)
            if (static_cast<TskTitleBarButton*>(Collection()->Items(i))->type_ == skControlBox) {
                Application->MessageBox("Sorry, only one button's ButtonType property can be \"skControlBox\"",
                                        "Error", MB_OK | MB_ICONERROR);
                return;
            }
    type_ = type;
}

// ---- System menu

TskTitleBarPopupMenu::TskTitleBarPopupMenu(TskTitleBar* bar) : TskPopupMenu(nullptr), bar_(bar)
{
    SetAutoHotkeys(maAutomatic);
    const struct {
        const char* caption;
        void (TskTitleBar::*action)();
    } items[] = {{"Mi&nimize", &TskTitleBar::Minimize},
                 {"Ma&ximize/Restore", &TskTitleBar::MaximizeOrRestore},
                 {"-", nullptr},
                 {"&Close", &TskTitleBar::CloseForm}};
    // Popup enables the items by indexes 0, 1 and 3, so this order, with the separator at 2, must
    // stay. Each click calls the bar's member through the bar pointer captured by value.
    for (const auto& entry : items) {
        auto* item = new TMenuItem(this);
        item->SetCaption(entry.caption);
        if (entry.action) item->OnClick = [bar, action = entry.action](TObject*) { (bar->*action)(); };
        Items()->Add(item);
    }
}

// Each item is enabled only while a visible button of its type exists. When the bidi mode is not
// left-to-right, x is first moved 176 pixels right.
void TskTitleBarPopupMenu::Popup(int x, int y)
{
    if (bar_->BiDiMode() != bdLeftToRight) x += 176;
    auto visible = [&](TskTitleBarBtnType type) {
        for (int i = 0; i < bar_->Buttons().Count(); ++i)
            if (bar_->Button(i).ButtonType() == type && bar_->Button(i).Visible) return true;
        return false;
    };
    Items()->Items(0)->SetEnabled(visible(skMin));
    Items()->Items(1)->SetEnabled(visible(skMax));
    Items()->Items(3)->SetEnabled(visible(skClose));
    TskPopupMenu::Popup(x, y);
}

// ---- Title bar

TskTitleBar::TskTitleBar(TComponent* owner)
    : TCustomPanel(owner), sections_(this, &NewCollectionItem<TskTitleBarSection>),
      buttons_(this, &NewCollectionItem<TskTitleBarButton>), systemMenu_(std::make_unique<TskTitleBarPopupMenu>(this))
{
    SetAlign(alTop);
    SetBevelOuter(bvNone);
    SetControlStyle(ControlStyle() & ~csAcceptsControls);
    Font()->SetColor(clWhite);
    Font()->SetName("Tahoma");
    Font()->SetStyle(fsBold);
    // Buttons are drawn from right to left in this order, so Close ends up rightmost, then Max,
    // then Min. The control box is drawn at the left.
    for (TskTitleBarBtnType type : {skControlBox, skClose, skMax, skMin})
        static_cast<TskTitleBarButton*>(buttons_.Add())->SetButtonType(type);
    // The style must be known before ApplyStyle, which picks sections and offsets by it.
    style_ = FormStyleOfOwner(owner);
    ApplyStyle();
}

TskTitleBar::~TskTitleBar() = default;

TForm* TskTitleBar::ParentForm()
{
    // Null until the bar has a parent, so the style and click code must cope with no form.
    return Parent() ? GetParentForm(this) : nullptr;
}

bool TskTitleBar::OnThemedForm()
{
    // True only when the direct parent is the themed frame. The sections, tops and height then
    // shift by 3 pixels.
    return Parent() && dynamic_cast<IskFormFrame*>(Parent());
}

void TskTitleBar::SetUIStyle(TskUIStyle style)
{
    style_ = style;
    // With Custom set, sections and buttons stay as the user made them, and only a repaint
    // happens.
    if (!Custom) ApplyStyle();
    Invalidate();
}

void TskTitleBar::SetFileTheme(TskFileTheme* theme)
{
    // Free notifications are moved to the new theme, so Notification can clear the pointer when
    // that theme is destroyed. ApplyStyle skips the font colour while settingTheme_ is set, and
    // the TFlagScope spans this reapply.
    if (fileTheme_) fileTheme_->RemoveFreeNotification(this);
    fileTheme_ = theme;
    if (fileTheme_) fileTheme_->FreeNotification(this);
    TFlagScope setting(settingTheme_);
    SetUIStyle(style_);
}

void TskTitleBar::Notification(TComponent* component, TOperation operation)
{
    TCustomPanel::Notification(component, operation);
    if (operation == opRemove && component == fileTheme_) {
        fileTheme_ = nullptr;
        // When the file theme goes away the bar falls back to Ocean, not to the style it had
        // before.
        SetUIStyle(Ocean);
    }
}

void TskTitleBar::AddSection(TBitmap* picture, TskTitleBarAlign align, bool autoSize, bool caption)
{
    auto* section = static_cast<TskTitleBarSection*>(sections_.Add());
    if (picture) section->Picture().Assign(picture);
    section->SetAlign(align);
    section->AutoSize = autoSize;
    // Only a client section stretches. The caption flag marks the section that DrawSections widens
    // to fit the fitted caption.
    section->Stretch = align == skClient;
    section->CapSec = caption;
}

void TskTitleBar::ApplyStyle()
{
    // Each call rebuilds every section from scratch.
    sections_.Clear();
    const int lift = OnThemedForm() ? 3 : 0;
    TskUIStyle effective;
    // fromFile picks the branch below. effective is the style handed to the built-in lookups and
    // to every button.
    const bool fromFile = UsingFileTheme(fileTheme_, style_, effective);
    TForm* form = ParentForm();
    // Starts from the form's current limits, so only the fields set below change.
    TSizeConstraints limits = form ? form->Constraints() : TSizeConstraints{};
    if (fromFile) {
        const bool five = fileTheme_->GetBool(skFile::TitleFiveSections);
        auto file = [&](int n) { return fileTheme_->GetBitmap(skFile::TitleBar1 + n); };
        // A five-section theme has a caption section second and a client section fourth.
        // Three-section and built-in layouts have no caption section, so Paint then passes the
        // full caption.
        if (five) {
            AddSection(file(0), skLeft, true, false);
            AddSection(file(1), skLeft, false, true);
            AddSection(file(2), skLeft, true, false);
            AddSection(file(3), skClient, false, false);
            AddSection(file(4), skRight, true, false);
        } else {
            AddSection(file(0), skLeft, true, false);
            AddSection(file(1), skClient, false, false);
            AddSection(file(2), skRight, true, false);
        }
        // Negative file offsets clamp to 0, whereas built-in offsets, such as item 8, may be
        // negative.
        LeftBtnXOffset = std::max(0, fileTheme_->GetInt(skFile::IconX));
        RightBtnXOffset = std::max(0, fileTheme_->GetInt(skFile::ButtonX));
        transparentColor_ = fileTheme_->ColorOr(skFile::TransparentColor, clFuchsia);
        buttonTop_ = fileTheme_->GetInt(skFile::ButtonY) - lift;
        iconTop_ = fileTheme_->GetInt(skFile::IconY) - lift;
        captionTop_ = fileTheme_->GetInt(skFile::CaptionTop);
        auto width = [&](int n) { return file(n) ? file(n)->Width() : 0; };
        TBitmap* sheet = fileTheme_->GetBitmap(skFile::TitleButtons);
        // For example, a sheet 360 wide gives 20 per frame. With the four default buttons and
        // ButtonX 6, the buttons need 86. A three-section theme with left 40 and right 60 then
        // gets MinWidth 40 + max(60, 86) = 126.
        const int buttonsWidth = (sheet ? sheet->Width() / 18 : 0) * buttons_.Count() + RightBtnXOffset;
        limits.MinWidth = five ? width(0) + width(2) + std::max(width(4), buttonsWidth) + 16
                               : width(0) + std::max(width(2), buttonsWidth);
    } else {
        TBitmap left, right, middle;
        LoadThemeBitmap(effective, skItem::TitleLeft, &left);
        LoadThemeBitmap(effective, skItem::TitleRight, &right);
        LoadThemeBitmap(effective, skItem::TitleClient, &middle);
        // The added order is left, right, client. DrawSections places the client section last
        // anyway, once every left and right width is known.
        AddSection(&left, skLeft, true, false);
        AddSection(&right, skRight, true, false);
        AddSection(&middle, skClient, false, false);
        LeftBtnXOffset = GetThemeInt(effective, skItem::LeftButtonOffset);
        RightBtnXOffset = GetThemeInt(effective, skItem::RightButtonOffset);
        transparentColor_ = clFuchsia;
        buttonTop_ = iconTop_ = GetThemeInt(effective, skItem::TitleButtonTop) - lift;
        captionTop_ = buttonTop_;
        limits.MinWidth = GetThemeInt(effective, skItem::FormMinWidth);
        limits.MinHeight = 50;
        RoundCorner = GetThemeInt(effective, skItem::RoundCorner);
        RoundCornerBottom = 0;
    }
    // A form that is being destroyed is not given new constraints.
    if (form && !(form->ComponentState() & csDestroying)) form->SetConstraints(limits);
    for (int i = 0; i < buttons_.Count(); ++i) Button(i).UIStyle = effective;
    systemMenu_->SetFileTheme(fileTheme_);
    systemMenu_->SetUIStyle(style_);
    // MacOS titles are black whatever the theme, and file themes may name their own caption
    // colour.
    if (!settingTheme_)
        Font()->SetColor(style_ == MacOS ? clBlack
                         : fromFile      ? fileTheme_->ColorOr(skFile::TitleFont, clWhite)
                                         : clWhite);
    // Both steps depend on the sections just rebuilt: SetAutoSize reads the first section's
    // height.
    UpdateButtonPictures();
    SetAutoSize(true);
}

void TskTitleBar::UpdateButtonPictures()
{
    TskUIStyle effective;
    const bool fromFile = UsingFileTheme(fileTheme_, style_, effective);
    const bool maximized = IsMaximized(ParentForm());
    for (int i = 0; i < buttons_.Count(); ++i) {
        TskTitleBarButton& button = Button(i);
        const int first = FirstFrame(button.ButtonType(), maximized);
        // Types with no frames, such as skCustom, keep whatever pictures they have.
        if (!first) continue;
        TBitmap* pictures[] = {&button.PicNormal, &button.PicMouseOn, &button.PicMouseDown};
        // k runs 0 to 2, putting frames first, first+1 and first+2 into normal, mouse-on and
        // mouse-down. For example, Close gets frames 16 to 18.
        for (int k = 0; k < 3; ++k) {
            if (fromFile)
                fileTheme_->GetBitmapInto(skFile::TitleButtons, *pictures[k], first + k, 18);
            else
                GetThemeBitmap(effective, skItem::TitleButtons, pictures[k], first + k, 18);
        }
        button.Transparent = fromFile ? fileTheme_->GetBool(skFile::TitleButtonsTransparent)
                                      : GetThemeBool(effective, skItem::TitleButtonsTransparent);
        // This Top is the theme value without the lift that buttonTop_ gets. Drawing uses
        // buttonTop_.
        button.Top = fromFile ? fileTheme_->GetInt(skFile::ButtonY) : GetThemeInt(effective, skItem::TitleButtonTop);
    }
}

void TskTitleBar::SetAutoSize(bool autoSize)
{
    // With no sections, auto size stays off.
    autoSize_ = autoSize && sections_.Count() > 0;
    if (!autoSize_) return;
    // On a themed form the copy reaches 3 pixels above the bar, so 3 is taken off. A first bitmap
    // 3 or fewer pixels high then leaves the height alone.
    const int height = Section(0).Picture().Height() - (OnThemedForm() ? 3 : 0);
    if (height > 0) SetHeight(height);
}

void TskTitleBar::SetFormActive(bool active)
{
    if (active == formActive_) return;
    formActive_ = active;
    Invalidate();
}

int TskTitleBar::FrameLeftBorder()
{
    TForm* form = ParentForm();
    return form ? static_cast<int>(form->Perform(SkLeftBorderMessage, 0, 0)) : 0;
}

int TskTitleBar::ButtonsWidth()
{
    int width = 0;
    // Counts every visible button, the control box too, each followed by ButtonInterval. The
    // caption's room is judged from this.
    for (int i = 0; i < buttons_.Count(); ++i)
        if (Button(i).Visible) width += Button(i).PicNormal.Width() + ButtonInterval;
    return width;
}

// Lays sections out in one pass. Left sections go from x 0 rightward and right sections from the
// right edge leftward. The caption section is as wide as the fitted caption, and the last client
// section found fills the gap left between. Returns the fitted caption, or empty text with fitted
// false when there is no caption section.
std::string TskTitleBar::DrawSections(TCanvas& canvas, int width, int height, bool& fitted)
{
    // Drawn opaque: the transparent colour stays in the copy, where the
    // form's region looks for it.
    auto draw = [&](TskTitleBarSection& section, int x, int w, bool stretch) {
        TBitmap& picture = section.Picture();
        if (picture.Empty() || w <= 0) return;
        picture.SetTransparent(false);
        if (stretch)
            canvas.StretchDraw(Rect(x, 0, x + w, height), picture);
        else
            canvas.Draw(x, 0, picture);
    };
    std::string caption;
    fitted = false;
    int left = 0, right = width, lastLeftWidth = 0;
    TskTitleBarSection* client = nullptr;
    for (int i = 0; i < sections_.Count(); ++i) {
        TskTitleBarSection& section = Section(i);
        if (section.CapSec) {
            canvas.Font().Assign(Font());
            const int next = i + 1 < sections_.Count() ? Section(i + 1).DrawWidth() : 0;
            // The caption may use the bar's width less the icon offset, all buttons, the following
            // section and 21 pixels.
            caption = FitTextWithEllipsis(canvas, Caption(), Width() - LeftBtnXOffset - ButtonsWidth() - next - 21);
            fitted = true;
            // The text's width plus the offset and 17, less the previous left section, which
            // already covers part of it. For example, text 100, offset 4 and a 30-wide previous
            // section give 100 + 4 + 17 - 30 = 91.
            const int w = canvas.TextWidth(caption) + LeftBtnXOffset + 17 - lastLeftWidth;
            draw(section, left, w, true);
            // A negative width draws nothing and does not move left back.
            left += std::max(0, w);
        } else if (section.Align() == skLeft) {
            draw(section, left, section.DrawWidth(), section.Stretch);
            lastLeftWidth = section.DrawWidth();
            left += section.DrawWidth();
        } else if (section.Align() == skRight) {
            right -= section.DrawWidth();
            draw(section, right, section.DrawWidth(), section.Stretch);
        } else {
            client = &section;
        }
    }
    // If the left sections passed right, the width is not positive and draw skips the client
    // section.
    if (client) draw(*client, left, right - left, true);
    return caption;
}

void TskTitleBar::UpdateFrameCopy()
{
    const int w = Width(), h = Height();
    const int border = FrameLeftBorder();
    // On a themed form the sections reach over the form's side borders and
    // above the bar: the form draws those parts from the copy.
    copyOffset_ = OnThemedForm() ? POINT{border ? border : 3, 3} : POINT{0, 0};
    // For example, a 400 by 30 bar on a themed form with a 4-pixel border gets offset (4, 3) and a
    // 408 by 33 copy.
    const int copyWidth = std::max<int>(0, w + 2 * copyOffset_.x), copyHeight = std::max<int>(0, h + copyOffset_.y);
    frameCopy_.SetPixelFormat(pf24bit);
    frameCopy_.SetSize(copyWidth, copyHeight);
    // Areas no section covers show the parent's colour, the same colour Paint fills behind the
    // copy.
    FillRectColor(frameCopy_.Canvas(), Rect(0, 0, copyWidth, copyHeight), Parent() ? Parent()->Color() : Color());
    fittedCaption_ = DrawSections(frameCopy_.Canvas(), copyWidth, copyHeight, captionFitted_);
}

void TskTitleBar::Paint()
{
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return;
    UpdateFrameCopy();
    // Everything is composed off screen and drawn to the control once.
    TBitmap bar;
    bar.SetPixelFormat(pf24bit);
    bar.SetSize(w, h);
    FillRectColor(bar.Canvas(), Rect(0, 0, w, h), Parent() ? Parent()->Color() : Color());
    // Drawn back by the offset, so the copy's bar-sized middle lands at 0,0. Its transparent
    // colour lets the parent colour filled just before show through.
    DrawFrameCopy(bar.Canvas(), -copyOffset_.x, -copyOffset_.y);
    // The fitted caption is used only when a caption section produced one. Otherwise
    // DrawButtonsAndCaption shortens the full caption itself.
    DrawButtonsAndCaption(bar.Canvas(), FrameLeftBorder(), captionFitted_ ? fittedCaption_ : Caption(), captionFitted_);
    Canvas()->Draw(0, 0, bar);
}

void TskTitleBar::DrawFrameCopy(TCanvas& canvas, int x, int y)
{
    frameCopy_.SetTransparentColor(transparentColor_);
    // Transparency is on only for this one draw. The copy is opaque the rest of the time, so the
    // transparent colour stays in its pixels.
    frameCopy_.SetTransparent(true);
    canvas.Draw(x, y, frameCopy_);
    frameCopy_.SetTransparent(false);
}

void TskTitleBar::DrawButtonsAndCaption(TCanvas& canvas, int border, std::string caption, bool fitted)
{
    // Buttons from right to left, from the right end of the sections.
    int x = Width() + border - RightBtnXOffset - 1;
    int leftmost = x;
    // For example, width 400, border 4, RightBtnXOffset -2 and a 20-wide Close give x 405, then
    // 385, clamped to min(385, 379) = 379. Each later button steps a further width +
    // ButtonInterval + 1 left.
    for (int i = 0; i < buttons_.Count(); ++i) {
        TskTitleBarButton& button = Button(i);
        // Cleared first, so a hidden or skipped button has an empty Place that ButtonAt ignores.
        button.Place = TRect{};
        if (!button.Visible || !button.HasPictures() || button.ButtonType() == skControlBox) continue;
        const int pw = button.PicNormal.Width();
        x -= button.ButtonType() == skClose ? pw : pw + ButtonInterval + 1;
        x = std::min(x, Width() - 1 - pw);
        // hot_ chooses between mouse-on and mouse-down; every other button shows its normal
        // picture.
        TBitmap& picture = hot_ == i ? (pressed_ ? button.PicMouseDown : button.PicMouseOn) : button.PicNormal;
        picture.SetTransparentColor(clFuchsia);
        picture.SetTransparent(button.Transparent);
        canvas.Draw(x, buttonTop_, picture);
        // The recorded place is what ButtonAt hit-tests against.
        button.Place = Bounds(x, buttonTop_, pw, picture.Height());
        leftmost = std::min(leftmost, x);
    }
    // The control box, then the caption after it.
    int start = 0;
    // The control box's left edge: the icon offset less the border and 4, never below 0.
    const int cx = std::max(0, LeftBtnXOffset - (border - 1) - 4);
    for (int i = 0; i < buttons_.Count(); ++i) {
        TskTitleBarButton& box = Button(i);
        if (box.ButtonType() != skControlBox || !box.Visible) continue;
        // start becomes the caption's left edge. It is 21 past cx beside the 16-pixel icon, or 5
        // past the box picture.
        if (DrawAppIcon) {
            HICON icon = Application ? Application->Icon().Handle() : nullptr;
            if (!icon) icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
            if (icon) DrawIconEx(canvas.Handle(), cx + 3, iconTop_, icon, 16, 16, 0, nullptr, DI_NORMAL);
            box.Place = Bounds(cx + 3, iconTop_, 16, 16);
            start = cx + 21;
        } else if (box.HasPictures()) {
            box.PicNormal.SetTransparentColor(clFuchsia);
            box.PicNormal.SetTransparent(true);
            canvas.Draw(cx, iconTop_ - 1, box.PicNormal);
            box.Place = Bounds(cx, iconTop_ - 1, box.PicNormal.Width(), box.PicNormal.Height());
            start = cx + box.PicNormal.Width() + 5;
        }
        // Only the first visible control box is drawn.
        break;
    }
    // Without a drawn icon or box picture, the caption starts at 6.
    if (start == 0) start = 6;

    canvas.Font().Assign(Font());
    if (!formActive_) canvas.Font().SetColor(InactiveCaptionColor);
    canvas.Brush().SetStyle(bsClear);
    // One character is cut at a time until the text plus "..." fits between start and the leftmost
    // button. A caption that cannot fit at all ends as just "...".
    if (!fitted && !caption.empty() && canvas.TextWidth(caption) > leftmost - start) {
        do caption.pop_back();
        while (!caption.empty() && canvas.TextWidth(caption + "...") > leftmost - start);
        caption += "...";
    }
    TskUIStyle effective;
    // File themes put the caption at captionTop_ less 3. Built-in styles put it at the buttons'
    // top, 3 lower for Silver.
    const int y = UsingFileTheme(fileTheme_, style_, effective) ? captionTop_ - 3
                                                                : buttonTop_ + (effective == Silver ? 3 : 0);
    // Right-to-left captions end 10 pixels before the leftmost button.
    canvas.TextOut(UseRightToLeftAlignment() ? leftmost - canvas.TextWidth(caption) - 10 : start, y, caption);
    shownCaption_ = caption;
}

int TskTitleBar::ButtonAt(int x, int y)
{
    for (int i = 0; i < buttons_.Count(); ++i) {
        const TRect& place = Button(i).Place;
        // Zero-width places never match. The first match in button order wins.
        if (RectWidth(place) > 0 && PointInRect({x, y}, place)) return i;
    }
    return -1;
}

void TskTitleBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomPanel::MouseDown(button, shift, x, y);
    if (button != mbLeft) return;
    pressed_ = true;
    hot_ = ButtonAt(x, y);
    Invalidate();
    TForm* form = ParentForm();
    // A press on a button, or on a maximised form, stays with the bar.
    if (hot_ >= 0 || !form || IsMaximized(form)) return;
    // The system drags the form as by its own caption.
    pressed_ = false;
    // Capture is dropped so the system can take the mouse for the drag. pressed_ was cleared so
    // MouseUp does not act on this press.
    SetMouseCapture(false);
    ReleaseCapture();
    POINT at = ClientToScreen({x, y});
    SendMessageA(form->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, PointToLParam(at));
}

void TskTitleBar::MouseMove(TShiftState shift, int x, int y)
{
    TCustomPanel::MouseMove(shift, x, y);
    // Outside the bar no button is hot.
    int hot = x >= 0 && y >= 0 && x <= Width() && y <= Height() ? ButtonAt(x, y) : -1;
    if (hot != hot_) {
        hot_ = hot;
        Invalidate();
    }
}

void TskTitleBar::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomPanel::MouseUp(button, shift, x, y);
    // Read before clearing: a release counts only when the press was on the bar and did not become
    // a drag.
    const bool wasPressed = pressed_;
    pressed_ = false;
    Invalidate();
    if (button != mbLeft || !wasPressed) return;
    const int index = ButtonAt(x, y);
    if (index < 0) return;
    TskTitleBarButton& target = Button(index);
    // A control box without its own menu opens the bar's system menu below the bar's left edge.
    if (target.ButtonType() == skControlBox && !target.ControlBoxMenu) {
        POINT at = ClientToScreen({0, Height()});
        systemMenu_->Popup(at.x, at.y);
        return;
    }
    PerformButton(target, index);
}

void TskTitleBar::DblClick()
{
    TCustomPanel::DblClick();
    POINT at;
    GetCursorPos(&at);
    at = ScreenToClient(at);
    // A double click on the control box closes the form, and one on any other button does nothing.
    // On the rest of the bar it maximises or restores only when a visible Max button exists.
    const int index = ButtonAt(at.x, at.y);
    if (index >= 0) {
        if (Button(index).ButtonType() == skControlBox) CloseForm();
        return;
    }
    for (int i = 0; i < buttons_.Count(); ++i)
        if (Button(i).ButtonType() == skMax && Button(i).Visible) {
            MaximizeOrRestore();
            return;
        }
}

void TskTitleBar::PerformButton(TskTitleBarButton& button, int index)
{
    // At design time only Close acts.
    if (ComponentState() & csDesigning && button.ButtonType() != skClose) return;
    switch (button.ButtonType()) {
    case skMax: MaximizeOrRestore(); break;
    case skMin: Minimize(); break;
    case skClose: CloseForm(); break;
    case skControlBox:
        if (button.ControlBoxMenu) {
            // On right-to-left bars the menu opens 176 pixels right, and x is kept from going
            // negative.
            POINT at = ClientToScreen({UseRightToLeftAlignment() ? 176 : 0, Height()});
            button.ControlBoxMenu->Popup(std::max<int>(0, at.x), at.y);
        }
        break;
    case skHelp:
        if (OnHelpBtnClick) OnHelpBtnClick(this, index);
        break;
    case skCustom:
        if (OnCustomBtnsClick) OnCustomBtnsClick(this, index);
        break;
    }
}

void TskTitleBar::Minimize()
{
    bool allow = true;
    // OnMinClick may veto by clearing allow.
    if (OnMinClick) OnMinClick(this, allow);
    TForm* form = ParentForm();
    if (!allow || !form) return;
    // The main form is minimised through WM_SYSCOMMAND, and other forms through WindowState.
    if (form == Application->MainForm())
        SendMessageA(form->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else
        form->SetWindowState(wsMinimized);
}

void TskTitleBar::MaximizeOrRestore()
{
    bool allow = true;
    if (OnMaxClick) OnMaxClick(this, allow);
    TForm* form = ParentForm();
    if (!allow || !form) return;
    if (IsMaximized(form)) {
        form->SetWindowState(wsNormal);
    } else {
        form->SetWindowState(wsMaximized);
        // A form without the themed frame covers the work area with its
        // edges just past it, as the themed frame's own maximising does.
        if (!OnThemedForm()) {
            TRect area;
            GetWorkAreaRect(area);
            // For example, a work area from 0,0 to 1920,1040 gives bounds -2,-2 at 1924 by 1041.
            form->SetBounds(area.left - 2, area.top - 2, RectWidth(area) + 4, RectHeight(area) + 1);
        }
    }
    // Max's pictures switch between frames 7 and 10 with the new state.
    UpdateButtonPictures();
    Invalidate();
}

void TskTitleBar::CloseForm()
{
    if (TForm* form = ParentForm()) form->Close();
}

void TskTitleBar::WndProc(TMessage& message)
{
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // Erasing is claimed as done, since Paint covers the whole bar.
        message.Result = 1;
        return;
    case CM_MOUSELEAVE:
        // Leaving the bar clears the hot button.
        hot_ = -1;
        Invalidate();
        break;
    case CM_FONTCHANGED:
        Invalidate();
        break;
    case CM_DESIGNHITTEST:
        // At design time a left-button hit test is routed to MouseDown, so bar buttons respond in
        // the designer. Result 1 claims the message.
        if (message.WParam & MK_LBUTTON) {
            POINT at = MessagePoint(message.LParam);
            MouseDown(mbLeft, 0, at.x, at.y);
            message.Result = 1;
            return;
        }
        break;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
    case WM_NCMOUSEMOVE:
        if (TForm* form = ParentForm()) {
            // Non-client mouse messages are passed to the parent form, and the form's answer
            // becomes this message's result.
            message.Result = SendMessageA(form->Handle(), message.Msg, message.WParam, message.LParam);
            return;
        }
        break;
    }
    TCustomPanel::WndProc(message);
}
