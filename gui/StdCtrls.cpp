/*
 * Implements the label, the BUTTON-based controls, the edit and memo, and the combo box declared
 * in StdCtrls.h. CreateParams picks the system window class through UseSystemClass and adds style
 * bits. CreateWnd hands the values kept in fields to each new window. Most setters store the field
 * and send the matching message only when a window exists. WndProc catches the reflected
 * CN_COMMAND notifications, whose code NotifyCode takes from the high word, and turns them into
 * Clicked, Change or the combo box's events.
 */
#include "StdCtrls.h"

#include <windowsx.h>

#include "Canvas.h"

namespace {

// Subclasses the system window class ClassName: the control's window is of
// a class of its own whose default procedure is the system one's.
void UseSystemClass(TCreateParams& params, const char* className)
{
    // With a null instance, GetClassInfoA reads the system-registered class, so the system's
    // window procedure ends up in params.WindowClass.
    GetClassInfoA(nullptr, className, &params.WindowClass);
}

WORD NotifyCode(const TMessage& message)
{
    // For a WM_COMMAND, the high word of WParam holds the notification code and the low word holds
    // the control's ID.
    return HIWORD(message.WParam);
}

}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetControlStyle(ControlStyle() | csReplicatable);
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    // AdjustBounds does nothing while AutoSize is off, so turning it on resizes the label at once.
    AdjustBounds();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    alignment_ = alignment;
    Invalidate();
}

void TLabel::SetLayout(TTextLayout layout)
{
    layout_ = layout;
    Invalidate();
}

void TLabel::SetWordWrap(bool wordWrap)
{
    wordWrap_ = wordWrap;
    // Wrapping changes how the text is measured, so the bounds are worked out again.
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool transparent)
{
    transparent_ = transparent;
    Invalidate();
}

UINT TLabel::DrawFlags() const
{
    UINT flags = DT_EXPANDTABS | AlignmentDrawFlag(alignment_);
    if (wordWrap_) flags |= DT_WORDBREAK;
    return flags;
}

void TLabel::Paint()
{
    TCanvas* canvas = Canvas();
    RECT client = ClientRect();
    if (!transparent_) {
        canvas->Brush().SetColor(Color());
        canvas->FillRect(client);
    }
    canvas->Font().Assign(Font());
    // A disabled label draws its text in the system grey, whatever its font's colour.
    if (!Enabled()) canvas->Font().SetColor(clGrayText);
    std::string text = Caption();
    TRect area = client;
    if (layout_ != tlTop) {
        TRect measured = client;
        canvas->TextRect(measured, text, DrawFlags() | DT_CALCRECT);
        // Example: a client 17 high and text measured 13 high leave a spare of 4, so tlCenter
        // moves the top down 2 and tlBottom moves it down 4. Text taller than the client gives a
        // negative spare, and the text then starts above the client's top.
        const int spare = (client.bottom - client.top) - (measured.bottom - measured.top);
        area.top += layout_ == tlCenter ? spare / 2 : spare;
    }
    canvas->TextRect(area, text, DrawFlags());
}

void TLabel::AdjustBounds()
{
    if (!autoSize_) return;
    // The text is measured on the screen's DC with the label's font selected. The old font goes
    // back before the DC is released.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font()->Handle());
    std::string text = Caption();
    // A right of 0 lets DT_CALCRECT widen the rectangle to the text. With wrapping, the current
    // width stays fixed and only the height is computed.
    RECT measured{0, 0, wordWrap_ ? Width() : 0, 0};
    // An empty caption is measured as one space, so an empty auto-sized label keeps one line's
    // height.
    DrawTextA(dc, text.empty() ? " " : text.c_str(), -1, &measured, DrawFlags() | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Right-aligned labels grow to the left, so their text stays in place.
    int left = Left();
    // Example: Left 100, Width 65 and a measured width of 40 give a left of 125, so the right edge
    // stays at 165.
    if (!wordWrap_ && alignment_ == taRightJustify) left += Width() - measured.right;
    SetBounds(left, Top(), measured.right, measured.bottom);
}

void TLabel::WndProc(TMessage& message)
{
    TGraphicControl::WndProc(message);
    if (message.Msg == CM_TEXTCHANGED || message.Msg == CM_FONTCHANGED) {
        // The caption or font changed after the base handled the message, so the size and the
        // picture are redone.
        AdjustBounds();
        Invalidate();
    }
}

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner)
{
    // The system window tracks the mouse and reports its clicks itself.
    SetControlStyle(ControlStyle() & ~(csCaptureMouse | csClickEvents | csDoubleClicks));
    SetTabStop(true);
}

