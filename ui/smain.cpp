/*
 * The main window of the studio, built in code as a borderless skinned form. It holds a checkable
 * list of conversion tasks, an information panel for the selected task, a seek slider and a tabbed
 * area that switches between the task list and a preview. Shortly after the window shows, a timer
 * loads the project file. Each stored task becomes a list row whose thumbnail comes from a
 * temporary preview control, and on close the project is saved if it was modified. Commands hand
 * tasks to the select, settings and convert windows, which are shown modally. Long list work runs
 * inside a TCommandLock, which disables the window, and while busy_ is set the window refuses to
 * close and LoadProject, SaveProject, Clear and Convert refuse to start.
 */
#include "smain.h"

#include <mmsystem.h>
#include <shellapi.h>

#include <cmath>

#include "FastIni.h"
#include "FormBuilder.h"
#include "PlayerBindings.h"
#include "PlayerLoader.h"
#include "SysUtils.h"
#include "TabPainting.h"
#include "sconvert.h"
#include "sselect.h"
#include "ssettings.h"
#include "svar.h"
#include "uxStrUtils.h"

TfrmMain* frmMain = nullptr;

namespace {

// imgBack fills this client area, and sknShaper takes its shape from imgBack's bitmap.
constexpr int kClientWidth = 800, kClientHeight = 560;
// The background of the command panels and of the hidden tab caption labels.
constexpr TColor kPanelColor = TColor(12698049);     // $C1C1C1
// The font colour of a disabled label button, set by SetLabelButtonState.
constexpr TColor kDisabledColor = TColor(12632256);  // $C0C0C0
// The font colour of an enabled label button while the mouse is over it.
constexpr TColor kHotColor = TColor(65535);          // $FFFF
constexpr TColor kListTextColor = TColor(3487029);
constexpr TColor kSelectedRowColor = TColor(13816530);
// The left edge of the information labels; the headings sit 8 px further left.
constexpr int kInfoLeft = 28;
// The IPC session name. It is set on IPCClientCount when the client is built and set again in
// FormCreate before the client is restarted.
constexpr const char* kSessionName = "EECCD3F2-183D-4232-88C2-97F8A40CBBAF";

// Loads a bitmap by resource name from the module that started the process:
// GetModuleHandleA(nullptr) gives the executable's handle.
void LoadPicture(TBitmap& bitmap, const char* name)
{
    bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
}

void SetImagePicture(TImage* image, const char* name)
{
    TBitmap picture;
    LoadPicture(picture, name);
    image->Picture()->SetGraphic(&picture);
}

// A message box titled with the application's title, with an information icon unless flags say
// otherwise.
void Inform(const std::string& text, UINT flags = MB_OK | MB_ICONINFORMATION)
{
    Application->MessageBox(text, Application->Title(), flags);
}

// Opens a file or folder with the shell's default action, maximised, or
// tells the user that nothing could open it (no program for its kind).
void OpenWithShell(const std::string& target)
{
    // The shell answers a number above 32 when it has opened the target.
    const auto opened =
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, target.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED));
    if (opened <= 32) Inform("\"" + target + "\" could not be opened.", MB_OK | MB_ICONWARNING);
}

}

// A scope lock for long list work: it disables the form's window and gives it back, with focus,
// when it goes out of scope.
TCommandLock::TCommandLock(TfrmMain& form) : busy_(form.busy_)
{
    // A form whose window does not exist yet has nothing to disable.
    if (!form.HandleAllocated()) return;
    window_ = form.Handle();
    // Disabling the window can take the keyboard focus away, so the focused window is kept in
    // order to restore it.
    focus_ = GetFocus();
    // Zero: it was enabled, and is this lock's to give back.
    if (EnableWindow(window_, FALSE)) window_ = nullptr;
}

TCommandLock::~TCommandLock()
{
    // Only the lock that found the window enabled turns it back on. A nested lock finds it already
    // disabled and leaves it to the outer lock.
    if (!window_) return;
    EnableWindow(window_, TRUE);
    // Focus goes back only if nothing holds it now and the remembered window still exists.
    if (!GetFocus() && focus_ && IsWindow(focus_)) SetFocus(focus_);
}

// Rounds to one decimal for the captions: 29.97 gives 299.7, then 300, then "30"; 12.25 gives
// 122.5, which rounds to the even 122, giving "12.2".
std::string FormatTenths(double value)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return FloatToStr(std::nearbyint(value * 10) / 10);
}

// Frame 45 at 30 fps gives 1.5 s. A zero or negative rate gives 0 rather than dividing by it.
double FrameSeconds(int frame, double fps)
{
    return fps > 0 ? frame / fps : 0.0;
}

TfrmMain::TfrmMain(TComponent* owner) : TForm(owner)
{
    // FormCreate runs only after EndLoading, so every control it uses (pgeMain, lstProject,
    // IPCClientCount, trkSeek) already exists.
    BeginLoading();
    BuildComponents();
    EndLoading();
    FormCreate(this);
}

TfrmMain::~TfrmMain() = default;

// ---- Building ----

void TfrmMain::BuildComponents()
{
    SetCaption("Tavelomatic Studio");
    // The window has no border or caption. It is moved by dragging the background
    // (imgBackMouseDown) and shaped by sknShaper.
    SetBorderStyle(bsNone);
    SetPosition(poScreenCenter);
    SetClientSize(kClientWidth, kClientHeight);
    OnShow = [this](TObject* sender) { FormShow(sender); };
    OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
    // While busy_ is set the close is refused, so a close asked for during a loop that calls
    // ProcessMessages cannot tear the list down under it.
    OnCloseQuery = [this](TObject*, bool& canClose) { canClose = !busy_; };
    OnDestroy = [this](TObject* sender) { FormDestroy(sender); };

    imgBack = Place<TImage>(this, this, "imgBack", Bounds(0, 0, kClientWidth, kClientHeight));
    imgBack->SetAlign(alClient);
    SetImagePicture(imgBack, "MAIN_BACK");
    imgBack->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        imgBackMouseDown(s, b, sh, x, y);
    };

    // This must follow SetImagePicture: the shaper works on imgBack's bitmap, with clYellow as its
    // fixed transparent colour.
    sknShaper = NewComponent<TDIBFormShaper>(this, "sknShaper");
    sknShaper->SetBitmap(&imgBack->Picture()->Bitmap());
    sknShaper->SetTransparentMode(tmFixed);
    sknShaper->SetTransparentColor(clYellow);
    sknShaper->SetActive(true);

    btnMinimize = PlaceMorphButton("btnMinimize", "MINIMIZE", Bounds(734, 12, 21, 20),
                                   [this](TObject* s) { btnMinimizeClick(s); });
    btnClose = PlaceMorphButton("btnClose", "CLOSE", Bounds(761, 8, 27, 27), [this](TObject* s) { btnCloseClick(s); });
    btnConvert = PlaceMorphButton("btnConvert", "CONVERT", Bounds(640, 4, 74, 61),
                                  [this](TObject* s) { btnConvertClick(s); });

    // The order matters. BuildOthers gives glyphs to sbPreviewFit and btnMute, so it comes after
    // BuildPreviewCommands. It also makes the ImageList that the popup menu and tab drawing use.
    BuildCommandLabels();
    BuildInformation();
    BuildSeek();
    BuildPages();
    BuildTaskCommands();
    BuildPreviewCommands();
    BuildOthers();
}

