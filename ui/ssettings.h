#pragma once
// The settings of one task: the input (source variables, replacement
// sound, stage, crop, start and stop, FSCommand control), the output (file,
// preset, codecs and their values, ripped sound, watermarks) and the
// advanced settings, edited on a task of the window's own that the main
// window copies in and takes back on OK.
#include <memory>

#include "ComCtrls.h"
#include "CurrEdit.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "ImageList.h"
#include "PresetFiles.h"
#include "SmoothCtrls.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "kvnColorDialog.h"
#include "kvnExComboBox.h"
#include "kvnFontDialog.h"
#include "kvnOpenDialog.h"
#include "kvnOpenPictureDialog.h"
#include "kvnSaveDialog.h"
#include "kvnTaskFiles.h"
#include "kvnTavelomaticTask.h"

class TfrmSettings : public TForm {
public:
    explicit TfrmSettings(TComponent* owner);
    std::string ClassName() const override { return "TfrmSettings"; }

    // ---- Components, in the order they are built
    TPanel* panMain = nullptr;
    TPageControl* pgeSettings = nullptr;
    TTabSheet* tabInputSettings = nullptr;
    TTabSheet* tabOutputSettings = nullptr;
    TTabSheet* tabAdvancedSettings = nullptr;
    TSmoothLabel* labTabInputSettings = nullptr;
    TSmoothLabel* labTabOutputSettings = nullptr;
    TSmoothLabel* labTabAdvancedSettings = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;
    TImageList* ImageList = nullptr;

    // The input page.
    TGroupBox* grpSource = nullptr;
    TLabel* labSourceFileName = nullptr;
    TEdit* edtSourceFileName = nullptr;
    TLabel* labSourceFileVars = nullptr;
    TEdit* edtSourceFileVars = nullptr;
    TCheckBox* chkAudioReplaced = nullptr;
    TEdit* edtReplacedAudioFileName = nullptr;
    TButton* btnReplacedAudioFileName = nullptr;
    TGroupBox* grpStage = nullptr;
    TLabel* labStageSize = nullptr;
    TComboBox* cbxStageSize = nullptr;
    TUxCalcEdit* edtStageWidth = nullptr;
    TLabel* labStageSizeX = nullptr;
    TUxCalcEdit* edtStageHeight = nullptr;
    TLabel* labStageBackgroundColor = nullptr;
    TPanel* panStageBackgroundColor = nullptr;
    TButton* btnStageBackgroundColor = nullptr;
    TCheckBox* chkFrameCropped = nullptr;
    TLabel* labFrameCropped = nullptr;
    TButton* btnFrameCropped = nullptr;
    TGroupBox* grpSequence = nullptr;
    TLabel* labSequenceMode = nullptr;
    TComboBox* cbxSequenceMode = nullptr;
    TLabel* labDurationOfWaitingForward = nullptr;
    TUxCalcEdit* edtDurationOfWaitingForward = nullptr;
    TLabel* labDurationOfWaitingForwardUnit = nullptr;
    TGroupBox* grpStartConverting = nullptr;
    TRadioButton* rdoFrameNumberOfStartConverting = nullptr;
    TSpinEdit* edtFrameNumberOfStartConverting = nullptr;
    TButton* btnFrameNumberOfStartConverting = nullptr;
    TRadioButton* rdoDurationBeforeStartConverting = nullptr;
    TUxCalcEdit* edtDurationBeforeStartConverting = nullptr;
    TLabel* labDurationBeforeStartConvertingUnit = nullptr;
    TGroupBox* grpStopConverting = nullptr;
    TCheckBox* chkFrameNumberOfStopConverting = nullptr;
    TSpinEdit* edtFrameNumberOfStopConverting = nullptr;
    TButton* btnFrameNumberOfStopConverting = nullptr;
    TCheckBox* chkDurationOfConverting = nullptr;
    TUxCalcEdit* edtDurationOfConverting = nullptr;
    TLabel* labDurationOfConvertingUnit = nullptr;
    TGroupBox* grpFSCommand = nullptr;
    TCheckBox* chkFSCommandEnabled = nullptr;
    TLabel* labFSCommandStart = nullptr;
    TEdit* edtFSCommandStart = nullptr;
    TLabel* labFSCommandStop = nullptr;
    TEdit* edtFSCommandStop = nullptr;
    TLabel* labFSCommandPause = nullptr;
    TEdit* edtFSCommandPause = nullptr;
    TLabel* labFSCommandResume = nullptr;
    TEdit* edtFSCommandResume = nullptr;

