#pragma once
// The main window: the task list with its thumbnails, the source and output
// information of the selected task, the preview with seek, snapshot and
// mute, the project file, and the doors to the add, settings and
// conversion windows. A borderless window cut to the outline of its skin.
#include <windows.h>

#include <memory>
#include <string>

#include "BMSlider.h"
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FlagScope.h"
#include "Forms.h"
#include "IPC.h"
#include "ImageList.h"
#include "ScrollBox.h"
#include "SkPopupMenu.h"
#include "SmoothCtrls.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "UxCtrls.h"
#include "cDIBFormShaper.h"
#include "epMorph.h"
#include "kvnFlashPreview.h"
#include "kvnListBox.h"
#include "kvnSavePictureDialog.h"

class TfrmMain : public TForm {
public:
    explicit TfrmMain(TComponent* owner);
    ~TfrmMain() override;
    std::string ClassName() const override { return "TfrmMain"; }

    TImage* imgBack = nullptr;
    TDIBFormShaper* sknShaper = nullptr;
    TepMorphButton* btnMinimize = nullptr;
    TepMorphButton* btnClose = nullptr;
    TepMorphButton* btnConvert = nullptr;
    TSmoothLabel* btnAdd = nullptr;
    TSmoothLabel* btnRemove = nullptr;
    TSmoothLabel* btnClear = nullptr;
    TSmoothLabel* btnSettings = nullptr;
    TSmoothLabel* btnHelp = nullptr;
    TSmoothLabel* btnPlay = nullptr;
    TSmoothLabel* btnStop = nullptr;
    TSmoothLabel* btnRewind = nullptr;
    TSmoothLabel* btnPause = nullptr;
    TSmoothLabel* btnResume = nullptr;
    TSmoothLabel* btnSnapshot = nullptr;
    TSmoothLabel* labSummary = nullptr;
    TSmoothLabel* labSourceFileInformation = nullptr;
    TSmoothLabel* labTaskSettings = nullptr;
    TLabel* labSrcName = nullptr;
    TLabel* labSrcSize = nullptr;
    TLabel* labSrcType = nullptr;
    TLabel* labSrcVersion = nullptr;
    TLabel* labSrcTotalFrames = nullptr;
    TLabel* labSrcFPS = nullptr;
    TLabel* labSrcWidthxHeight = nullptr;
    TLabel* labFileFormat = nullptr;
    TLabel* labCodec = nullptr;
    TLabel* labSequenceMode = nullptr;
    TLabel* labFPS = nullptr;
    TLabel* labWidthxHeight = nullptr;
    TLabel* labDuration = nullptr;
    TUxLabel* labPreviewProgress = nullptr;
    TepBMPSlider* trkSeek = nullptr;
    TImage* imgHThumb1 = nullptr;
    TImage* imgHThumb2 = nullptr;
    TPanel* panMain = nullptr;
    TPageControl* pgeMain = nullptr;
    TTabSheet* tabTasks = nullptr;
    TTabSheet* tabPreview = nullptr;
    TSmoothLabel* labTabTasks = nullptr;
    TSmoothLabel* labTabPreview = nullptr;
    TkvnListBox* lstProject = nullptr;
    TScrollBox* scbPreview = nullptr;
    TPanel* panPreview = nullptr;
    TPanel* panTasksCommand = nullptr;
    TUxSpeedButton* btnMoveUp = nullptr;
    TUxSpeedButton* btnMoveDown = nullptr;
    TUxSpeedButton* btnCheckAll = nullptr;
    TUxSpeedButton* btnUncheckAll = nullptr;
    TUxSpeedButton* btnOpenOutputFile = nullptr;
    TUxSpeedButton* btnOpenOutputDirectory = nullptr;
    TPanel* panPreviewCommand = nullptr;
    TUxSpeedButton* sbPreviewFit = nullptr;
    TUxSpeedButton* btnMute = nullptr;
    TImageList* ImageList = nullptr;
    TTimer* tmrShow = nullptr;
    TIPCClient* IPCClientCount = nullptr;
    TkvnSavePictureDialog* dlgSnapshot = nullptr;
    TskPopupMenu* menPopup = nullptr;
    TMenuItem* menAdd = nullptr;
    TMenuItem* menRemove = nullptr;
    TMenuItem* menClear = nullptr;
    TMenuItem* menSettings = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;

    // The project differs from its file.
    bool FProjectModified = false;
    // The selected task's preview, or a thumbnail renderer during a load.
    TkvnFlashPreview* FTaskPreview = nullptr;
    // Loops the silent movie off the window for the whole run.
    TkvnFlashPreview* FSilentPreview = nullptr;
    bool FSeeking = false;
    double FSeekTargetTime = -1.0;
    // The selected movie can be sought: the slider holds its frames.
    bool FSeekable = false;