// A picture button from three resources named MORPH_<pictures>_UP, _ACTIVE and _DOWN; "CLOSE"
// gives MORPH_CLOSE_UP and so on. One bitmap is reused for the three loads.
TepMorphButton* TfrmMain::PlaceMorphButton(const char* name, const char* pictures, RECT bounds,
                                           const TNotifyEvent& click)
{
    auto* button = Place<TepMorphButton>(this, this, name, bounds);
    button->SetTransparent(true);
    button->SetInterval(100);
    button->SetCursor(crHandPoint);
    const std::string prefix = std::string("MORPH_") + pictures;
    TBitmap picture;
    LoadPicture(picture, (prefix + "_UP").c_str());
    button->SetUpGlyph(&picture);
    LoadPicture(picture, (prefix + "_ACTIVE").c_str());
    button->SetActiveGlyph(&picture);
    LoadPicture(picture, (prefix + "_DOWN").c_str());
    button->SetDownGlyph(&picture);
    button->OnClick = click;
    return button;
}

// A 60 x 20 bold label that serves as a button. Every such label shares the btnAdd* mouse handlers
// for the hover colour and the one-pixel press shift, whichever command it runs.
TSmoothLabel* TfrmMain::PlaceLabelButton(TWinControl* parent, const char* name, const char* caption, int left,
                                         int top, const TNotifyEvent& click)
{
    auto* label = Place<TSmoothLabel>(this, parent, name, Bounds(left, top, 60, 20));
    label->SetCaption(caption);
    label->Font()->SetName("Arial");
    label->Font()->SetSize(10);
    label->Font()->SetStyle(fsBold);
    label->Font()->SetColor(clBlack);
    label->Effect()->SetTransparent(true);
    label->SetCursor(crHandPoint);
    label->OnClick = click;
    label->OnMouseEnter = [this](TObject* s) { btnAddMouseEnter(s); };
    label->OnMouseLeave = [this](TObject* s) { btnAddMouseLeave(s); };
    label->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        btnAddMouseDown(s, b, sh, x, y);
    };
    label->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        btnAddMouseUp(s, b, sh, x, y);
    };
    return label;
}

void TfrmMain::BuildCommandLabels()
{
    btnAdd = PlaceLabelButton(this, "btnAdd", "Add", 24, 80, [this](TObject* s) { btnAddClick(s); });
    btnRemove = PlaceLabelButton(this, "btnRemove", "Remove", 76, 80, [this](TObject* s) { btnRemoveClick(s); });
    btnClear = PlaceLabelButton(this, "btnClear", "Clear", 154, 80, [this](TObject* s) { btnClearClick(s); });
    btnSettings =
        PlaceLabelButton(this, "btnSettings", "Settings", 210, 80, [this](TObject* s) { btnSettingsClick(s); });
    btnHelp = PlaceLabelButton(this, "btnHelp", "Help", 286, 80, [this](TObject* s) { btnHelpClick(s); });
    btnPlay = PlaceLabelButton(this, "btnPlay", "Play", 24, 456, [this](TObject* s) { btnPlayClick(s); });
    btnStop = PlaceLabelButton(this, "btnStop", "Stop", 66, 456, [this](TObject* s) { btnStopClick(s); });
    btnRewind = PlaceLabelButton(this, "btnRewind", "Rewind", 110, 456, [this](TObject* s) { btnRewindClick(s); });
    btnPause = PlaceLabelButton(this, "btnPause", "Pause", 170, 456, [this](TObject* s) { btnPauseClick(s); });
    btnResume = PlaceLabelButton(this, "btnResume", "Resume", 222, 456, [this](TObject* s) { btnResumeClick(s); });
    btnSnapshot =
        PlaceLabelButton(this, "btnSnapshot", "Snapshot", 24, 482, [this](TObject* s) { btnSnapshotClick(s); });
    // The preview commands start disabled. ShowTaskInfo enables Play once a task is shown.
    for (TSmoothLabel* button : {btnPlay, btnStop, btnRewind, btnPause, btnResume, btnSnapshot})
        SetLabelButtonState(button, false);
}

// AutoSize is turned off and the bounds are set again, as in BuildSeek, so the label keeps its 270
// px width and the given height whatever its caption.
TLabel* TfrmMain::PlaceInfoLabel(const char* name, int top, int height)
{
    auto* label = Place<TLabel>(this, this, name, Bounds(kInfoLeft, top, 270, height));
    label->SetAutoSize(false);
    label->SetBounds(kInfoLeft, top, 270, height);
    label->SetTransparent(true);
    label->Font()->SetName("Arial");
    return label;
}

void TfrmMain::BuildInformation()
{
    // Headings are bold Arial in a fixed dark colour, 8 px left of the information labels.
    auto heading = [this](const char* name, const char* caption, int top, int size) {
        auto* label = Place<TSmoothLabel>(this, this, name, Bounds(kInfoLeft - 8, top, 200, 20));
        label->SetCaption(caption);
        label->Font()->SetName("Arial");
        label->Font()->SetSize(size);
        label->Font()->SetStyle(fsBold);
        label->Font()->SetColor(TColor(0x403A34));
        label->Effect()->SetTransparent(true);
        return label;
    };
    labSummary = heading("labSummary", "Summary:", 112, 11);
    labSourceFileInformation = heading("labSourceFileInformation", "Input File Information:", 136, 9);
    labTaskSettings = heading("labTaskSettings", "Output Settings:", 284, 9);
    labSrcName = PlaceInfoLabel("labSrcName", 156);
    labSrcSize = PlaceInfoLabel("labSrcSize", 173);
    labSrcType = PlaceInfoLabel("labSrcType", 190);
    labSrcVersion = PlaceInfoLabel("labSrcVersion", 207);
    labSrcTotalFrames = PlaceInfoLabel("labSrcTotalFrames", 224);
    labSrcFPS = PlaceInfoLabel("labSrcFPS", 241);
    labSrcWidthxHeight = PlaceInfoLabel("labSrcWidthxHeight", 258);
    labFileFormat = PlaceInfoLabel("labFileFormat", 304);
    // labCodec is 45 px high because the empty-task caption spans three lines separated by \r.
    labCodec = PlaceInfoLabel("labCodec", 321, 45);
    labSequenceMode = PlaceInfoLabel("labSequenceMode", 366);
    labFPS = PlaceInfoLabel("labFPS", 383);
    labWidthxHeight = PlaceInfoLabel("labWidthxHeight", 400);
    labDuration = PlaceInfoLabel("labDuration", 417);
}