    // The output page.
    TLabel* labTargetFileName = nullptr;
    TEdit* edtTargetFileName = nullptr;
    TButton* btnTargetFileName = nullptr;
    TGroupBox* grpPreset = nullptr;
    TkvnExComboBox* ecbxPreset = nullptr;
    TButton* btnPreset = nullptr;
    TPanel* panPreset = nullptr;
    TLabel* labTargetFileFormat = nullptr;
    TComboBox* cbxTargetFileFormat = nullptr;
    TButton* btnReloadPreset = nullptr;
    TButton* btnPresetSaveAs = nullptr;
    TImageList* imglClass = nullptr;
    TImageList* imglContent = nullptr;
    TImage* imgFocusedArrow = nullptr;
    TImage* imgSelectedArrow = nullptr;
    TImage* imgFocusedDelete = nullptr;
    TImage* imgSelectedDelete = nullptr;
    TGroupBox* grpVideo = nullptr;
    TLabel* labVideoCodec = nullptr;
    TComboBox* cbxVideoCodec = nullptr;
    TLabel* labVideoBitrate = nullptr;
    TComboBox* cbxVideoBitrate = nullptr;
    TPanel* panVideoBitrate = nullptr;
    TUxCalcEdit* edtVideoBitrate = nullptr;
    TLabel* labVideoBitrateUnit = nullptr;
    TLabel* labFPS = nullptr;
    TComboBox* cbxFPS = nullptr;
    TPanel* panFPS = nullptr;
    TUxCalcEdit* edtFPS = nullptr;
    TLabel* labVideoSize = nullptr;
    TComboBox* cbxVideoSize = nullptr;
    TPanel* panVideoSize = nullptr;
    TUxCalcEdit* edtVideoWidth = nullptr;
    TLabel* labVideoSizeX = nullptr;
    TUxCalcEdit* edtVideoHeight = nullptr;
    TLabel* labAspectRatioMode = nullptr;
    TComboBox* cbxAspectRatioMode = nullptr;
    TCheckBox* chkTransparent = nullptr;
    TGroupBox* grpAudio = nullptr;
    TCheckBox* chkAudioIncluded = nullptr;
    TLabel* labAudioCodec = nullptr;
    TComboBox* cbxAudioCodec = nullptr;
    TLabel* labAudioBitrate = nullptr;
    TComboBox* cbxAudioBitrate = nullptr;
    TLabel* labSampleRate = nullptr;
    TComboBox* cbxSampleRate = nullptr;
    TLabel* labSampleBits = nullptr;
    TComboBox* cbxSampleBits = nullptr;
    TLabel* labChannels = nullptr;
    TComboBox* cbxChannels = nullptr;
    TCheckBox* chkAudioRipped = nullptr;
    TEdit* edtRippedAudioFileName = nullptr;
    TButton* btnRippedAudioFileName = nullptr;
    TGroupBox* grpWatermark = nullptr;
    TCheckBox* chkWatermarkIncluded = nullptr;
    TLabel* labWatermarkImage = nullptr;
    TEdit* edtWatermarkImage = nullptr;
    TButton* btnWatermarkImage = nullptr;
    TLabel* labWatermarkImagePosition = nullptr;
    TComboBox* cbxWatermarkImagePosition = nullptr;
    TLabel* labWatermarkImageX = nullptr;
    TSpinEdit* edtWatermarkImageX = nullptr;
    TLabel* labWatermarkImageY = nullptr;
    TSpinEdit* edtWatermarkImageY = nullptr;
    TLabel* labWatermarkText = nullptr;
    TEdit* edtWatermarkText = nullptr;
    TButton* btnWatermarkTextFont = nullptr;
    TLabel* labWatermarkTextPosition = nullptr;
    TComboBox* cbxWatermarkTextPosition = nullptr;
    TLabel* labWatermarkTextX = nullptr;
    TSpinEdit* edtWatermarkTextX = nullptr;
    TLabel* labWatermarkTextY = nullptr;
    TSpinEdit* edtWatermarkTextY = nullptr;