void TButtonControl::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    UseSystemClass(params, "BUTTON");
}

void TButtonControl::WndProc(TMessage& message)
{
    // Clicked is virtual: the check box and radio button change their state there before Click.
    // Returning keeps the notification from the base.
    if (message.Msg == CN_COMMAND && NotifyCode(message) == BN_CLICKED) {
        Clicked();
        return;
    }
    TWinControl::WndProc(message);
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 75, 25);
}

void TButton::SetDefault(bool value)
{
    default_ = value;
    // BM_SETSTYLE with redraw TRUE switches between default and plain push style in place, without
    // a new window.
    if (HandleAllocated()) SendMessageA(Handle(), BM_SETSTYLE, ButtonStyle(), TRUE);
}

void TButton::Click()
{
    // The form's ModalResult is set before the base Click runs the click handler.
    if (ModalResult != mrNone)
        if (TForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
    TButtonControl::Click();
}

void TButton::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    params.Style |= ButtonStyle();
}

void TButton::WndProc(TMessage& message)
{
    // Hidden or disabled buttons ignore Enter and Escape. Result 1 tells the sender the key was
    // used.
    if (message.Msg == CM_DIALOGKEY && Visible() && Enabled()) {
        const bool enter = message.WParam == VK_RETURN && default_;
        const bool escape = message.WParam == VK_ESCAPE && Cancel;
        if (enter || escape) {
            Click();
            message.Result = 1;
            return;
        }
    }
    TButtonControl::WndProc(message);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetState(TCheckBoxState state)
{
    // Setting the same state fires nothing. Click fires only on a real change.
    if (state_ == state) return;
    state_ = state;
    // TCheckBoxState's values 0, 1 and 2 line up with BST_UNCHECKED, BST_CHECKED and
    // BST_INDETERMINATE, so the state goes to the window as it is.
    if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, state_, 0);
    Click();
}

void TCheckBox::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    // BS_3STATE is not an automatic style, so the window never changes its own check. Clicked
    // drives every change.
    params.Style |= BS_3STATE;
}

void TCheckBox::CreateWnd()
{
    TButtonControl::CreateWnd();
    // A new window gets the state kept in state_.
    SendMessageA(Handle(), BM_SETCHECK, state_, 0);
}

void TCheckBox::Clicked()
{
    switch (state_) {
    // A click cycles unchecked, then grey (only with AllowGrayed), then checked, then unchecked.
    case cbUnchecked: SetState(AllowGrayed ? cbGrayed : cbChecked); break;
    case cbGrayed: SetState(cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    }
}

// ---- TRadioButton ----

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner)
{
    SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool checked)
{
    if (checked_ == checked) return;
    checked_ = checked;
    // Only the checked button of a group is a tab stop.
    SetTabStop(checked);
    if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // Unchecking fires no Click and touches no siblings.
    if (!checked) return;
    // Every other TRadioButton with the same parent is unchecked. Its SetChecked(false) stops at
    // the early return or the unchecked branch, so this goes no deeper.
    if (TWinControl* parent = Parent())
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i)); sibling && sibling != this)
                sibling->SetChecked(false);
    Click();
}