void TfrmMain::BuildSeek()
{
    // Placing it sized it to its empty caption: it takes its size again.
    const TRect progress = Bounds(646, 516, 91, 15);
    labPreviewProgress = Place<TUxLabel>(this, this, "labPreviewProgress", progress);
    labPreviewProgress->SetAlignment(taCenter);
    labPreviewProgress->SetAutoSize(false);
    labPreviewProgress->SetBoundsRect(progress);
    labPreviewProgress->SetCaption("Playing progress");
    labPreviewProgress->SetColor(clAppWorkSpace);
    labPreviewProgress->Font()->SetName("Arial");
    labPreviewProgress->Font()->SetHeight(-11);
    labPreviewProgress->Font()->SetColor(clBlack);
    labPreviewProgress->SetShadowColor(clWhite);
    labPreviewProgress->SetShadowPos(spRightBottom);
    labPreviewProgress->SetTransparent(true);

    // The 1..100 range is only a starting range; ShowTaskInfo sets it to the source's frame count.
    // The slider starts disabled.
    trkSeek = Place<TepBMPSlider>(this, this, "trkSeek", Bounds(20, 510, 572, 24));
    trkSeek->SetTransparent(true);
    TBitmap picture;
    LoadPicture(picture, "SEEK_TRACK");
    trkSeek->SetImage(TepBMPSlider::imHRuler, &picture);
    trkSeek->SetMinValue(1);
    trkSeek->SetMaxValue(100);
    trkSeek->SetValue(1);
    trkSeek->SetIncrement(1);
    trkSeek->SetOptions(soSmooth);
    trkSeek->SetNumThumbStates(1);
    trkSeek->SetEnabled(false);
    trkSeek->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        trkSeekMouseDown(s, b, sh, x, y);
    };
    trkSeek->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        trkSeekMouseUp(s, b, sh, x, y);
    };
    trkSeek->OnThumbMouseDown = [this](TObject* s) { trkSeekThumbMouseDown(s); };
    trkSeek->OnThumbMouseUp = [this](TObject* s) { trkSeekThumbMouseUp(s); };
    trkSeek->OnThumbMouseMove = [this](TObject* s) { trkSeekThumbMouseMove(s); };

    // Two hidden pictures hold the stopped and playing thumb images, and SetSeekThumb chooses
    // between them; the slider starts with the stopped one.
    imgHThumb1 = Place<TImage>(this, this, "imgHThumb1", Bounds(0, 0, 11, 19));
    imgHThumb1->SetVisible(false);
    SetImagePicture(imgHThumb1, "SEEK_THUMB_STOPPED");
    imgHThumb2 = Place<TImage>(this, this, "imgHThumb2", Bounds(0, 0, 11, 19));
    imgHThumb2->SetVisible(false);
    SetImagePicture(imgHThumb2, "SEEK_THUMB_PLAYING");
    SetSeekThumb(imgHThumb1);
}

void TfrmMain::BuildPages()
{
    panMain = Place<TPanel>(this, this, "panMain", Bounds(320, 104, 468, 392));
    panMain->SetColor(kPanelColor);
    panMain->SetBevelOuter(bvNone);

    // The tabs are owner-drawn: pgeMainDrawTab paints each one with a hidden label as its caption.
    pgeMain = Place<TPageControl>(this, panMain, "pgeMain", Bounds(4, 4, 460, 348));
    pgeMain->SetOwnerDraw(true);
    pgeMain->OnDrawTab = [this](TPageControl* c, int i, const TRect& r, bool a) { pgeMainDrawTab(c, i, r, a); };
    pgeMain->OnChanging = [this](TObject* s, bool& allow) { pgeMainChanging(s, allow); };
    // Tasks is page 0 and Preview is page 1. ShowPage and pgeMainChanging depend on these indexes.
    tabTasks = Place<TTabSheet>(this, pgeMain, "tabTasks", Bounds(0, 0, 452, 318));
    tabTasks->SetPageControl(pgeMain);
    tabTasks->SetCaption("Tasks");
    tabPreview = Place<TTabSheet>(this, pgeMain, "tabPreview", Bounds(0, 0, 452, 318));
    tabPreview->SetPageControl(pgeMain);
    tabPreview->SetCaption("Preview");
    auto tabLabel = [this](const char* name, const char* caption) {
        auto* label = Place<TSmoothLabel>(this, panMain, name, Bounds(0, 0, 60, 16));
        label->SetCaption(caption);
        label->Font()->SetName("Arial");
        label->Font()->SetStyle(fsBold);
        label->SetColor(kPanelColor);
        label->SetVisible(false);
        return label;
    };
    labTabTasks = tabLabel("labTabTasks", "Tasks");
    labTabPreview = tabLabel("labTabPreview", "Preview");

    // Each row is 50 px high and owner-drawn, with a checked or unchecked picture and the
    // thumbnail passed to AddTaskRow.
    lstProject = Place<TkvnListBox>(this, tabTasks, "lstProject", Bounds(0, 0, 452, 318));
    lstProject->SetAlign(alClient);
    lstProject->SetItemHeight(50);
    lstProject->SetStyle(lbOwnerDrawFixed);
    lstProject->SelectedColor = kSelectedRowColor;
    lstProject->Font()->SetName("Arial");
    lstProject->Font()->SetColor(kListTextColor);
    TBitmap picture;
    LoadPicture(picture, "MAIN_ROW_CHECKED");
    lstProject->CheckedPicture().SetGraphic(&picture);
    LoadPicture(picture, "MAIN_ROW_UNCHECKED");
    lstProject->UnCheckedPicture().SetGraphic(&picture);
    lstProject->OnClick = [this](TObject* s) { lstProjectClick(s); };
    lstProject->OnClickCheck = [this](TObject* s) { lstProjectClickCheck(s); };
    lstProject->OnDblClick = [this](TObject* s) { lstProjectDblClick(s); };
    lstProject->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { lstProjectKeyDown(s, key, shift); };

    scbPreview = Place<TScrollBox>(this, tabPreview, "scbPreview", Bounds(0, 0, 452, 318));
    scbPreview->SetAlign(alClient);
    scbPreview->SetColor(clWhite);
    // The parent of the preview made in LoadProject. SetPreviewSize resizes it to the movie's
    // stage, and the scroll box scrolls when the stage is larger than the page.
    panPreview = Place<TPanel>(this, scbPreview, "panPreview", Bounds(0, 0, 320, 240));
    panPreview->SetColor(clWhite);
    panPreview->SetBevelOuter(bvNone);
}

