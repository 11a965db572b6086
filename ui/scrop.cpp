/*
 * Lets the user pick a crop rectangle on a movie's stage in a modal window. ChooseCropRect copies
 * the task, stage size and current rectangle into the global frmCrop and shows it. FormShow sizes
 * the region selector to the stage, starts a muted preview in panCrop and starts tmrCrop; that
 * timer's tick pauses the preview and copies the frame into the selector's background. The four
 * spin edits and the selector mirror each other. Apply reads the edits, passes the rectangle
 * through KeepRectInside, stores it in FApplied and ends the modal loop with mrOk. Dragging the
 * slider pauses the preview and, on release, plays from a frame or seeks to a time; FSeeking and
 * FSeekTargetTime keep progress reports from moving the slider until the seek lands.
 */
#include "scrop.h"

#include <cmath>

#include "FormBuilder.h"
#include "PlayerBindings.h"
#include "SysUtils.h"
#include "smain.h"
#include "ssettings.h"

TfrmCrop* frmCrop = nullptr;

namespace {

// Height of both the top tool panel and the bottom seek panel.
constexpr int kBarHeight = 34;
constexpr int kButtonWidth = 28;

}

TfrmCrop::TfrmCrop(TComponent* owner) : TForm(owner)
{
    BeginLoading();
    BuildComponents();
    EndLoading();
}

TfrmCrop::~TfrmCrop() = default;

// ---- Building ----

void TfrmCrop::BuildComponents()
{
    SetCaption("Crop... | Tavelomatic Converter");
    SetClientSize(640, 480);
    SetWindowState(wsMaximized);
    OnShow = [this](TObject* s) { FormShow(s); };
    OnClose = [this](TObject* s, TCloseAction& action) { FormClose(s, action); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };

    // Example: 480 - 2*34 - 20 for the status bar gives 392. The client alignment then fits it
    // between the bars.
    scbCrop = Place<TScrollBox>(this, this, "scbCrop", Bounds(0, kBarHeight, 640, 480 - 2 * kBarHeight - 20));
    scbCrop->SetAlign(alClient);
    scbCrop->SetColor(clWhite);

    // panRgnSelector and panCrop share the scroll box's corner. One is brought to the front at a
    // time: panCrop while the preview plays, panRgnSelector once it is paused on a still frame.
    panRgnSelector = Place<TPanel>(this, scbCrop, "panRgnSelector", Bounds(0, 0, 320, 240));
    panRgnSelector->SetBevelOuter(bvNone);
    RgnSelector = Place<TRgnSelector>(this, panRgnSelector, "RgnSelector", Bounds(0, 0, 320, 240));
    RgnSelector->SetEditMode(true);
    RgnSelector->OnEdited = [this](TObject* s, int x, int y, int w, int h) { RgnSelectorEdited(s, x, y, w, h); };
    RgnSelector->OnMouseLeave = [this](TObject* s) { RgnSelectorMouseLeave(s); };

    panCrop = Place<TPanel>(this, scbCrop, "panCrop", Bounds(0, 0, 320, 240));
    panCrop->SetBevelOuter(bvNone);
    panCrop->SetColor(clWhite);

    BuildTools();
    BuildSeek();

    tmrCrop = NewComponent<TTimer>(this, "tmrCrop");
    tmrCrop->SetEnabled(false);
    tmrCrop->SetInterval(1000);
    tmrCrop->SetOnTimer([this](TObject* s) { tmrCropTimer(s); });

    BuildMenus();

    StatusBar = Place<TStatusBar>(this, this, "StatusBar", Bounds(0, 460, 640, 20));
    StatusBar->SetAlign(alBottom);
}

TSpinEdit* TfrmCrop::PlaceCropEdit(const char* labelName, const char* caption, const char* name, int left,
                                   TLabel*& label)
{
    label = Place<TLabel>(this, panTools, labelName, Bounds(left, 10, 18, 16));
    label->SetCaption(caption);
    auto* edit = Place<TSpinEdit>(this, panTools, name, Bounds(left + 20, 6, 64, 22));
    edit->SetLimits(0, 0);
    // All four edits share these handlers; CommitCropEdit tells them apart by the sender.
    edit->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { edtCropLeftKeyDown(s, key, shift); };
    edit->OnExit = [this](TObject* s) { edtCropLeftExit(s); };
    return edit;
}