void TRadioButton::CreateParams(TCreateParams& params)
{
    TButtonControl::CreateParams(params);
    // BS_RADIOBUTTON is not automatic, so checking goes only through SetChecked.
    params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::CreateWnd()
{
    TButtonControl::CreateWnd();
    SendMessageA(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::Clicked()
{
    // Clicking a button that is already checked does nothing, because SetChecked returns early.
    SetChecked(true);
}

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetControlStyle(ControlStyle() & ~(csCaptureMouse | csClickEvents | csSetCaption));
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 121, 21);
}

void TCustomEdit::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    UseSystemClass(params, "EDIT");
    params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    // With Ctl3D the border is a sunken client edge; without it, a plain line.
    if (borderStyle_ == bsSingle) {
        if (Ctl3D())
            params.ExStyle |= WS_EX_CLIENTEDGE;
        else
            params.Style |= WS_BORDER;
    }
    if (readOnly_) params.Style |= ES_READONLY;
    if (!hideSelection_) params.Style |= ES_NOHIDESEL;
}

void TCustomEdit::CreateWnd()
{
    TWinControl::CreateWnd();
    SendMessageA(Handle(), EM_LIMITTEXT, maxLength_, 0);
    SendMessageA(Handle(), EM_SETMODIFY, modified_, 0);
    // Casting to BYTE keeps a character above 127 from being sign-extended into a huge WPARAM.
    if (passwordChar_) SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<BYTE>(passwordChar_), 0);
}

void TCustomEdit::SetBorderStyle(TBorderStyle style)
{
    if (style == borderStyle_) return;
    borderStyle_ = style;
    // The border is a creation style, so it takes a new window.
    RecreateWnd();
}

void TCustomEdit::SetMaxLength(int maxLength)
{
    maxLength_ = maxLength;
    if (HandleAllocated()) SendMessageA(Handle(), EM_LIMITTEXT, maxLength, 0);
}

void TCustomEdit::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, readOnly, 0);
}

bool TCustomEdit::Modified()
{
    // The user's typing sets the flag in the window, so it is read from there while one exists.
    return HandleAllocated() ? SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0 : modified_;
}

void TCustomEdit::SetModified(bool modified)
{
    modified_ = modified;
    if (HandleAllocated()) SendMessageA(Handle(), EM_SETMODIFY, modified, 0);
}

void TCustomEdit::SetHideSelection(bool hide)
{
    if (hideSelection_ == hide) return;
    hideSelection_ = hide;
    // ES_NOHIDESEL is honoured only at creation.
    if (HandleAllocated()) RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char passwordChar)
{
    passwordChar_ = passwordChar;
    if (!HandleAllocated()) return;
    SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<BYTE>(passwordChar), 0);
    // The repaint shows the text already there masked or unmasked.
    InvalidateRect(Handle(), nullptr, TRUE);
}

int TCustomEdit::SelStart()
{
    DWORD start = 0;
    // EM_GETSEL writes the selection's start through WParam.
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    return static_cast<int>(start);
}

void TCustomEdit::SetSelStart(int start)
{
    SendMessageA(Handle(), EM_SETSEL, start, start);
}

int TCustomEdit::SelLength()
{
    DWORD start = 0, end = 0;
    SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int length)
{
    const int start = SelStart();
    // Keeps the start and moves the end. Example: start 3 with length 4 selects positions 3 to 7.
    SendMessageA(Handle(), EM_SETSEL, start, start + length);
}

std::string TCustomEdit::SelText()
{
    const int start = SelStart();
    return Text().substr(static_cast<size_t>(start), static_cast<size_t>(SelLength()));
}