// A flat speed button with its hint shown. With a null glyph it starts without a picture;
// sbPreviewFit and btnMute get theirs in BuildOthers.
TUxSpeedButton* PlaceHintedButton(TComponent* owner, TWinControl* parent, const char* name, const char* hint,
                                  const char* glyph, const TRect& bounds, const TNotifyEvent& click)
{
    auto* button = Place<TUxSpeedButton>(owner, parent, name, bounds);
    button->Hint = hint;
    button->SetShowHint(true);
    button->SetFlat(true);
    if (glyph) {
        TBitmap picture;
        LoadPicture(picture, glyph);
        button->SetGlyph(&picture);
    }
    button->OnClick = click;
    return button;
}

TUxSpeedButton* TfrmMain::PlaceSpeedButton(TWinControl* parent, const char* name, const char* hint,
                                           const char* glyph, int left, const TNotifyEvent& click)
{
    // It is 30 x 28, 4 px from the top of the 34 px command panels.
    return PlaceHintedButton(this, parent, name, hint, glyph, Bounds(left, 4, 30, 28), click);
}

void TfrmMain::BuildTaskCommands()
{
    // This panel and panPreviewCommand share the same bounds; ShowPage shows the one that belongs
    // to the current page.
    panTasksCommand = Place<TPanel>(this, panMain, "panTasksCommand", Bounds(4, 354, 460, 34));
    panTasksCommand->SetColor(kPanelColor);
    panTasksCommand->SetBevelOuter(bvNone);
    btnMoveUp = PlaceSpeedButton(panTasksCommand, "btnMoveUp", "Move Up (Ctrl+Up)", "MAIN_MOVE_UP", 4,
                                 [this](TObject* s) { btnMoveUpClick(s); });
    btnMoveDown = PlaceSpeedButton(panTasksCommand, "btnMoveDown", "Move Down (Ctrl+Down)", "MAIN_MOVE_DOWN", 36,
                                   [this](TObject* s) { btnMoveDownClick(s); });
    btnCheckAll = PlaceSpeedButton(panTasksCommand, "btnCheckAll", "Check All", "MAIN_CHECK_ALL", 76,
                                   [this](TObject* s) { btnCheckAllClick(s); });
    btnUncheckAll = PlaceSpeedButton(panTasksCommand, "btnUncheckAll", "Uncheck All", "MAIN_UNCHECK_ALL", 108,
                                     [this](TObject* s) { btnUncheckAllClick(s); });
    btnOpenOutputFile = PlaceSpeedButton(panTasksCommand, "btnOpenOutputFile", "Open output file",
                                         "MAIN_OPEN_FILE", 148, [this](TObject* s) { btnOpenOutputFileClick(s); });
    btnOpenOutputDirectory =
        PlaceSpeedButton(panTasksCommand, "btnOpenOutputDirectory", "Open output folder", "MAIN_OPEN_FOLDER", 180,
                         [this](TObject* s) { btnOpenOutputDirectoryClick(s); });
}

void TfrmMain::BuildPreviewCommands()
{
    panPreviewCommand = Place<TPanel>(this, panMain, "panPreviewCommand", Bounds(4, 354, 460, 34));
    panPreviewCommand->SetColor(kPanelColor);
    panPreviewCommand->SetBevelOuter(bvNone);
    sbPreviewFit = PlaceSpeedButton(panPreviewCommand, "sbPreviewFit", "Fit window size", nullptr, 4,
                                    [this](TObject* s) { sbPreviewFitClick(s); });
    btnMute = PlaceSpeedButton(panPreviewCommand, "btnMute", "Mute or not", nullptr, 36,
                               [this](TObject* s) { btnMuteClick(s); });
}

void TfrmMain::BuildOthers()
{
    ImageList = NewComponent<TImageList>(this, "ImageList");
    ImageList->SetSize(16, 16);
    // The list indexes follow this order: 0 and 1 are the tab pictures, 2 and 3 sound on and off,
    // 4 and 5 fit actual and fit window.
    for (const char* name : {"MAIN_TAB_ACTIVE", "MAIN_TAB_INACTIVE", "MAIN_SOUND_ON", "MAIN_SOUND_OFF",
                             "MAIN_FIT_ACTUAL", "MAIN_FIT_WINDOW"}) {
        TBitmap picture;
        LoadPicture(picture, name);
        // Each picture's mask colour is its bottom-left pixel.
        ImageList->AddMasked(picture, picture.Canvas().Pixels(0, picture.Height() - 1));
    }
    TBitmap glyph;
    // Index 4 (fit actual) becomes the fit button's glyph and index 2 (sound on) the mute button's
    // glyph.
    ImageList->GetBitmap(4, glyph);
    sbPreviewFit->SetGlyph(&glyph);
    ImageList->GetBitmap(2, glyph);
    btnMute->SetGlyph(&glyph);

    // A one-shot delay: FormShow enables the timer and tmrShowTimer disables it first, so the
    // project is loaded once, after the window has appeared.
    tmrShow = NewComponent<TTimer>(this, "tmrShow");
    tmrShow->SetEnabled(false);
    tmrShow->SetInterval(500);
    tmrShow->SetOnTimer([this](TObject* s) { tmrShowTimer(s); });

    IPCClientCount = NewComponent<TIPCClient>(this, "IPCClientCount");
    IPCClientCount->SessionName = kSessionName;

    // snapshotDialog_ owns the dialog; dlgSnapshot only points at it.
    snapshotDialog_ = std::make_unique<TkvnSavePictureDialog>();
    dlgSnapshot = snapshotDialog_.get();
    dlgSnapshot->Filter =
        "JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp|CompuServe GIF Image (*.gif)|*.gif|"
        "Zsoft Paintbrush (*.pcx)|*.pcx|Tagged Image File Format (*.tif)|*.tif|Truevision Targa (*.tga)|*.tga|"
        "Portable Network Graphics (*.png)|*.png";

    BuildPopupMenu();

    // Hidden buttons; their clicks set the playback speed to -1 or 1.
    Button1 = Place<TButton>(this, this, "Button1", Bounds(0, 0, 75, 25));
    Button1->SetVisible(false);
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    Button2 = Place<TButton>(this, this, "Button2", Bounds(0, 0, 75, 25));
    Button2->SetVisible(false);
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
}