    void CheckSoundCard();
    TkvnFlashPreview* CreateTaskPreview(TWinControl* panel);
    void SetPreviewSize(TkvnFlashPreview* preview, int width, int height, int backgroundColor);
    // A new bitmap of the movie's first frame (the caller owns it), or null.
    std::unique_ptr<TBitmap> RenderTaskThumbnail(TkvnFlashPreview* preview, const std::string& movieFile,
                                                 const std::string& flashVars, const std::string& wmode);
    // False, after telling the user, when the file could not be written.
    bool SaveProject(const std::string& fileName);
    // True when the file held at least one task.
    bool LoadProject(const std::string& fileName);
    void ShowTaskInfo(TkvnTavelomaticTaskItem* task);
    // The two lines of a task's row.
    static void BuildTaskLines(const TkvnTavelomaticTaskItem& task, TStrings& lines);

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);
    void tmrShowTimer(TObject* sender);
    void btnAddClick(TObject* sender);
    void btnRemoveClick(TObject* sender);
    void btnClearClick(TObject* sender);
    void btnSettingsClick(TObject* sender);
    void btnHelpClick(TObject* sender);
    void btnConvertClick(TObject* sender);
    void btnMoveUpClick(TObject* sender);
    void btnMoveDownClick(TObject* sender);
    void btnCheckAllClick(TObject* sender);
    void btnUncheckAllClick(TObject* sender);
    void btnOpenOutputFileClick(TObject* sender);
    void btnOpenOutputDirectoryClick(TObject* sender);
    void lstProjectClick(TObject* sender);
    void lstProjectClickCheck(TObject* sender);
    void lstProjectDblClick(TObject* sender);
    void lstProjectKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void pgeMainDrawTab(TPageControl* control, int tabIndex, const TRect& rect, bool active);
    void pgeMainChanging(TObject* sender, bool& allowChange);
    void imgBackMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void btnCloseClick(TObject* sender);
    void btnMinimizeClick(TObject* sender);
    void btnAddMouseEnter(TObject* sender);
    void btnAddMouseLeave(TObject* sender);
    void btnAddMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void btnAddMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void Button1Click(TObject* sender);
    void Button2Click(TObject* sender);

    // The preview page.
    void btnPlayClick(TObject* sender);
    void btnStopClick(TObject* sender);
    void btnRewindClick(TObject* sender);
    void btnPauseClick(TObject* sender);
    void btnResumeClick(TObject* sender);
    void btnSnapshotClick(TObject* sender);
    void btnMuteClick(TObject* sender);
    void sbPreviewFitClick(TObject* sender);
    void trkSeekMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void trkSeekThumbMouseDown(TObject* sender);
    void trkSeekMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void trkSeekThumbMouseUp(TObject* sender);
    void trkSeekThumbMouseMove(TObject* sender);
    void UpdatePreviewProgress(TObject* sender, int frame, double time);
    // The preview's video has played to its end.
    void PreviewVideoEnded(TObject* sender);
    // Writes Bitmap to FileName in the picture format its extension names.
    static bool WriteSnapshot(TBitmap& bitmap, const std::string& fileName);

private:
    void BuildComponents();
    void BuildCommandLabels();
    void BuildInformation();
    void BuildSeek();
    void BuildPages();
    void BuildTaskCommands();
    void BuildPreviewCommands();
    void BuildOthers();
    void BuildPopupMenu();
    TSmoothLabel* PlaceLabelButton(TWinControl* parent, const char* name, const char* caption, int left, int top,
                                   const TNotifyEvent& click);
    TLabel* PlaceInfoLabel(const char* name, int top, int height = 17);
    TUxSpeedButton* PlaceSpeedButton(TWinControl* parent, const char* name, const char* hint, const char* glyph,
                                     int left, const TNotifyEvent& click);
    TepMorphButton* PlaceMorphButton(const char* name, const char* pictures, RECT bounds, const TNotifyEvent& click);
    void SetLabelButtonState(TSmoothLabel* label, bool enabled);
    void SetPreviewButtons(bool play, bool stop, bool rewind, bool pause, bool resume, bool snapshot);
    void ResetPreviewAfterRemoval();
    TkvnTavelomaticTaskItem* SelectedTask();
    void SetSeekThumb(TImage* picture);
    void ShowPage(int index);
    void ShowSeekPosition(double seconds);
    bool SeekingAVideo() const;
    void SetPreviewPaused(bool paused);
    // A seek sent to the video has come where it went.
    void FinishVideoSeek();
    // Stops and frees the preview, errors ignored, and ends a seek.
    void FreeTaskPreview();

    std::unique_ptr<TkvnSavePictureDialog> snapshotDialog_;
    // A loop that lets messages through runs (see TCommandLock).
    bool busy_ = false;
    friend class TCommandLock;
};

extern TfrmMain* frmMain;

// Held while a loop lets messages through: the window takes no input
// meanwhile, so no click runs a command over what the loop is working on
// (and none starts the loop a second time). The focus comes back
// afterwards.
class TCommandLock {
public:
    explicit TCommandLock(TfrmMain& form);
    ~TCommandLock();
    TCommandLock(const TCommandLock&) = delete;
    TCommandLock& operator=(const TCommandLock&) = delete;

private:
    TFlagScope busy_;
    HWND window_ = nullptr;
    HWND focus_ = nullptr;
};

// Runs before any window exists: reads the program INI file's
// FlashPlayer/Source ("internal" when empty, and written back when the file
// can be written) and, for "internal", hands the player module stored in
// Resources' BIN/PLAYERMODULE to the loader; any other value leaves the
// system's registered player.
void InitializeMainWindowUnit(HINSTANCE resources);

// Stops Preview and frees it, a failing stop ignored, and clears the
// reference; nothing without one.
void StopAndFreePreview(TkvnFlashPreview*& preview);

// A flat button of a window's command bar at Bounds, showing Hint and the
// resource bitmap named Glyph (none for a null name).
TUxSpeedButton* PlaceHintedButton(TComponent* owner, TWinControl* parent, const char* name, const char* hint,
                                  const char* glyph, const TRect& bounds, const TNotifyEvent& click);

// A number rounded to tenths (halves to even) in the general format: 25,
// 29.97 -> 30, 12.345 -> 12.3.
std::string FormatTenths(double value);
// Where frame Frame of a video of Fps frames a second starts, in seconds;
// 0 without a rate.
double FrameSeconds(int frame, double fps);
