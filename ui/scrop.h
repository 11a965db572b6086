#pragma once
// The crop window: the task's movie plays at stage size, pauses after a
// short delay, and its frame becomes the picture on which the user drags
// the crop rectangle or types its numbers; Apply hands the rectangle back.
#include <optional>

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "FastIni.h"
#include "Forms.h"
#include "Menus.h"
#include "RgnSelector.h"
#include "ScrollBox.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "UxCtrls.h"
#include "UxSlider.h"
#include "kvnFlashPreview.h"
#include "kvnTavelomaticTask.h"

// A rectangle of the stage, in its pixels.
struct TCropRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};

class TfrmCrop : public TForm {
public:
    explicit TfrmCrop(TComponent* owner);
    ~TfrmCrop() override;
    std::string ClassName() const override { return "TfrmCrop"; }

    TScrollBox* scbCrop = nullptr;
    TPanel* panRgnSelector = nullptr;
    TRgnSelector* RgnSelector = nullptr;
    TPanel* panCrop = nullptr;
    TPanel* panTools = nullptr;
    TLabel* labCropLeft = nullptr;
    TSpinEdit* edtCropLeft = nullptr;
    TLabel* labCropTop = nullptr;
    TSpinEdit* edtCropTop = nullptr;
    TLabel* labCropWidth = nullptr;
    TSpinEdit* edtCropWidth = nullptr;
    TLabel* labCropHeight = nullptr;
    TSpinEdit* edtCropHeight = nullptr;
    TUxSpeedButton* btnSelectAll = nullptr;
    TPanel* panSeek = nullptr;
    TPanel* panSeekCommands = nullptr;
    TLabel* labSeekCaption = nullptr;
    TUxSpeedButton* btnResume = nullptr;
    TUxSpeedButton* btnPause = nullptr;
    TUxSpeedButton* btnRewind = nullptr;
    TUxSpeedButton* btnPlay = nullptr;
    TUxSpeedButton* btnStop = nullptr;
    TUxSlider* trkSeek = nullptr;
    TLabel* labSeek = nullptr;
    TTimer* tmrCrop = nullptr;
    TMainMenu* MainMenu = nullptr;
    TMenuItem* menApply = nullptr;
    TMenuItem* menCancel = nullptr;
    TPopupMenu* menPopup = nullptr;
    TMenuItem* menSelectAll = nullptr;
    TStatusBar* StatusBar = nullptr;

    // What the window is opened on: a copy of the task, the stage's size
    // and the crop rectangle to start from.
    TkvnTavelomaticTaskItem FTaskItem;
    int FStageWidth = 0;
    int FStageHeight = 0;
    int FCropLeft = 0;
    int FCropTop = 0;
    int FCropWidth = 0;
    int FCropHeight = 0;
    // What Apply chose, on the stage.
    TCropRect FApplied;

    TkvnFlashPreview* FPreview = nullptr;
    bool FSeeking = false;
    double FSeekTargetTime = -1.0;
    // The movie can be sought: the slider holds its frames.
    bool FSeekable = false;

    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);
    void menApplyClick(TObject* sender);
    void menCancelClick(TObject* sender);
    void btnSelectAllClick(TObject* sender);
    // Shared by the four numbers.
    void edtCropLeftKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void edtCropLeftExit(TObject* sender);
    void RgnSelectorEdited(TObject* sender, int x, int y, int w, int h);
    void RgnSelectorMouseLeave(TObject* sender);
    void btnPlayClick(TObject* sender);
    void btnPauseClick(TObject* sender);
    void btnResumeClick(TObject* sender);
    void btnRewindClick(TObject* sender);
    void btnStopClick(TObject* sender);
    void tmrCropTimer(TObject* sender);
    void trkSeekMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void trkSeekMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
    void trkSeekMouseMove(TObject* sender, TShiftState shift, int x, int y);
    void trkSeekMouseWheelDown(TObject* sender, TShiftState shift, POINT mousePos, bool& handled);
    void trkSeekMouseWheelUp(TObject* sender, TShiftState shift, POINT mousePos, bool& handled);
    void UpdateSeekPosition(TObject* sender, int frame, double time);
    // The preview's video has played to its end.
    void PreviewVideoEnded(TObject* sender);
    void GrabBackgroundFrame();

    // The pause before the first frame is taken, in ms: the program INI
    // file's Seek key for the source's kind (SWF 50, FLV 500, F4V 1000 by
    // default); Current for a source of no known kind.
    static int RepaintDelay(TFastIniFile& ini, const TkvnFlashFileInfo& source, int current);

private:
    void BuildComponents();
    void BuildTools();
    void BuildSeek();
    void BuildMenus();
    // Over's middle, for a maximised window once it is restored.
    void CentreOn(TForm* over);
    TSpinEdit* PlaceCropEdit(const char* labelName, const char* caption, const char* name, int left, TLabel*& label);
    TUxSpeedButton* PlaceSpeedButton(TWinControl* parent, const char* name, const char* hint, const char* glyph,
                                     int left, const TNotifyEvent& click);
    void SetPreviewButtons(bool play, bool stop, bool rewind, bool pause, bool resume);
    // The numbers take the selection as the selector keeps it.
    void ShowSelection();
    // An edit's number goes to the selector; one that is no number changes
    // nothing.
    static std::optional<int> CropEditValue(TSpinEdit* edit);
    void CommitCropEdit(TSpinEdit* edit);
    bool SeekingAVideo() const;
    // The source's frame rate, for the slider's frames and seconds.
    double SourceFps() const;
    void StartSeek();
    void FinishSeek();

    // The process's sound as the window found it: the preview plays muted,
    // and closing gives every other player its sound back as it was.
    bool soundFound_ = true;
};

extern TfrmCrop* frmCrop;

// The settings window's visual selection: shows the crop window modally on
// a copy of Task over a stage of StageWidth x StageHeight, starting from
// Crop. On Apply answers True with the chosen rectangle in Crop, kept on
// the stage; otherwise Crop stays as it was.
bool ChooseCropRect(const TkvnTavelomaticTaskItem& task, int stageWidth, int stageHeight, TCropRect& crop);