// Nothing opens it: the form carries it as it was made.
void TfrmMain::BuildPopupMenu()
{
    menPopup = NewComponent<TskPopupMenu>(this, "menPopup");
    menPopup->SetUIStyle(Ocean);
    menPopup->SetImages(ImageList);
    auto item = [this](const char* name, const char* caption, const TNotifyEvent& click) {
        // Unnamed entries (the separators and the items that run no command) are created without a
        // component name. An entry with a null click does nothing when chosen.
        auto* entry = name ? NewComponent<TMenuItem>(this, name) : new TMenuItem(this);
        entry->SetCaption(caption);
        entry->OnClick = click;
        menPopup->Items()->Add(entry);
        return entry;
    };
    menAdd = item("menAdd", "&Add", [this](TObject* s) { btnAddClick(s); });
    menRemove = item("menRemove", "&Remove", [this](TObject* s) { btnRemoveClick(s); });
    menClear = item("menClear", "&Clear", [this](TObject* s) { btnClearClick(s); });
    item(nullptr, "-", nullptr);
    menSettings = item("menSettings", "&Settings", [this](TObject* s) { btnSettingsClick(s); });
    item(nullptr, "-", nullptr);
    item(nullptr, "Move &Up            Ctrl+Up", nullptr);
    item(nullptr, "Move &Down       Ctrl+Down", nullptr);
    item(nullptr, "-", nullptr);
    item(nullptr, "C&heck All", nullptr);
    item(nullptr, "U&ncheck All", nullptr);
    item(nullptr, "-", nullptr);
    item(nullptr, "Open Export &File", nullptr);
    item(nullptr, "Open Export &Directory", nullptr);
}

// ---- Start, show, close ----

void InitializeMainWindowUnit(HINSTANCE resources)
{
    {
        // This reads FlashPlayer/Source from the application INI file. An empty value means
        // "internal", and only that value loads the player code from the given resource module.
        TAppIniFile ini;
        FlashPlayerSource = ini.ReadString("FlashPlayer", "Source", "");
        if (FlashPlayerSource.empty()) {
            FlashPlayerSource = "internal";
            // Written back as Ini goes, quietly: the value is known all the
            // same, and a program folder that cannot be written must not
            // stop the start.
            ini.WriteString("FlashPlayer", "Source", FlashPlayerSource);
        }
    }
    if (FlashPlayerSource == "internal") LoadPlayerCodeFromResource(resources);
}

void TfrmMain::FormCreate(TObject*)
{
    try {
        FProjectModified = false;
        // A preview kept for the window's whole life. It loops and is placed outside the client
        // area at 32 x 32, so it is never seen although it is visible.
        FSilentPreview = new TkvnFlashPreview(this);
        FSilentPreview->SetParent(this);
        FSilentPreview->SetEnabled(true);
        FSilentPreview->SetVisible(true);
        FSilentPreview->SetLoop(true);
        FSilentPreview->SetBounds(Width() + 100, Height() + 100, 32, 32);
        // Without a player the control is an empty window: every preview,
        // thumbnail and conversion would fail later without a word.
        if (!FSilentPreview->HasPlayer())
            throw EOleSysError(SysErrorMessage(REGDB_E_CLASSNOTREG), REGDB_E_CLASSNOTREG);
        FSilentPreview->LoadMovie("silence", "", -1.0, "");
        IPCClientCount->SessionName = kSessionName;
        // The client is deactivated before it is activated, so it restarts with the session name
        // just set.
        IPCClientCount->Deactivate();
        IPCClientCount->Activate();
        // Shows the Tasks page with its command panel and pads the picture tabs.
        // ShowTaskInfo(nullptr) then shows the empty captions and disabled preview buttons.
        ShowPage(0);
        PadPictureTabs(*pgeMain, 20);
        ShowTaskInfo(nullptr);
    } catch (const Exception&) {
        Application->MessageBox(
            "Adobe Flash Player ActiveX lost, please re-install it and \rtry again! Now, the program will terminate!",
            Application->Title(), MB_OK | MB_ICONERROR);
        Application->Terminate();
    }
}

void TfrmMain::FormShow(TObject*)
{
    tmrShow->SetEnabled(true);
}

// The timer is disabled before loading, because LoadProject calls ProcessMessages and a second
// tick must not load the project again.
void TfrmMain::tmrShowTimer(TObject*)
{
    tmrShow->SetEnabled(false);
    LoadProject(ProjectFilePath);
    CheckSoundCard();
}

void TfrmMain::CheckSoundCard()
{
    // waveOutGetNumDevs counts the waveform output devices. With none, the user is only warned and
    // the program goes on.
    if (static_cast<int>(waveOutGetNumDevs()) > 0) return;
    Inform("Don't detect soundcard installed on your computer!\r"
           "This program required a physical or virtual soundcard installed on your computer.",
           MB_OK | MB_ICONWARNING);
}

void TfrmMain::FormClose(TObject*, TCloseAction&)
{
    // The project is saved only when a command has marked it modified. A failed save shows its own
    // message, and the close goes on regardless.
    if (FProjectModified) SaveProject(ProjectFilePath);
    {
        // The rows are cleared under a lock so the window stays disabled while the list is torn
        // down.
        TCommandLock lock(*this);
        lstProject->ClearRows();
    }
    FreeTaskPreview();
}

void TfrmMain::FormDestroy(TObject*)
{
    // An exception from the preview's destructor is swallowed so that the form's destruction can
    // finish.
    try {
        delete FSilentPreview;
    } catch (...) {
    }
    FSilentPreview = nullptr;
}

// ---- The preview control as a tool ----

TkvnFlashPreview* TfrmMain::CreateTaskPreview(TWinControl* panel)
{
    // The preview belongs to and sits in the panel, fills it and scales with showAll. If any step
    // throws, it is deleted and nullptr is returned; SetPreviewSize and RenderTaskThumbnail both
    // accept null.
    TkvnFlashPreview* preview = nullptr;
    try {
        preview = new TkvnFlashPreview(panel);
        preview->SetParent(panel);
        preview->SetEnabled(true);
        preview->SetVisible(true);
        preview->SetScale(L"showAll");
        preview->SetLoop(true);
        preview->SetAlign(alClient);
        preview->LoadMovie("", "", -1.0, "");
        return preview;
    } catch (const Exception&) {
        delete preview;
        return nullptr;
    }
}

void TfrmMain::SetPreviewSize(TkvnFlashPreview* preview, int width, int height, int backgroundColor)
{
    if (!preview) return;
    // The parent panel keeps its position and takes the stage's size; a scroll box parent then
    // scrolls a larger stage.
    if (TWinControl* panel = preview->Parent()) panel->SetBounds(panel->Left(), panel->Top(), width, height);
    // Only a preview that shows nothing is reset: an empty movie name would
    // unload the movie playing in it.
    if (preview->FlashFileFormat() == fmtInvalid) preview->LoadMovie("", "", -1.0, "");
    // Only a positive colour is applied. LoadProject passes -1, which keeps the current
    // background.
    if (backgroundColor > 0) preview->SetBackgroundColor(backgroundColor);
}