TUxSpeedButton* TfrmCrop::PlaceSpeedButton(TWinControl* parent, const char* name, const char* hint,
                                           const char* glyph, int left, const TNotifyEvent& click)
{
    return PlaceHintedButton(this, parent, name, hint, glyph, Bounds(left, 3, kButtonWidth, 28), click);
}

void TfrmCrop::BuildTools()
{
    panTools = Place<TPanel>(this, this, "panTools", Bounds(0, 0, 640, kBarHeight));
    panTools->SetAlign(alTop);
    panTools->SetBevelOuter(bvNone);
    edtCropLeft = PlaceCropEdit("labCropLeft", "X:", "edtCropLeft", 8, labCropLeft);
    edtCropTop = PlaceCropEdit("labCropTop", "Y:", "edtCropTop", 100, labCropTop);
    edtCropWidth = PlaceCropEdit("labCropWidth", "W:", "edtCropWidth", 192, labCropWidth);
    edtCropHeight = PlaceCropEdit("labCropHeight", "H:", "edtCropHeight", 284, labCropHeight);
    btnSelectAll = Place<TUxSpeedButton>(this, panTools, "btnSelectAll", Bounds(380, 4, 80, 26));
    btnSelectAll->SetCaption("&Select All");
    btnSelectAll->OnClick = [this](TObject* s) { btnSelectAllClick(s); };
}

void TfrmCrop::BuildSeek()
{
    panSeek = Place<TPanel>(this, this, "panSeek", Bounds(0, 480 - 20 - kBarHeight, 640, kBarHeight));
    panSeek->SetAlign(alBottom);
    panSeek->SetBevelOuter(bvNone);
    panSeekCommands = Place<TPanel>(this, panSeek, "panSeekCommands", Bounds(0, 0, 260, kBarHeight));
    panSeekCommands->SetAlign(alLeft);
    panSeekCommands->SetBevelOuter(bvNone);

    // btnPlay and btnStop sit hidden at the same places as Resume and Pause. Their handlers are
    // still called from FormShow and Rewind.
    btnResume = PlaceSpeedButton(panSeekCommands, "btnResume", "Resume", "CROP_RESUME", 160,
                                 [this](TObject* s) { btnResumeClick(s); });
    btnPause = PlaceSpeedButton(panSeekCommands, "btnPause", "Pause", "CROP_PAUSE", 192,
                                [this](TObject* s) { btnPauseClick(s); });
    // Pause and Rewind stay disabled until btnPlayClick has a preview running.
    btnPause->SetEnabled(false);
    btnRewind = PlaceSpeedButton(panSeekCommands, "btnRewind", "Rewind", "CROP_REWIND", 224,
                                 [this](TObject* s) { btnRewindClick(s); });
    btnRewind->SetEnabled(false);
    labSeekCaption = Place<TLabel>(this, panSeekCommands, "labSeekCaption", Bounds(8, 10, 150, 16));
    labSeekCaption->SetCaption("Seek a frame for preview:");
    btnPlay = PlaceSpeedButton(panSeekCommands, "btnPlay", "Play", "CROP_PLAY", 160,
                               [this](TObject* s) { btnPlayClick(s); });
    btnPlay->SetVisible(false);
    btnStop = PlaceSpeedButton(panSeekCommands, "btnStop", "Stop", "CROP_STOP", 192,
                               [this](TObject* s) { btnStopClick(s); });
    btnStop->SetVisible(false);

    trkSeek = Place<TUxSlider>(this, panSeek, "trkSeek", Bounds(260, 2, 126, 31));
    trkSeek->SetAlign(alClient);
    trkSeek->SetOptions(soSmooth);
    trkSeek->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        trkSeekMouseDown(s, b, sh, x, y);
    };
    trkSeek->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { trkSeekMouseMove(s, sh, x, y); };
    trkSeek->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
        trkSeekMouseUp(s, b, sh, x, y);
    };
    trkSeek->OnMouseWheelDown = [this](TObject* s, TShiftState sh, POINT p, bool& handled) {
        trkSeekMouseWheelDown(s, sh, p, handled);
    };
    trkSeek->OnMouseWheelUp = [this](TObject* s, TShiftState sh, POINT p, bool& handled) {
        trkSeekMouseWheelUp(s, sh, p, handled);
    };

    labSeek = Place<TLabel>(this, panSeek, "labSeek", Bounds(540, 10, 100, 16));
    labSeek->SetAlign(alRight);
    labSeek->SetLayout(tlCenter);
}