    // The advanced page.
    TGroupBox* grpCapture = nullptr;
    TLabel* labCaptureMode = nullptr;
    TComboBox* cbxCaptureMode = nullptr;
    TLabel* labFlashInterpreter = nullptr;
    TComboBox* cbxFlashInterpreter = nullptr;
    TLabel* labWindowMode = nullptr;
    TComboBox* cbxWindowMode = nullptr;
    TGroupBox* grpDebug = nullptr;
    TLabel* labSlowSpeed = nullptr;
    TComboBox* cbxSlowSpeed = nullptr;
    TUxCalcEdit* edtSlowSpeed = nullptr;

    // The common dialogs, centred on this window.
    std::unique_ptr<TkvnOpenDialog> dlgOpen;
    std::unique_ptr<TkvnSaveDialog> dlgSave;
    std::unique_ptr<TkvnFontDialog> dlgFont;
    std::unique_ptr<TkvnColorDialog> dlgColor;
    std::unique_ptr<TkvnOpenPictureDialog> dlgOpenPicture;

    // ---- The task and what is being edited
    // The task being edited: the main window copies a row's task in and
    // takes it back when the window answers OK.
    TkvnTavelomaticTaskItem FTaskItem;
    TkvnTavelomaticSettings* FSettings = nullptr;
    TkvnFlashFileInfo* FFileInfo = nullptr;
    TkvnAudioSettings* FAudioSettings = nullptr;
    TkvnVideoSettings* FVideoSettings = nullptr;
    // The crop rectangle being edited, in stage pixels.
    int CropLeft = 0;
    int CropTop = 0;
    int CropWidth = 0;
    int CropHeight = 0;
    // The preset in force: class id, a comma and content id.
    std::string PresetRef;
    // The classes and presets of both preset files, shown by ecbxPreset.
    TPresetTree FPresets;

    void TaskToControls();
    void ControlsToTask();
    // The task's settings as OK would store them, the working task unchanged.
    TkvnTavelomaticSettings SettingsShown();
    // A stage the player cannot draw, or a size the target's encoders cannot
    // write it at (the grabbed frames' for 0 by 0, an animated GIF or an
    // image sequence), raises the number fields' range message with the
    // field to mend focused: no task is taken that could only fail.
    void CheckFrameSizes(const TkvnTavelomaticSettings& shown);
    // Whether converting Shown would delete or write a file the task reads:
    // then it says which.
    bool WritesOverAnInput(const TkvnTavelomaticSettings& shown);
    // Both preset files, from the executable's "preset" folder.
    void LoadPresetFiles();
    static std::string InternalPresetFile();
    static std::string UserPresetFile();

    // The window's own items of its value lists, as comma texts.
    static const char* const kVideoBitrateItems;
    static const char* const kFrameRateItems;
    static const char* const kSizeItems;
    static const char* const kAspectRatioItems;
    static const char* const kAudioBitrateItems;
    static const char* const kSampleRateItems;
    static const char* const kSampleBitsItems;
    static const char* const kChannelsItems;

    // ---- Preset machinery
    void FillCodecLists(int format, int videoCodecId, const std::string& audioCodecList,
                        const std::string& videoCodecList, int audioCodecId);
    // Mode "" takes the values from the working task, "current" from the
    // controls.
    void ApplyPresetContent(const TPresetContent* preset, const std::string& mode);
    void ApplyPresetDefaults(const TPresetContent* preset);
    void FillPresetContents(TGtTreeItem* classItem);
    void ShowPresetSummary(const std::string& classCaption);