std::unique_ptr<TBitmap> TfrmMain::RenderTaskThumbnail(TkvnFlashPreview* preview, const std::string& movieFile,
                                                       const std::string& flashVars, const std::string& wmode)
{
    // Loads the movie muted and returns its frame. With no preview it returns null, and the row is
    // then added with no thumbnail.
    if (!preview) return nullptr;
    preview->SetMute(true);
    preview->LoadMovie(movieFile, flashVars, -1.0, wmode);
    return preview->GetFrameBitmap();
}

// ---- The project file ----

void TfrmMain::BuildTaskLines(const TkvnTavelomaticTaskItem& task, TStrings& lines)
{
    // Builds the row's two lines, "name+vars@folder" and "target@folder". For source C:\in\a.swf
    // with vars "?x=1&y=2", the first line is "a.swf?x=1&&y=2@C:\in\", since each & is doubled.
    const std::string& source = task.SourceFileName;
    const TkvnTavelomaticSettings& settings = task.Settings;
    lines.Clear();
    lines.Add(ExtractFileName(source) + ReplaceSubstring(task.SourceFileVars, "&", "&&") + "@" +
              ExtractFilePath(source));
    lines.Add(settings.TargetFileName + "@" + settings.TargetFilePath);
}

bool TfrmMain::LoadProject(const std::string& fileName)
{
    // Refused while busy_ is set. Otherwise the rows are cleared before anything is read, so a
    // file that is missing, not a project or empty leaves an empty list and false.
    if (busy_) return false;
    TCommandLock lock(*this);
    lstProject->ClearRows();
    // Reading never writes the file back, whatever the reader tidied (a
    // section the file repeats, say).
    TReplacedIniFile project(fileName);
    const std::vector<int> stored = IsProjectFile(project) ? StoredTasks(project) : std::vector<int>();
    if (stored.empty()) return false;

    TBusyCursor hourglass;
    // The renderer takes the preview's place: a preview left playing goes.
    FreeTaskPreview();
    FTaskPreview = CreateTaskPreview(panPreview);
    TStringList lines;
    for (const int k : stored) {
        TkvnTavelomaticTaskItem task;
        // A task whose load does not answer 1 is skipped without a row or a message.
        if (task.LoadFromProjectFile(project, k, k) == 1) {
            BuildTaskLines(task, lines);
            const TkvnFlashFileInfo& info = task.Settings.FileInfo;
            // The preview takes the task's stage size before its thumbnail is rendered.
            SetPreviewSize(FTaskPreview, info.Width, info.Height, -1);
            std::unique_ptr<TBitmap> thumbnail =
                RenderTaskThumbnail(FTaskPreview, task.SourceFileName, task.SourceFileVars, task.Settings.WMode);
            const int row = lstProject->AddTaskRow(lines, thumbnail.get(), task);
            if (row >= 0) lstProject->SetChecked(row, task.IsChecked);
        }
        // Messages are processed after each task so the window keeps painting; a close asked for
        // meanwhile is refused while busy_ is set.
        Application->ProcessMessages();
    }
    if (lstProject->Items()->GetCount() > 0) {
        // The first row is selected and shown, so Play is enabled after a load.
        lstProject->SetItemIndex(0);
        ShowTaskInfo(lstProject->GetTaskItem(0));
        if (FTaskPreview) {
            FTaskPreview->Stop();
            FTaskPreview->SetMute(false);
        }
    }
    // The renderer exists only for the loading, so FTaskPreview is null again afterwards.
    delete FTaskPreview;
    FTaskPreview = nullptr;
    return true;
}

bool TfrmMain::SaveProject(const std::string& fileName)
{
    if (busy_) return false;
    TCommandLock lock(*this);
    TBusyCursor hourglass;
    const int rows = lstProject->Items()->GetCount();
    // With no rows the project file is deleted, and this counts as success.
    if (rows == 0) {
        DeleteFile(fileName);
        return true;
    }
    // Written whole beside the project and on the disk before it takes the
    // old file's place: a failure or a crash half-way leaves the old file.
    bool written = true;
    try {
        TReplacedIniFile project(fileName);
        project.ClearSections();
        for (int i = 0; i < rows; ++i) {
            TkvnTavelomaticTaskItem* task = lstProject->GetTaskItem(i);
            // Each task's checked state is taken from its row before saving, since the list, not
            // the task, holds the current tick.
            task->Settings.IsTaskChecked = lstProject->Checked(i);
            task->SaveToProjectFile(project, i);
            Application->ProcessMessages();
        }
        project.Commit();
    } catch (...) {
        written = false;
    }
    // On failure the user is told and false is returned; nothing is retried.
    if (!written) Inform("The project file \"" + fileName + "\" could not be saved.", MB_OK | MB_ICONERROR);
    return written;
}

// ---- Task information ----