void TfrmCrop::BuildMenus()
{
    MainMenu = NewComponent<TMainMenu>(this, "MainMenu");
    menApply = NewComponent<TMenuItem>(this, "menApply");
    menApply->SetCaption("&Apply");
    menApply->OnClick = [this](TObject* s) { menApplyClick(s); };
    MainMenu->Items()->Add(menApply);
    menCancel = NewComponent<TMenuItem>(this, "menCancel");
    menCancel->SetCaption("&Cancel");
    menCancel->OnClick = [this](TObject* s) { menCancelClick(s); };
    MainMenu->Items()->Add(menCancel);
    SetMenu(MainMenu);

    menPopup = NewComponent<TPopupMenu>(this, "menPopup");
    menSelectAll = NewComponent<TMenuItem>(this, "menSelectAll");
    menSelectAll->SetCaption("Select &All");
    // The popup entry shares the Select All button's handler.
    menSelectAll->OnClick = [this](TObject* s) { btnSelectAllClick(s); };
    menPopup->Items()->Add(menSelectAll);
    RgnSelector->SetPopupMenu(menPopup);
}

// ---- Showing and closing ----

int TfrmCrop::RepaintDelay(TFastIniFile& ini, const TkvnFlashFileInfo& source, int current)
{
    // Picks the delay, in ms, between a preview starting or being sought and its frame being
    // grabbed. Every SWF form reads one key (default 50); FLV version 1 reads another (default
    // 500), and version 2 a third (default 1000). Any other format keeps the timer's current
    // interval, which starts at 1000.
    switch (source.FileFormat) {
    case fmtFWS:
    case fmtCWS:
    case fmtZWS:
    case fmtEXEFWS:
    case fmtEXECWS:
    case fmtEXEZWS: return ini.ReadInteger("Seek", "WaitingForRepaint_SWF", 50);
    case fmtFLV:
        if (source.Version == 1) return ini.ReadInteger("Seek", "WaitingForRepaint_FLV", 500);
        if (source.Version == 2) return ini.ReadInteger("Seek", "WaitingForRepaint_F4V", 1000);
        return current;
    default: return current;
    }
}

