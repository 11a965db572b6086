#pragma once
// The themed title bar: sections of pictures with the caption, caption
// buttons drawn from a sheet of 18 frames, dragging the form by the bar,
// and its system menu.
#include <functional>
#include <memory>

#include "Collections.h"
#include "ExtCtrls.h"
#include "SkPopupMenu.h"

enum TskTitleBarAlign { skLeft, skRight, skClient };
enum TskTitleBarBtnType { skMax, skMin, skClose, skHelp, skControlBox, skCustom };

// The form's frame answers it with its left border width; other forms 0.
constexpr UINT SkLeftBorderMessage = 0x26C3;

class TskTitleBar;

class TskTitleBarSection : public TCollectionItem {
public:
    explicit TskTitleBarSection(TCollection* collection);
    std::string ClassName() const override { return "TskTitleBarSection"; }

    bool AutoSize = false;
    int Width = 10;
    TskTitleBarAlign Align() const { return align_; }
    // A second client section is refused with a message; the old alignment stays.
    void SetAlign(TskTitleBarAlign align);
    TBitmap& Picture() { return picture_; }
    bool Stretch = false;
    // The section that carries the caption.
    bool CapSec = false;
    // The picture's width when AutoSize, else Width.
    int DrawWidth() const { return AutoSize && !picture_.Empty() ? picture_.Width() : Width; }

private:
    TskTitleBarAlign align_ = skLeft;
    TBitmap picture_;
};

class TskTitleBarButton : public TCollectionItem {
public:
    explicit TskTitleBarButton(TCollection* collection);
    std::string ClassName() const override { return "TskTitleBarButton"; }

    TskUIStyle UIStyle = Ocean;
    TskTitleBarBtnType ButtonType() const { return type_; }
    // A second control box is refused with a message; the old type stays.
    void SetButtonType(TskTitleBarBtnType type);
    bool Transparent = false;
    int Top = 2;
    TPopupMenu* ControlBoxMenu = nullptr;
    bool Visible = true;
    TBitmap PicNormal;
    TBitmap PicMouseOn;
    TBitmap PicMouseDown;

    bool HasPictures() const { return !PicNormal.Empty() && !PicMouseOn.Empty() && !PicMouseDown.Empty(); }
    // Where the bar drew it last; empty when it was not drawn.
    TRect Place{};

private:
    TskTitleBarBtnType type_ = skCustom;
};

// The title bar's system menu: minimise, maximise or restore, and close.
class TskTitleBarPopupMenu : public TskPopupMenu {
public:
    explicit TskTitleBarPopupMenu(TskTitleBar* bar);
    std::string ClassName() const override { return "TskTitleBarPopupMenu"; }
    void Popup(int x, int y) override;

private:
    TskTitleBar* bar_;
};

using TskTitleBarButtonClickEvent = std::function<void(TObject* sender, int index)>;
using TskTitleBarButtonClickEvent2 = std::function<void(TObject* sender, bool& allow)>;

class TskTitleBar : public TCustomPanel, public IskThemed {
public:
    explicit TskTitleBar(TComponent* owner);
    ~TskTitleBar() override;
    std::string ClassName() const override { return "TskTitleBar"; }

    TskUIStyle UIStyle() const override { return style_; }
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;

    // Keeps the user's sections and buttons when the style changes.
    bool Custom = false;
    TOwnedCollection& Sections() { return sections_; }
    TOwnedCollection& Buttons() { return buttons_; }
    TskTitleBarSection& Section(int index) { return *static_cast<TskTitleBarSection*>(sections_.Items(index)); }
    TskTitleBarButton& Button(int index) { return *static_cast<TskTitleBarButton*>(buttons_.Items(index)); }
    int ButtonInterval = 0;
    int LeftBtnXOffset = 0;
    int RightBtnXOffset = 0;
    bool DrawAppIcon = true;
    int RoundCorner = 0;
    int RoundCornerBottom = 0;
    TColor InactiveCaptionColor = clInactiveCaption;
    bool FormActive() const { return formActive_; }
    void SetFormActive(bool active);
    // The height of the first section's picture (less 3 on a themed form).
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    int ButtonTop() const { return buttonTop_; }
    TColor TransparentColor() const { return transparentColor_; }
    // The sections as last painted, wider and higher than the bar on a
    // themed form, whose frame draws their edges round the bar; the
    // transparent colour is kept in it. Its top left corner lies at
    // minus FrameCopyOffset in the bar.
    TBitmap& FrameCopy() { return frameCopy_; }
    POINT FrameCopyOffset() const { return copyOffset_; }
    // Draws the sections into the copy as they are now.
    void UpdateFrameCopy();
    // The copy drawn at (X, Y), its transparent colour left out.
    void DrawFrameCopy(TCanvas& canvas, int x, int y);
    TskTitleBarPopupMenu& SystemMenu() { return *systemMenu_; }
    // The caption as last drawn, shortened to its room.
    const std::string& ShownCaption() const { return shownCaption_; }

    // What the caption buttons do: the first visible button of the type.
    void Minimize();
    void MaximizeOrRestore();
    void CloseForm();
    // Sets the pictures of each button from the style's sheet.
    void UpdateButtonPictures();

    TskTitleBarButtonClickEvent OnCustomBtnsClick;
    TskTitleBarButtonClickEvent OnHelpBtnClick;
    TskTitleBarButtonClickEvent2 OnMinClick;
    TskTitleBarButtonClickEvent2 OnMaxClick;

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    void Notification(TComponent* component, TOperation operation) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void DblClick() override;

private:
    TForm* ParentForm();
    bool OnThemedForm();
    void ApplyStyle();
    void AddSection(TBitmap* picture, TskTitleBarAlign align, bool autoSize, bool caption);
    // The left border width of a themed form's frame; 0 on other forms.
    int FrameLeftBorder();
    // The room the visible buttons' pictures take.
    int ButtonsWidth();
    // The sections over Width x Height; the caption as the caption section
    // fitted it, Fitted telling whether there is one.
    std::string DrawSections(TCanvas& canvas, int width, int height, bool& fitted);
    // Border: the form frame's left border width.
    void DrawButtonsAndCaption(TCanvas& canvas, int border, std::string caption, bool fitted);
    int ButtonAt(int x, int y);
    void PerformButton(TskTitleBarButton& button, int index);

    TOwnedCollection sections_;
    TOwnedCollection buttons_;
    std::unique_ptr<TskTitleBarPopupMenu> systemMenu_;
    TskUIStyle style_ = Ocean;
    TskFileTheme* fileTheme_ = nullptr;
    bool formActive_ = true;
    bool autoSize_ = false;
    bool pressed_ = false;
    int hot_ = -1;
    int buttonTop_ = 2;
    int iconTop_ = 2;
    int captionTop_ = 2;
    TColor transparentColor_ = clFuchsia;
    TBitmap frameCopy_;
    POINT copyOffset_{0, 0};
    // The caption as the caption section shortened it, when there is one.
    std::string fittedCaption_;
    bool captionFitted_ = false;
    std::string shownCaption_;
    // Set while the FileTheme setter applies the style: the font keeps its colour.
    bool settingTheme_ = false;
};