void TfrmMain::ShowTaskInfo(TkvnTavelomaticTaskItem* task)
{
    // FSeekable is cleared first, so a null task, an invalid file or a frame count the slider
    // cannot hold each leaves the movie unseekable.
    FSeekable = false;
    if (!task) {
        labSrcName->SetCaption("Name: --");
        labSrcSize->SetCaption("Size: --");
        labSrcType->SetCaption("Type: --");
        labSrcVersion->SetCaption("Version: --");
        labSrcTotalFrames->SetCaption("Frames / Duration: --");
        labSrcFPS->SetCaption("Frame Rate: --");
        labSrcWidthxHeight->SetCaption("WidthxHight: --");
        labFileFormat->SetCaption("File Format: --");
        labSequenceMode->SetCaption("Sequence: --");
        labFPS->SetCaption("Frame Rate: --");
        labWidthxHeight->SetCaption("WidthxHeight: --");
        labDuration->SetCaption("Duration: --");
        labCodec->SetCaption("Codec: --\r[Audio Codec]: --\r[Video Codec]: --");
        SetPreviewButtons(false, false, false, false, false, false);
        return;
    }
    const TkvnTavelomaticSettings& g = task->Settings;
    const TkvnFlashFileInfo& s = g.FileInfo;
    const TkvnVideoSettings& v = g.VideoSettings;
    const TkvnAudioSettings& a = g.AudioSettings;
    labSrcName->SetCaption("Name: " + ExtractFileName(s.FileName));
    labSrcSize->SetCaption("Size: " + IntToStr(s.FileSize));
    // Every SWF variant, plain or packed as an EXE, gets the same captions; only the compression
    // named in the type differs.
    switch (s.FileFormat) {
    case fmtFWS:
    case fmtEXEFWS:
    case fmtCWS:
    case fmtEXECWS:
    case fmtZWS:
    case fmtEXEZWS: {
        const bool plain = s.FileFormat == fmtFWS || s.FileFormat == fmtEXEFWS;
        const bool zlib = s.FileFormat == fmtCWS || s.FileFormat == fmtEXECWS;
        labSrcType->SetCaption(plain ? "Type: Uncompressed" : zlib ? "Type: Compressed by ZLIB"
                                                                   : "Type: Compressed by LZMA");
        labSrcVersion->SetCaption("Version: Flash " + IntToStr(s.Version));
        // A header that counts no frames does not know them.
        labSrcTotalFrames->SetCaption(s.FrameCount == kUnknownFrameCount
                                          ? std::string("Total Frames: unknown")
                                          : "Total Frames: " + IntToStr(s.FrameCount) + " frames");
        break;
    }
    case fmtFLV:
        labSrcType->SetCaption("Type: Flash Video File");
        // A Version other than 1 or 2 leaves the version caption as it was.
        if (s.Version == 1) labSrcVersion->SetCaption("Version: FLV");
        if (s.Version == 2) labSrcVersion->SetCaption("Version: F4V");
        labSrcTotalFrames->SetCaption("Estimated Duration: " + FormatTenths(s.Duration) + " sec");
        break;
    default:
        labSrcType->SetCaption("Type: Invalid File");
        break;
    }
    // The seek range is set only for a readable file; an invalid one keeps the previous range.
    if (s.FileFormat != fmtInvalid) {
        trkSeek->SetMinValue(1);
        trkSeek->SetMaxValue(s.FrameCount);
        // The slider keeps its range for a count it cannot hold (one or two
        // frames, or none known): such a movie is not sought.
        FSeekable = trkSeek->MaxValue() == s.FrameCount;
        trkSeek->SetValue(1);
        // The frame rate is kept on the slider in thousandths: 29.97 fps gives 29970 and 25 fps
        // gives 25000.
        trkSeek->Tag = std::lround(s.FPS * 1000);
    }
    labSrcFPS->SetCaption("Frame Rate: " + FormatTenths(s.FPS) + " fps");
    labSrcWidthxHeight->SetCaption("WidthxHight: " + IntToStr(s.Width) + "x" + IntToStr(s.Height) + " pixels");

    std::string format, videoCodec, audioCodec;
    GetTargetFormatName(g.TargetFileFormat, false, format);
    GetVideoCodecName(g.TargetFileFormat, v.CodecID, videoCodec);
    GetAudioCodecName(g.TargetFileFormat, a.CodecID, audioCodec);
    labFileFormat->SetCaption("File Format: " + format);
    labCodec->SetCaption("Codec: " + UpperCase(videoCodec) + " / " + UpperCase(audioCodec));
    labSequenceMode->SetCaption("Sequence Mode: " + GetSequenceModeName(TkvnSequenceMode(g.SequenceMode)));
    labFPS->SetCaption("Frame Rate: " + FormatTenths(v.FPS) + " fps");
    labWidthxHeight->SetCaption("WidthxHeight: " + IntToStr(v.Width) + "x" + IntToStr(v.Height) + " pixels");
    labDuration->SetCaption("Duration: " + FormatTenths(g.DurationOfConverting) + " sec");
    // With a task shown only Play is enabled; the other preview buttons wait for playback to
    // start.
    SetPreviewButtons(true, false, false, false, false, false);
    labPreviewProgress->SetCaption("Playing progress");
}

// ---- Task commands ----

TkvnTavelomaticTaskItem* TfrmMain::SelectedTask()
{
    // Callers treat a null result as no row selected.
    return lstProject->GetTaskItem(lstProject->ItemIndex());
}

void TfrmMain::btnAddClick(TObject*)
{
    // Playback stops before the modal select window opens.
    btnStopClick(this);
    frmSelect->ShowModal();
}

void TfrmMain::ResetPreviewAfterRemoval()
{
    ShowTaskInfo(nullptr);
    // An error while unloading the preview's movie is ignored; the captions and slider are reset
    // anyway.
    try {
        if (FTaskPreview) FTaskPreview->LoadMovie("", "", -1.0, "");
    } catch (const Exception&) {
    }
    trkSeek->SetValue(1);
    labPreviewProgress->SetCaption("Current Progress");
}

void TfrmMain::btnRemoveClick(TObject*)
{
    const int selected = lstProject->ItemIndex();
    if (selected < 0) return;
    btnStopClick(this);
    // With one row left the list becomes empty and the panel is reset. Otherwise the row above is
    // selected: removing row 3 selects row 2, and removing row 0 selects the new row 0, the row
    // below it.
    if (lstProject->Items()->GetCount() == 1) {
        lstProject->DeleteTaskRow(selected);
        ResetPreviewAfterRemoval();
    } else {
        const int next = std::max(selected - 1, 0);
        lstProject->DeleteTaskRow(selected);
        lstProject->SetItemIndex(next);
        ShowTaskInfo(lstProject->GetTaskItem(next));
    }
    FProjectModified = true;
}