void TfrmCrop::CentreOn(TForm* over)
{
    if (!over) return;
    // Not maximised: the window is centred over `over` at its current size.
    if (WindowState() != wsMaximized) {
        SetBounds(over->Left() + (over->Width() - Width()) / 2, over->Top() + (over->Height() - Height()) / 2,
                  Width(), Height());
        return;
    }
    // Maximised, the window is centred where it goes when restored. That
    // place is kept in the coordinates of the monitor's work area.
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // If either query fails, the placement is left untouched.
    if (!GetWindowPlacement(Handle(), &place) ||
        !GetMonitorInfoA(MonitorFromWindow(Handle(), MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    RECT& normal = place.rcNormalPosition;
    // Example: an owner at left 100 and 800 wide, with a normal width of 600, gives 200 on screen.
    // With the work area starting at 40, that becomes 160.
    const int left = over->Left() + (over->Width() - RectWidth(normal)) / 2 - monitor.rcWork.left;
    const int top = over->Top() + (over->Height() - RectHeight(normal)) / 2 - monitor.rcWork.top;
    // Moves the restored rectangle without changing its size.
    OffsetRect(&normal, left - normal.left, top - normal.top);
    SetWindowPlacement(Handle(), &place);
}

void TfrmCrop::FormShow(TObject*)
{
    CentreOn(frmSettings);
    // Audio is process-wide: the state found here is put back in FormClose.
    soundFound_ = GetAudioEnabled();
    FSeeking = false;
    // -1 means no seek target; UpdateSeekPosition ignores time reports while seeking without one.
    FSeekTargetTime = -1.0;

    panRgnSelector->SetBounds(0, 0, FStageWidth, FStageHeight);
    RgnSelector->SetBounds(0, 0, FStageWidth, FStageHeight);
    // The selection starts from the rectangle ChooseCropRect was given.
    RgnSelector->SetSelection(Bounds(FCropLeft, FCropTop, FCropWidth, FCropHeight));
    ShowSelection();

    const TkvnFlashFileInfo& source = FTaskItem.Settings.FileInfo;
    trkSeek->SetMaxValue(source.FrameCount);
    // The slider keeps its range for a count it cannot hold (a single frame,
    // or none known): such a movie is not sought.
    FSeekable = trkSeek->MaxValue() == source.FrameCount;
    // The slider counts frames from 1.
    trkSeek->SetValue(1);
    labSeek->SetCaption(IntToStr(trkSeek->Value()) + " / " + IntToStr(source.FrameCount));

    // The background is sized to the stage before any frame is grabbed into it.
    RgnSelector->BgPicture()->Bitmap().SetSize(FStageWidth, FStageHeight);
    RgnSelector->Invalidate();

    btnPlayClick(this);

    TAppIniFile ini;
    // The timer's first tick pauses the new preview and grabs its frame after this format's delay.
    tmrCrop->SetInterval(RepaintDelay(ini, source, tmrCrop->Interval()));
    tmrCrop->SetEnabled(true);
}

void TfrmCrop::FormClose(TObject*, TCloseAction&)
{
    // The timer stops first, so no tick reaches the preview once it is freed.
    tmrCrop->SetEnabled(false);
    StopAndFreePreview(FPreview);
    // Muting is the process's: the other players get back what they had.
    SetAudioEnabled(soundFound_);
}

void TfrmCrop::FormDestroy(TObject*)
{
    try {
        // Exceptions are swallowed so the form's destruction goes on.
        StopAndFreePreview(FPreview);
    } catch (...) {
    }
}

// ---- The rectangle ----

void TfrmCrop::ShowSelection()
{
    // The edits show the selection as the selector holds it after each change.
    edtCropLeft->SetValue(RgnSelector->SelectionX());
    edtCropTop->SetValue(RgnSelector->SelectionY());
    edtCropWidth->SetValue(RgnSelector->SelectionW());
    edtCropHeight->SetValue(RgnSelector->SelectionH());
}

void TfrmCrop::RgnSelectorEdited(TObject*, int x, int y, int w, int h)
{
    edtCropLeft->SetValue(x);
    edtCropTop->SetValue(y);
    edtCropWidth->SetValue(w);
    edtCropHeight->SetValue(h);
}

// The edit's number, or none when its text is no number.
std::optional<int> TfrmCrop::CropEditValue(TSpinEdit* edit)
{
    try {
        // Text that is no number raises EConvertError; any other exception is passed on.
        return edit->Value();
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

void TfrmCrop::CommitCropEdit(TSpinEdit* edit)
{
    const std::optional<int> typed = CropEditValue(edit);
    // Text that is no number leaves the selector unchanged and the edit's text in place.
    if (!typed) return;
    const int value = *typed;
    if (edit == edtCropLeft) RgnSelector->SetSelectionX(value);
    else if (edit == edtCropTop) RgnSelector->SetSelectionY(value);
    else if (edit == edtCropWidth) RgnSelector->SetSelectionW(value);
    else if (edit == edtCropHeight) RgnSelector->SetSelectionH(value);
    ShowSelection();
}

void TfrmCrop::edtCropLeftKeyDown(TObject* sender, WORD& key, TShiftState)
{
    // Enter commits the edit; leaving it commits too.
    if (key == VK_RETURN) CommitCropEdit(static_cast<TSpinEdit*>(sender));
}

void TfrmCrop::edtCropLeftExit(TObject* sender)
{
    CommitCropEdit(static_cast<TSpinEdit*>(sender));
}

void TfrmCrop::btnSelectAllClick(TObject*)
{
    // The selector's size is the stage size set in FormShow, so this selects the whole stage.
    RgnSelector->SetSelection(Bounds(0, 0, RgnSelector->Width(), RgnSelector->Height()));
    ShowSelection();
}

void TfrmCrop::RgnSelectorMouseLeave(TObject*)
{
    RgnSelector->SetCursor(crDefault);
}

void TfrmCrop::menApplyClick(TObject*)
{
    // All four are read before the selection is set: committing one edit
    // rewrites the others from the selection, and would lose a number typed
    // into them but not yet committed.
    RgnSelector->SetSelection(Bounds(CropEditValue(edtCropLeft).value_or(RgnSelector->SelectionX()),
                                     CropEditValue(edtCropTop).value_or(RgnSelector->SelectionY()),
                                     CropEditValue(edtCropWidth).value_or(RgnSelector->SelectionW()),
                                     CropEditValue(edtCropHeight).value_or(RgnSelector->SelectionH())));
    ShowSelection();
    // The TRect's edges become left, top, width and height. Example: left 10 and right 110 give a
    // width of 100.
    const TRect crop = KeepRectInside(RgnSelector->Selection(), FStageWidth, FStageHeight);
    FApplied = TCropRect{crop.left, crop.top, RectWidth(crop), RectHeight(crop)};
    // Ends the modal loop; ChooseCropRect copies FApplied only on mrOk.
    SetModalResult(mrOk);
}

void TfrmCrop::menCancelClick(TObject*)
{
    // Closing without mrOk makes ChooseCropRect return false and leave the caller's rectangle
    // unchanged.
    Close();
}

// ---- The preview ----

void TfrmCrop::SetPreviewButtons(bool play, bool stop, bool rewind, bool pause, bool resume)
{
    btnPlay->SetEnabled(play);
    btnStop->SetEnabled(stop);
    btnRewind->SetEnabled(rewind);
    btnPause->SetEnabled(pause);
    btnResume->SetEnabled(resume);
}

void TfrmCrop::btnPlayClick(TObject*)
{
    TBusyCursor hourglass;
    // Any earlier preview is freed, so Play and Rewind always start a new one.
    StopAndFreePreview(FPreview);
    FPreview = frmMain->CreateTaskPreview(panCrop);
    // With no preview, the buttons and slider keep their state.
    if (!FPreview) return;
    FPreview->OnTimer = [this](TObject* s, int frame, double time) { UpdateSeekPosition(s, frame, time); };
    FPreview->OnFLVComplete = [this](TObject* s) { PreviewVideoEnded(s); };
    try {
        frmMain->SetPreviewSize(FPreview, FStageWidth, FStageHeight, -1);
        FPreview->LoadMovie(FTaskItem.SourceFileName, FTaskItem.SourceFileVars, -1.0, FTaskItem.Settings.WMode);
        FPreview->Play();
        // Muting follows Play; the timer tick mutes again before pausing.
        FPreview->SetMute(true);
        panCrop->BringToFront();
        // The order is Play, Stop, Rewind, Pause, Resume: only Stop, Rewind and Pause are enabled
        // while the preview plays.
        SetPreviewButtons(false, true, true, true, false);
        trkSeek->SetValue(0);
        // A movie FormShow found unseekable keeps the slider disabled.
        trkSeek->SetEnabled(FSeekable);
    } catch (const Exception&) {
    }
}

void TfrmCrop::tmrCropTimer(TObject*)
{
    // A one-shot tick: it turns itself off, and FinishSeek turns it back on so a grab follows each
    // seek.
    tmrCrop->SetEnabled(false);
    if (FPreview) FPreview->SetMute(true);
    btnPauseClick(this);
}

void TfrmCrop::btnPauseClick(TObject*)
{
    if (!FPreview) return;
    // Progress reports met on the way move nothing.
    FSeeking = true;
    try {
        FPreview->Pause();
        GrabBackgroundFrame();
    } catch (const Exception&) {
    }
    btnPause->SetEnabled(false);
    btnResume->SetEnabled(true);
    // Set only after the pause and the grab have both been tried.
    FSeeking = false;
}

void TfrmCrop::GrabBackgroundFrame()
{
    // If no frame comes back, the earlier background stays.
    if (std::unique_ptr<TBitmap> frame = FPreview->GetFrameBitmap()) RgnSelector->BgPicture()->SetGraphic(frame.get());
    RgnSelector->Invalidate();
    // The still frame, with the selection over it, now covers the playing preview.
    panRgnSelector->BringToFront();
}

void TfrmCrop::btnResumeClick(TObject*)
{
    if (!FPreview) return;
    try {
        FPreview->Resume();
    } catch (const Exception&) {
    }
    // The moving preview is shown over the selector again.
    panCrop->BringToFront();
    btnPause->SetEnabled(true);
    btnResume->SetEnabled(false);
}

void TfrmCrop::btnStopClick(TObject*)
{
    StopAndFreePreview(FPreview);
    // The order is Play, Stop, Rewind, Pause, Resume: only Play is enabled once the preview is
    // freed.
    SetPreviewButtons(true, false, false, false, false);
    trkSeek->SetValue(0);
    trkSeek->SetEnabled(false);
}

void TfrmCrop::btnRewindClick(TObject* sender)
{
    StopAndFreePreview(FPreview);
    btnPlayClick(sender);
}

// ---- Seeking ----

double TfrmCrop::SourceFps() const
{
    return FTaskItem.Settings.FileInfo.FPS;
}

bool TfrmCrop::SeekingAVideo() const
{
    // A preview that reports FLV ready is sought by time; any other by frame.
    return FPreview && FPreview->IsFLVReady();
}

void TfrmCrop::StartSeek()
{
    // A second mouse-down or wheel turn during a seek is ignored.
    if (!FPreview || FSeeking) return;
    FSeeking = true;
    FSeekTargetTime = -1.0;
    try {
        FPreview->Pause();
    } catch (const Exception&) {
    }
}

void TfrmCrop::FinishSeek()
{
    if (!FPreview || !FSeeking) return;
    try {
        if (!SeekingAVideo()) {
            // Frame seeks happen at once, so the seek ends here.
            FPreview->PlayFromFrame(trkSeek->Value());
            FSeeking = false;
        } else if (SourceFps() > 0) {
            // The seek stays open until a time report at or past this target arrives, or the video
            // ends.
            FSeekTargetTime = FrameSeconds(trkSeek->Value(), SourceFps());
            FPreview->SeekTime(FSeekTargetTime);
        } else {
            // A video whose rate the file did not tell has no time to go to.
            FSeeking = false;
        }
        FPreview->Resume();
    } catch (const Exception&) {
        // A seek the preview refused must not leave the slider waiting for
        // it: the next one starts afresh.
        FSeeking = false;
    }
    // After the format's delay, the tick pauses the preview again and grabs the frame it reached.
    tmrCrop->SetEnabled(true);
}

void TfrmCrop::trkSeekMouseDown(TObject*, TMouseButton, TShiftState, int, int)
{
    StartSeek();
}

void TfrmCrop::trkSeekMouseWheelDown(TObject*, TShiftState, POINT, bool&)
{
    StartSeek();
}

void TfrmCrop::trkSeekMouseMove(TObject*, TShiftState, int, int)
{
    // Only during a drag does the label follow the slider; otherwise progress reports set it.
    if (!FSeeking) return;
    if (SeekingAVideo())
        labSeek->SetCaption(FormatTenths(FrameSeconds(trkSeek->Value(), SourceFps())) + " seconds");
    else
        labSeek->SetCaption(IntToStr(trkSeek->Value()) + "/" + IntToStr(trkSeek->MaxValue()) + " frame");
}

void TfrmCrop::trkSeekMouseUp(TObject*, TMouseButton, TShiftState, int, int)
{
    FinishSeek();
}

void TfrmCrop::trkSeekMouseWheelUp(TObject*, TShiftState, POINT, bool&)
{
    FinishSeek();
}

void TfrmCrop::UpdateSeekPosition(TObject*, int frame, double time)
{
    // A non-negative time marks a video report; frame-based movies report a negative time.
    if (time >= 0) {
        if (FSeeking) {
            // Reports from before the target are positions the video is leaving. The first one at
            // or past the target ends the seek.
            if (FSeekTargetTime < 0 || time < FSeekTargetTime) return;
            FSeeking = false;
        }
        // Example: 2.5 seconds at 24 fps sets the slider to frame 60.
        trkSeek->SetValue(static_cast<int>(std::lround(time * SourceFps())));
        labSeek->SetCaption(FormatTenths(time) + " seconds");
        return;
    }
    // The slider shows the frames counted from 1.
    if (FSeeking || frame < 0) return;
    // Frames come zero-based: frame 0 is shown as 1.
    trkSeek->SetValue(frame + 1);
    labSeek->SetCaption(IntToStr(trkSeek->Value()) + " frame");
}

void TfrmCrop::PreviewVideoEnded(TObject*)
{
    // A seek sent to the video's end, or past it, gets no report at or past
    // its time: the end is where it went.
    if (FSeekTargetTime >= 0) FSeeking = false;
}

// ---- The settings window's door ----

bool ChooseCropRect(const TkvnTavelomaticTaskItem& task, int stageWidth, int stageHeight, TCropRect& crop)
{
    // frmCrop must already exist; the task and rectangle are copied into it before ShowModal,
    // where FormShow reads them.
    frmCrop->FTaskItem.CopyFrom(task);
    frmCrop->FStageWidth = stageWidth;
    frmCrop->FStageHeight = stageHeight;
    frmCrop->FCropLeft = crop.Left;
    frmCrop->FCropTop = crop.Top;
    frmCrop->FCropWidth = crop.Width;
    frmCrop->FCropHeight = crop.Height;
    // The caller's rectangle changes only when Apply ended the window.
    if (frmCrop->ShowModal() != mrOk) return false;
    crop = frmCrop->FApplied;
    return true;
}