    // Item lookups: the first item that matches, 0 when none does.
    static int IndexOfVideoCodec(const TStrings& items, int format, int id);
    static int IndexOfVideoBitrate(const TStrings& items, int bitrate);
    static int IndexOfFrameRate(const TStrings& items, double fps);
    static int IndexOfVideoSize(const TStrings& items, int width, int height);
    static int IndexOfAspectRatioMode(const TStrings& items, int mode);
    static int IndexOfAudioCodec(const TStrings& items, int format, int id);
    static int IndexOfAudioBitrate(const TStrings& items, int bitrate);
    static int IndexOfSampleRate(const TStrings& items, int rate);
    static int IndexOfSampleBits(const TStrings& items, int bits);
    static int IndexOfChannels(const TStrings& items, int channels);
    // The aspect-ratio mode a list text names: 0 for any unknown text.
    static int AspectRatioModeOf(const std::string& text);
    // A list item in kbit/s as bit/s.
    static int KbitItemToBits(const std::string& item);
    // A number field's value as a whole number: one typed beyond the whole
    // numbers stays beyond any size.
    static int Rounded(double value);

    // ---- Handlers
    void FormCreate(TObject* sender);
    void FormDestroy(TObject* sender);
    void FormShow(TObject* sender);
    void pgeSettingsDrawTab(TPageControl* control, int tabIndex, const TRect& rect, bool active);
    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    void btnStageBackgroundColorClick(TObject* sender);
    void panStageBackgroundColorClick(TObject* sender);
    void chkAudioReplacedClick(TObject* sender);
    void btnReplacedAudioFileNameClick(TObject* sender);
    void edtReplacedAudioFileNameKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void chkFrameCroppedClick(TObject* sender);
    void btnFrameCroppedClick(TObject* sender);
    void cbxStageSizeClick(TObject* sender);
    void edtStageWidthExit(TObject* sender);
    void edtStageWidthKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void edtStageHeightExit(TObject* sender);
    void edtStageHeightKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void chkFSCommandEnabledClick(TObject* sender);
    void cbxSequenceModeClick(TObject* sender);
    void rdoFrameNumberOfStartConvertingClick(TObject* sender);
    void rdoDurationBeforeStartConvertingClick(TObject* sender);
    void btnFrameNumberOfStartConvertingClick(TObject* sender);
    void btnFrameNumberOfStopConvertingClick(TObject* sender);
    void chkFrameNumberOfStopConvertingClick(TObject* sender);
    void chkDurationOfConvertingClick(TObject* sender);
    void chkAudioRippedClick(TObject* sender);
    void edtRippedAudioFileNameKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void btnRippedAudioFileNameClick(TObject* sender);
    void btnTargetFileNameClick(TObject* sender);
    void chkWatermarkIncludedClick(TObject* sender);
    void cbxWatermarkImagePositionClick(TObject* sender);
    void cbxWatermarkTextPositionClick(TObject* sender);
    void btnWatermarkTextFontClick(TObject* sender);
    void btnWatermarkImageClick(TObject* sender);
    void cbxSlowSpeedClick(TObject* sender);
    void cbxVideoCodecClick(TObject* sender);
    void cbxWindowModeClick(TObject* sender);
    void cbxVideoBitrateClick(TObject* sender);
    void cbxFPSClick(TObject* sender);
    void cbxVideoSizeClick(TObject* sender);
    void ecbxPresetClassItemFocusedChange(TObject* sender, TGtTreeItem* oldItem, TGtTreeItem* newItem);
    void ecbxPresetItemSelected(TObject* sender, TGtTreeItem* classItem, TGtTreeItem* contentItem);
    void ecbxPresetItemDeleted(TObject* sender, TGtTreeItem* classItem, TGtTreeItem* contentItem);
    void btnPresetClick(TObject* sender);
    void panPresetClick(TObject* sender);
    void btnReloadPresetClick(TObject* sender);
    void btnPresetSaveAsClick(TObject* sender);

private:
    void BuildComponents();
    void BuildInputPage();
    void BuildSourceGroup();
    void BuildStageGroup();
    void BuildStartStopGroups();
    void BuildOutputPage();
    void BuildPresetGroup();
    void BuildVideoGroup();
    void BuildAudioGroup();
    void BuildWatermarkGroup();
    void BuildAdvancedPage();
    void BuildPresetPictures();
    TLabel* PlaceLabel(TWinControl* parent, const char* name, const char* caption, int left, int top);
    TComboBox* PlaceList(TWinControl* parent, const char* name, RECT bounds, std::initializer_list<const char*> items,
                         const TNotifyEvent& click);
    // Whole numbers show as such; fractions keep five decimals while edited.
    enum TNumberKind { nkWhole, nkFraction };
    TUxCalcEdit* PlaceNumber(TWinControl* parent, const char* name, RECT bounds, TNumberKind kind);
    TButton* PlaceButton(TWinControl* parent, const char* name, const char* caption, RECT bounds,
                         const TNotifyEvent& click);
    TCheckBox* PlaceCheck(TWinControl* parent, const char* name, const char* caption, RECT bounds,
                          const TNotifyEvent& click);
    TEdit* PlaceEdit(TWinControl* parent, const char* name, RECT bounds);
    TSpinEdit* PlaceSpin(TWinControl* parent, const char* name, RECT bounds, int minValue, int maxValue);