void TCustomEdit::SetSelText(const std::string& text)
{
    // TRUE makes the replacement undoable.
    SendMessageA(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

void TCustomEdit::SelectAll()
{
    // A start of 0 and an end of -1 select all the text.
    if (HandleAllocated()) SendMessageA(Handle(), EM_SETSEL, 0, -1);
}

void TCustomEdit::DoEnter()
{
    // When the left button is down, focus came from a click, and the click places the caret rather
    // than being undone by selecting all.
    if (AutoSelect && !(GetKeyState(VK_LBUTTON) & 0x8000)) SelectAll();
    TWinControl::DoEnter();
}

void TCustomEdit::Change()
{
    if (OnChange) OnChange(this);
}

void TCustomEdit::WndProc(TMessage& message)
{
    if (message.Msg == CN_COMMAND && NotifyCode(message) == EN_CHANGE) {
        Change();
        return;
    }
    // The border style depends on Ctl3D, so a new window is made. The message still goes on to the
    // base.
    if (message.Msg == CM_CTL3DCHANGED) RecreateWnd();
    TWinControl::WndProc(message);
}

// ---- TMemo ----

namespace {

// A memo's lines, read from and written to its text on every use.
class TMemoStrings : public TStrings {
public:
    explicit TMemoStrings(TMemo& memo) : memo_(memo) {}

    // Each read splits the memo's whole current text anew, so the lines never go stale.
    int GetCount() const override { return Lines()->GetCount(); }
    std::string Get(int index) const override { return Lines()->Get(index); }
    void Put(int index, const std::string& s) override { Change([&](TStringList& l) { l.Put(index, s); }); }
    void Insert(int index, const std::string& s) override { Change([&](TStringList& l) { l.Insert(index, s); }); }
    void Delete(int index) override { Change([&](TStringList& l) { l.Delete(index); }); }
    void Clear() override { memo_.SetText(""); }
    std::string GetText() const override { return memo_.Text(); }
    void SetText(const std::string& text) override { memo_.SetText(text); }

private:
    // The text split into lines, as a list of its own.
    std::unique_ptr<TStringList> Lines() const
    {
        auto lines = std::make_unique<TStringList>();
        lines->SetText(memo_.Text());
        return lines;
    }
    // Changes the lines and writes them back without the last line break.
    template <typename F>
    void Change(F change)
    {
        std::unique_ptr<TStringList> lines = Lines();
        change(*lines);
        std::string text = lines->GetText();
        // Text shorter than two characters, such as an empty list's, is written unchanged.
        if (text.size() >= 2) text.resize(text.size() - 2);
        memo_.SetText(text);
    }

    TMemo& memo_;
};

}

// The line list holds a reference to this memo, so it reads and writes this memo's text.
TMemo::TMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(*this))
{
    AutoSelect = false;
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

void TMemo::AppendLine(const std::string& line)
{
    // Taken apart as the text would be: a line of a lone "\r" is an empty
    // line, as when the whole text is written back.
    TStringList pieces;
    pieces.SetText(line);
    // An empty line yields no pieces, so one empty piece is added and AppendLine("") still adds a
    // line.
    if (pieces.GetCount() == 0) pieces.Add("");
    // The end is the window's text length while a window exists, otherwise the kept text's size.
    const int end = HandleAllocated() ? GetWindowTextLengthA(Handle()) : static_cast<int>(Text().size());
    std::string text;
    // Each piece gets a line break before it, except the first when the text is empty. Example: a
    // line holding the pieces x and y yields "\r\nx\r\ny" after existing text and "x\r\ny" in an
    // empty memo.
    for (int i = 0; i < pieces.GetCount(); ++i) text += (end > 0 || i > 0 ? "\r\n" : "") + pieces.Get(i);
    if (!HandleAllocated()) {
        SetText(Text() + text);
        return;
    }
    HWND memo = Handle();
    // Putting the caret at the end makes EM_REPLACESEL append; FALSE leaves this out of undo.
    SendMessageA(memo, EM_SETSEL, end, end);
    SendMessageA(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    // Scrolling down by the whole line count brings the last line into view.
    SendMessageA(memo, EM_LINESCROLL, 0, SendMessageA(memo, EM_GETLINECOUNT, 0, 0));
}

void TMemo::CreateParams(TCreateParams& params)
{
    TCustomEdit::CreateParams(params);
    params.Style |= ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL;
    // Without WS_HSCROLL and with ES_AUTOHSCROLL removed, the edit wraps its lines at the window's
    // width.
    if (!WordWrap) params.Style |= WS_HSCROLL;
    else params.Style &= ~ES_AUTOHSCROLL;
}

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* owner) : TWinControl(owner), items_(std::make_unique<TStringList>())
{
    SetControlStyle(ControlStyle() & ~(csCaptureMouse | csClickEvents | csSetCaption));
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(0, 0, 145, 21);
    // Any change to the items refills the window through ItemsChanged.
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TCustomComboBox::~TCustomComboBox()
{
    // The items outlive this body, so their change handler is cleared first, or destroying them
    // could call into a half-destroyed box.
    items_->OnChange = nullptr;
}

void TCustomComboBox::SetStyle(TComboBoxStyle style)
{
    if (style_ == style) return;
    style_ = style;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomComboBox::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    UseSystemClass(params, "COMBOBOX");
    params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | (style_ == csDropDownList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
    // A combo box's window height is its dropped-down height.
    params.Height += std::max(DropDownCount, 1) * 16;
}

void TCustomComboBox::CreateWnd()
{
    // The text is the window's; it is kept across a new window like the items.
    const std::string text = HandleAllocated() ? Text() : text_;
    TWinControl::CreateWnd();
    // Refills the new window's list and restores the selection.
    ItemsChanged();
    // A chosen item already shows through CB_SETCURSEL. Only a drop-down box with no choice gets
    // back its typed text.
    if (style_ == csDropDown && itemIndex_ < 0) SetWindowTextA(Handle(), text.c_str());
}

void TCustomComboBox::ItemsChanged()
{
    // A selection past the end of a shrunken list becomes no selection.
    if (itemIndex_ >= items_->GetCount()) itemIndex_ = -1;
    if (!HandleAllocated()) return;
    SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < items_->GetCount(); ++i)
        SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items_->Get(i).c_str()));
    SendMessageA(Handle(), CB_SETCURSEL, itemIndex_, 0);
}

int TCustomComboBox::ItemIndex()
{
    // Synced from the window, so the user's choice is seen.
    if (HandleAllocated()) itemIndex_ = static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
    return itemIndex_;
}

void TCustomComboBox::SetItemIndex(int index)
{
    // Out of range means no choice. Example: with 5 items, index 7 becomes -1.
    itemIndex_ = index >= 0 && index < items_->GetCount() ? index : -1;
    if (HandleAllocated()) SendMessageA(Handle(), CB_SETCURSEL, itemIndex_, 0);
    else text_ = itemIndex_ >= 0 ? items_->Get(itemIndex_) : std::string();
}

bool TCustomComboBox::DroppedDown()
{
    // Without a window, the list is never dropped down.
    return HandleAllocated() && SendMessageA(Handle(), CB_GETDROPPEDSTATE, 0, 0);
}

void TCustomComboBox::SetDroppedDown(bool dropped)
{
    SendMessageA(Handle(), CB_SHOWDROPDOWN, dropped, 0);
}

void TCustomComboBox::WndProc(TMessage& message)
{
    // The keys typed into the edit part go to the system's edit window: the
    // box hears of them only on their way there.
    if (message.Msg == CN_KEYDOWN && GetFocus() != Handle() && IsChild(Handle(), GetFocus())) {
        WORD key = static_cast<WORD>(message.WParam);
        KeyDown(key, KeyboardShiftState());
        if (!key) {
            message.Result = 1;
            return;
        }
    }
    if (message.Msg == CN_COMMAND) {
        switch (NotifyCode(message)) {
        case CBN_SELCHANGE:
            // The box's choice is read back so ItemIndex matches what the user picked.
            itemIndex_ = static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
            // The edit part shows the choice only after this notification.
            if (itemIndex_ >= 0) SetWindowTextA(Handle(), items_->Get(itemIndex_).c_str());
            // The order is OnChange, then OnSelect, then Click, and the notification does not
            // reach the base.
            if (OnChange) OnChange(this);
            if (OnSelect) OnSelect(this);
            Click();
            return;
        case CBN_EDITCHANGE:
            // Typing breaks the link to any chosen item.
            itemIndex_ = -1;
            if (OnChange) OnChange(this);
            return;
        case CBN_DROPDOWN:
            if (OnDropDown) OnDropDown(this);
            return;
        case CBN_CLOSEUP:
            if (OnCloseUp) OnCloseUp(this);
            return;
        }
    }
    TWinControl::WndProc(message);
}
