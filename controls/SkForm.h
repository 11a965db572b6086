#pragma once
// The themed form frame: dropped once on a form, it takes the form's frame
// over (no system caption, a themed title bar, borders and shape of the
// theme), and shows a themed main menu as a bar of buttons under the title.
#include <memory>

#include "Forms.h"
#include "SkMainMenu.h"
#include "SkTitleBar.h"
#include "ToolBars.h"

class TskForm;

// Asked of the main form by a themed MDI child, whose own frame is the MDI
// client's: the bottom and the left frame width its windows would have.
constexpr UINT SkMDIBottomFrameMessage = WM_APP + 2000;
constexpr UINT SkMDILeftFrameMessage = WM_APP + 2001;

// The bar of buttons that stand for a themed main menu's top items.
class TskMenuBar : public TToolBar {
public:
    TskMenuBar(TskForm* frame, TskMainMenu* menu);
    std::string ClassName() const override { return "TskMenuBar"; }

    // One button per top item, in the items' order.
    void RebuildButtons();
    // The buttons take their items' captions and states; made anew when
    // the top items are others.
    void RefreshButtons();
    // The menu's font: the system's menu font, or the one it names.
    void FollowMenuFont();

protected:
    void WndProc(TMessage& message) override;

private:
    void DrawButton(TToolButton* button, TCustomDrawState state, bool& defaultDraw);
    void DrawBackground(const TRect& rect, bool& defaultDraw);

    TskForm* frame_;
    TskMainMenu* menu_;
};

class TskForm : public TCustomPanel, public IskFormFrame {
public:
    // Raises Exception "Sorry, You can create only one TskForm component in
    // one form!" when the form has one already.
    explicit TskForm(TComponent* owner);
    ~TskForm() override;
    std::string ClassName() const override { return "TskForm"; }

    TskUIStyle UIStyle() const override { return style_; }
    void SetUIStyle(TskUIStyle style) override;
    TskFileTheme* FileTheme() const override { return fileTheme_; }
    void SetFileTheme(TskFileTheme* theme) override;
    // The form's children take the frame's theme with it.
    bool UIStyleAutoUpdateSub = false;

    TskTitleBar& TitleBar() { return *titleBar_; }
    bool TitleBarVisible() const { return titleBar_->Visible(); }
    void SetTitleBarVisible(bool visible) { titleBar_->SetVisible(visible); }
    TColor BorderColor() const { return borderColor_; }
    void SetBorderColor(TColor color);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width);
    TskMainMenu* Menu() const { return menu_; }
    void SetMenu(TskMainMenu* menu);
    TskMenuBar* MenuBar() const { return menuBar_; }
    TColor MenuBarColor = clBtnFace;
    TColor MenuBarToColor = clBtnFace;
    int MenuBarHeight = 22;
    // A panel that holds the form's own controls, aligned to the rest of the form.
    TWinControl* FormPanel() const { return formPanel_; }
    void SetFormPanel(TWinControl* panel);
    std::string Version() const { return "6.4"; }
    std::string About() const { return "Themed form frame of Tavelomatic Converter"; }

    // The frame as it is drawn over the window's edges, on a DC whose
    // origin is the window's top left corner.
    void PaintFrame(HDC dc);

protected:
    void Paint() override;
    void AlignControls(TControl* control, RECT& rect) override;
    void Notification(TComponent* component, TOperation operation) override;
    void WndProc(TMessage& message) override;

private:
    void FormWindowProc(TMessage& message);
    void TakeCaption();
    void ApplyStyle();
    void UpdateRegion();
    void RecomputeFrame();
    // Window coordinates: a point of the screen, a control's client area,
    // the form's client area; and the window's size.
    POINT InWindow(POINT screen);
    TRect InWindow(TControl& control);
    TRect FormClientInWindow();
    SIZE WindowSize();
    // The file theme's bottom border as wide as the window, its transparent
    // colour kept.
    void PaintBottomBorder(int width);
    bool HandleAppMessage(MSG& msg);
    int LeftBorder() const;
    bool IsMDIChild() const { return form_->FormStyle() == fsMDIChild; }
    // A maximised MDI child shows in its frame's caption and menu: it hides
    // its own title bar until it is restored.
    void FollowMDISize(WPARAM kind);
    // A maximised child is restored before it goes, so that the frame's
    // menu and the next child are left as an unmaximised one leaves them.
    void LeaveMDIClient();

    TForm* form_;
    TWndMethod previousProc_;
    TFormBorderStyle previousBorderStyle_;
    int bottomFrame_ = 4;
    int leftFrame_ = 4;
    int fileLeft_ = 0, fileRight_ = 0, fileBottom_ = 0;
    TBitmap bottomBorder_;
    TskTitleBar* titleBar_;
    TskMenuBar* menuBar_ = nullptr;
    TskMainMenu* menu_ = nullptr;
    TWinControl* formPanel_ = nullptr;
    TskUIStyle style_ = Ocean;
    TskFileTheme* fileTheme_ = nullptr;
    TColor borderColor_ = clBlack;
    int borderWidth_ = 1;
    bool destroying_ = false;
    bool barHiddenWhileMaximised_ = false;
    std::unique_ptr<TApplicationEvents> events_;
};