    void SetEnabled(std::initializer_list<TControl*> controls, bool enabled);
    void UpdateCropLabel();
    // After the stage width or height changed: a crop that reaches beyond
    // the stage starts at 0 with the stage's size. Answers whether it did.
    bool RefitCrop();
    void EnableReplacedAudio();
    void EnableWaitingForward();
    void EnableStartMode();
    void EnableStopConditions();
    void EnableFSCommand();
    void EnableRippedAudio();
    void EnableWatermark();
    // The file dialogs centre on this window, with no initial name.
    template <class Dialog>
    bool RunFileDialog(Dialog& dialog, const std::string& filter, TEdit* target);
    // The preset row data.
    static TPresetClassList* ClassListOf(TGtTreeItem* classItem);
    static TPresetContent* ContentOf(TGtTreeItem* contentItem);
    // The preset choice cleared: no chosen rows, marks or contents.
    void ResetPresetChoice();
    // Puts Items (a comma text) into List as its items, or the window's
    // Standard items when Items is empty, and selects the first.
    static void SetListItems(TComboBox* list, const std::string& items, const char* standard);
    // Steps 4 to 8 of applying a preset: the lists and what may be typed.
    void ApplyPresetLists(const TPresetLook& look, int format, bool sizeVisibleLast);
    // Transparent offered as the preset allows, and checked as asked, but
    // never in window mode Direct, which draws no transparent stage.
    void OfferTransparent(bool editable, bool checked, const std::string& windowMode);
    void SelectVideoValues(int bitrate, double fps, int width, int height, int aspect);
    void SelectAudioValues(int format, int codecId, int bitrate, int sampleBits, int sampleRate, int channels);
    void SelectAndClick(TComboBox* list, int index, void (TfrmSettings::*click)(TObject*));
    // The output file with Extension: a format or preset chosen never names
    // a file the task reads, which converting would delete.
    std::string OutputFileWithExtension(const std::string& extension);
    // The controls into Settings: all of ControlsToTask but the task
    // item's own source fields.
    void ControlsToSettings(TkvnTavelomaticSettings& settings);
    // FileName, or when the task reads that file, the first name beside it
    // with "_" and a number after its stem that no file has and the task
    // does not read.
    std::string FreeOutputName(const std::string& fileName);
    // The audio values the lists show; those at "none" stay at 0.
    struct TAudioValues {
        int codecId = 0, bitrate = 0, sampleBits = 0, sampleRate = 0, channels = 0;
    };
    TAudioValues AudioValuesOfLists();
    static bool IsNone(TComboBox* list);
    static std::string ListText(TComboBox* list);
    static std::string ListItems(TComboBox* list);

    // The preset part of TaskToControls.
    void PresetToControls();

    // Filling the controls from the task: the stop boxes' rule that one
    // stays checked is the user's, not the task's.
    bool filling_ = false;
    // The user chose a stage colour since the controls were filled: until
    // then the task's own value (the movie's own background among them) stays.
    bool stageColourChosen_ = false;
    // Counts the fills of the content rows and the choices reset: a fill
    // that lets messages through ends when another began meanwhile.
    int presetRowsFilled_ = 0;
    // Whether the preset shown last lets Transparent be chosen.
    bool transparentEditable_ = true;
};

extern TfrmSettings* frmSettings;