void TfrmMain::btnClearClick(TObject*)
{
    // Does nothing while busy_ is set or the list is empty, and clears only after the user answers
    // Yes.
    if (busy_ || lstProject->Items()->GetCount() == 0) return;
    btnStopClick(this);
    if (Application->MessageBox("Are you sure you want to clear all items?", Application->Title(),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    {
        TCommandLock lock(*this);
        lstProject->ClearRows();
    }
    ResetPreviewAfterRemoval();
    FProjectModified = true;
}

void TfrmMain::btnSettingsClick(TObject*)
{
    const int selected = lstProject->ItemIndex();
    TkvnTavelomaticTaskItem* task = lstProject->GetTaskItem(selected);
    if (!task) return;
    btnStopClick(this);
    // The settings window edits a copy. Only mrOk copies it back, so Cancel leaves the task
    // untouched.
    frmSettings->FTaskItem.CopyFrom(*task);
    if (frmSettings->ShowModal() != mrOk) return;
    task->CopyFrom(frmSettings->FTaskItem);
    // The row's lines are rebuilt because the target name or folder may have changed.
    BuildTaskLines(*task, *lstProject->GetLines(selected));
    lstProject->Invalidate();
    ShowTaskInfo(task);
    FProjectModified = true;
}

void TfrmMain::btnHelpClick(TObject*)
{
    // The help file is expected next to the executable. HelpFile is set even when the file is
    // missing.
    const std::string help = ExtractFilePath(Application->ExeName()) + "tvmgui.chm";
    Application->HelpFile = help;
    if (FileExists(help)) OpenWithShell(help);
    else Inform("The help file does not exist.");
}

void TfrmMain::btnConvertClick(TObject*)
{
    if (busy_ || lstProject->Items()->GetCount() == 0) return;
    {
        TCommandLock lock(*this);
        frmConvert->FTaskList->Clear();
        // Only checked rows are added to the convert list. Messages are processed for each row
        // while the window is locked.
        for (int i = 0; i < lstProject->Items()->GetCount(); ++i) {
            if (lstProject->Checked(i)) {
                // The batch runs in the order the user sees: a task's
                // priority is its row's place, not the place it was loaded
                // from or the 0 it was added with.
                TkvnTavelomaticTaskItem* task = lstProject->GetTaskItem(i);
                task->Priority = i;
                int code = 0;
                frmConvert->FTaskList->Add(*task, code);
            }
            Application->ProcessMessages();
        }
    }
    // With nothing checked the convert window does not open.
    if (frmConvert->FTaskList->GetCount() == 0) {
        Inform("Please check one task at least!");
        return;
    }
    frmConvert->ShowModal();
}

void TfrmMain::btnMoveUpClick(TObject*)
{
    const int selected = lstProject->ItemIndex();
    // Nothing happens for the top row or with no selection.
    if (lstProject->Items()->GetCount() == 0 || selected <= 0) return;
    lstProject->MoveRowUp(selected);
    FProjectModified = true;
}

void TfrmMain::btnMoveDownClick(TObject*)
{
    const int selected = lstProject->ItemIndex();
    // With 5 rows, row 4 is the last and cannot move down; -1 (no selection) is refused too.
    if (selected < 0 || selected >= lstProject->Items()->GetCount() - 1) return;
    lstProject->MoveRowDown(selected);
    FProjectModified = true;
}

void TfrmMain::lstProjectKeyDown(TObject*, WORD& key, TShiftState shift)
{
    // Shift or Ctrl with Up or Down moves the selected row. The key is cleared afterwards so the
    // list does not also move its selection.
    if (!(shift & (ssShift | ssCtrl)) || (key != VK_UP && key != VK_DOWN)) return;
    if (key == VK_UP) btnMoveUpClick(this);
    else btnMoveDownClick(this);
    key = 0;
}

void TfrmMain::btnCheckAllClick(TObject*)
{
    for (int i = 0; i < lstProject->Items()->GetCount(); ++i) lstProject->SetChecked(i, true);
}

void TfrmMain::btnUncheckAllClick(TObject*)
{
    for (int i = 0; i < lstProject->Items()->GetCount(); ++i) lstProject->SetChecked(i, false);
}

void TfrmMain::lstProjectClick(TObject*)
{
    ShowTaskInfo(SelectedTask());
}

void TfrmMain::lstProjectClickCheck(TObject*)
{
    ShowTaskInfo(SelectedTask());
    // Ticking a box changes what Convert and the saved project contain, so the project counts as
    // modified.
    FProjectModified = true;
}

void TfrmMain::lstProjectDblClick(TObject* sender)
{
    btnSettingsClick(sender);
}

void TfrmMain::btnOpenOutputFileClick(TObject*)
{
    TkvnTavelomaticTaskItem* task = SelectedTask();
    if (!task) return;
    const std::string output = task->Settings.TargetFilePath + task->Settings.TargetFileName;
    if (FileExists(output)) OpenWithShell(output);
    else Inform("The output file does not exist.");
}

void TfrmMain::btnOpenOutputDirectoryClick(TObject*)
{
    TkvnTavelomaticTaskItem* task = SelectedTask();
    if (!task) return;
    if (DirectoryExists(task->Settings.TargetFilePath)) OpenWithShell(task->Settings.TargetFilePath);
    else Inform("The output folder does not exist.");
}

// ---- The window itself ----

void TfrmMain::imgBackMouseDown(TObject*, TMouseButton button, TShiftState, int, int)
{
    if (button != mbLeft) return;
    ReleaseCapture();
    SendMessageA(Handle(), WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
}

void TfrmMain::btnCloseClick(TObject*)
{
    Close();
}

void TfrmMain::btnMinimizeClick(TObject*)
{
    Application->Minimize();
}

// A disabled label button ignores clicks and turns grey; an enabled one returns to black.
void TfrmMain::SetLabelButtonState(TSmoothLabel* label, bool enabled)
{
    label->SetEnabled(enabled);
    label->Font()->SetColor(enabled ? clBlack : kDisabledColor);
}

void TfrmMain::SetPreviewButtons(bool play, bool stop, bool rewind, bool pause, bool resume, bool snapshot)
{
    SetLabelButtonState(btnPlay, play);
    SetLabelButtonState(btnStop, stop);
    SetLabelButtonState(btnRewind, rewind);
    SetLabelButtonState(btnPause, pause);
    SetLabelButtonState(btnResume, resume);
    SetLabelButtonState(btnSnapshot, snapshot);
}

void TfrmMain::btnAddMouseEnter(TObject* sender)
{
    auto* label = static_cast<TSmoothLabel*>(sender);
    // Disabled labels keep their grey on hover.
    if (label->Enabled()) label->Font()->SetColor(kHotColor);
}

void TfrmMain::btnAddMouseLeave(TObject* sender)
{
    auto* label = static_cast<TSmoothLabel*>(sender);
    if (label->Enabled()) label->Font()->SetColor(clBlack);
}

void TfrmMain::btnAddMouseDown(TObject* sender, TMouseButton, TShiftState, int, int)
{
    auto* label = static_cast<TSmoothLabel*>(sender);
    // A press moves the label one pixel down and right, and the release moves it back.
    label->SetBounds(label->Left() + 1, label->Top() + 1, label->Width(), label->Height());
}

void TfrmMain::btnAddMouseUp(TObject* sender, TMouseButton, TShiftState, int, int)
{
    auto* label = static_cast<TSmoothLabel*>(sender);
    label->SetBounds(label->Left() - 1, label->Top() - 1, label->Width(), label->Height());
}

void TfrmMain::ShowPage(int index)
{
    pgeMain->SetActivePageIndex(index);
    // The page index also picks the command panel: 0 shows the task commands and 1 the preview
    // commands.
    panTasksCommand->SetVisible(index == 0);
    panPreviewCommand->SetVisible(index == 1);
}

void TfrmMain::pgeMainDrawTab(TPageControl* control, int tabIndex, const TRect& rect, bool active)
{
    // A tab is drawn with its hidden caption label and the image list, with 12 passed for the
    // active tab and 8 otherwise.
    DrawPictureTab(*control, rect, panMain->Color(), *ImageList, active, tabIndex == 0 ? *labTabTasks : *labTabPreview,
                   active ? 12 : 8);
}

void TfrmMain::pgeMainChanging(TObject*, bool& allowChange)
{
    // Leaving the Tasks page is allowed only with a row selected, and leaving it starts playing
    // that task. Leaving the Preview page is always allowed and stops playback.
    if (pgeMain->ActivePageIndex() == 0) {
        allowChange = lstProject->ItemIndex() >= 0;
        if (allowChange) btnPlayClick(this);
    } else {
        allowChange = true;
        btnStopClick(this);
    }
}

void TfrmMain::Button1Click(TObject*)
{
    SetPlaybackSpeed(-1.0);
}

void TfrmMain::Button2Click(TObject*)
{
    SetPlaybackSpeed(1.0);
}
