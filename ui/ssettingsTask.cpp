// The settings window's task: the working task copied into every control
// and back, and the handlers of the input and advanced pages.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "FlagScope.h"
#include "SysUtils.h"
#include "UxUtils.h"
#include "kvnBackEndChoice.h"
#include "kvnOutputSize.h"
#include "kvnTools.h"
#include "scrop.h"
#include "ssettings.h"

namespace {

// Copies the task into every control (TaskToControls) and the controls back (ControlsToSettings),
// either into the task or into a copy made by SettingsShown. Checks such as CheckFrameSizes,
// WritesOverAnInput and FreeOutputName use that copy, so the task is not touched. filling_ is held
// during TaskToControls and is read by the stop-condition clicks and OutputFileWithExtension to
// tell a fill from a user's change. The Enable methods set each dependent control from its
// checkbox, radio or list; they run after a fill and from the click handlers. The crop rectangle
// lives in CropLeft to CropHeight and is refitted when the stage size changes, and
// stageColourChosen_ decides whether the background colour is written back.
constexpr const char* kAudioFilter = "MP3 (*.mp3)|*.mp3|WAV(*.wav)|*.wav";
// Watermark position item whose X and Y edits are enabled. Stored positions above it are shown as
// 0.
constexpr int kCustomizedPosition = 7;

}

// Rounds half away from zero after clamping to the int range: 2.5 gives 3, and 3e9 gives
// INT32_MAX.
int TfrmSettings::Rounded(double value)
{
    // Beyond a long of 32 bits lround answers nothing to rely on.
    return static_cast<int>(std::lround(std::clamp(value, double(INT32_MIN), double(INT32_MAX))));
}

void TfrmSettings::SetEnabled(std::initializer_list<TControl*> controls, bool enabled)
{
    for (TControl* control : controls) control->SetEnabled(enabled);
}

// ---- The task into the controls ----

void TfrmSettings::TaskToControls()
{
    // filling_ stays set while this object lives, so the handlers that read it treat this as a
    // fill.
    TFlagScope filling(filling_);
    TkvnTavelomaticSettings& g = *FSettings;
    TkvnVideoSettings& v = *FVideoSettings;
    TkvnAudioSettings& a = *FAudioSettings;

    edtSourceFileName->SetText(FFileInfo->FileName);
    edtSourceFileVars->SetText(FFileInfo->FileVars);
    chkAudioReplaced->SetChecked(a.IsAudioReplaced);
    edtReplacedAudioFileName->SetText(a.ReplacedAudioFileName);
    EnableReplacedAudio();

    panStageBackgroundColor->SetColor(static_cast<TColor>(BGRToColor(static_cast<uint32_t>(v.StageBackgroundColor))));
    // Shown but not marked chosen, so writing back keeps the task's own colour.
    stageColourChosen_ = false;
    edtStageWidth->SetValue(v.StageWidth);
    edtStageHeight->SetValue(v.StageHeight);
    chkFrameCropped->SetChecked(v.IsFrameCropped);
    CropLeft = v.CropLeft;
    CropTop = v.CropTop;
    CropWidth = v.CropWidth;
    CropHeight = v.CropHeight;
    UpdateCropLabel();
    btnFrameCropped->SetEnabled(chkFrameCropped->Checked());

    // Any mode other than interactive shows item 0.
    cbxSequenceMode->SetItemIndex(g.SequenceMode == smInteractive ? 1 : 0);
    edtDurationOfWaitingForward->SetValue(g.DurationOfWaitingForward);
    EnableWaitingForward();

    // Start mode 0 means by frame number; any other value means by duration.
    if (g.StartConvertingMode != 0)
        rdoDurationBeforeStartConverting->SetChecked(true);
    else
        rdoFrameNumberOfStartConverting->SetChecked(true);
    edtFrameNumberOfStartConverting->SetValue(g.FrameNumberOfStartConverting);
    edtDurationBeforeStartConverting->SetValue(g.DurationBeforeStartConverting);
    EnableStartMode();

    chkFrameNumberOfStopConverting->SetChecked(g.IsStopConvertingByFrameNumber);
    chkDurationOfConverting->SetChecked(g.IsStopConvertingByDuration);
    edtFrameNumberOfStopConverting->SetValue(g.FrameNumberOfStopConverting);
    edtDurationOfConverting->SetValue(g.DurationOfConverting);
    EnableStopConditions();

    chkFSCommandEnabled->SetChecked(g.IsFSCommandEnabled);
    edtFSCommandStart->SetText(g.FSCommand_Capture_Start);
    edtFSCommandStop->SetText(g.FSCommand_Capture_Stop);
    edtFSCommandPause->SetText(g.FSCommand_Capture_Pause);
    edtFSCommandResume->SetText(g.FSCommand_Capture_Resume);
    // An FLV source has FS commands unchecked and locked.
    if (FFileInfo->FileFormat == fmtFLV) {
        chkFSCommandEnabled->SetChecked(false);
        chkFSCommandEnabled->SetEnabled(false);
    } else {
        chkFSCommandEnabled->SetEnabled(true);
    }
    EnableFSCommand();

    // Runs while filling_ is set, so OutputFileWithExtension keeps the task's output name instead
    // of renaming it.
    PresetToControls();

    chkWatermarkIncluded->SetChecked(v.IsWaterMarkIncluded);
    edtWatermarkImage->SetText(v.WaterMarkImageFileName);
    // A stored position above the customised one shows as item 0.
    cbxWatermarkImagePosition->SetItemIndex(v.WaterMarkImagePosition <= kCustomizedPosition ? v.WaterMarkImagePosition : 0);
    edtWatermarkImageX->SetValue(v.WaterMarkImageLeft);
    edtWatermarkImageY->SetValue(v.WaterMarkImageTop);
    edtWatermarkText->SetText(v.WaterMarkText);
    cbxWatermarkTextPosition->SetItemIndex(v.WaterMarkTextPosition <= kCustomizedPosition ? v.WaterMarkTextPosition : 0);
    edtWatermarkTextX->SetValue(v.WaterMarkTextLeft);
    edtWatermarkTextY->SetValue(v.WaterMarkTextTop);
    TFont& font = *dlgFont->Font();
    // An empty font name falls back to Arial, and a size of zero or less falls back to 18.
    font.SetName(v.WaterMarkTextFontName.empty() ? "Arial" : v.WaterMarkTextFontName);
    font.SetSize(v.WaterMarkTextFontSize > 0 ? v.WaterMarkTextFontSize : 18);
    font.SetStyle(static_cast<TFontStyles>(v.WaterMarkTextFontStyle));
    font.SetColor(static_cast<TColor>(v.WaterMarkTextFontColor));
    EnableWatermark();

    cbxCaptureMode->SetItemIndex(g.CaptureMode <= cm4X ? g.CaptureMode : 0);
    edtSlowSpeed->SetValue(g.SlowSpeedPlayback);
    cbxFlashInterpreter->SetItemIndex(g.FlashInterpreter == 1 ? 1 : 0);
    // The window mode is set last; PresetToControls read the task's mode directly and not this
    // list.
    cbxWindowMode->SetItemIndex(GetWModeIndex(g.WMode));
}

// ---- The controls into the task ----

void TfrmSettings::ControlsToTask()
{
    // The source names go to the task item; everything else goes to its settings.
    FTaskItem.SourceFileName = edtSourceFileName->Text();
    FTaskItem.SourceFileVars = edtSourceFileVars->Text();
    ControlsToSettings(*FSettings);
}

TkvnTavelomaticSettings TfrmSettings::SettingsShown()
{
    // A copy of the task with the shown values, for checks that must not change the task.
    TkvnTavelomaticSettings shown = *FSettings;
    ControlsToSettings(shown);
    return shown;
}

void TfrmSettings::ControlsToSettings(TkvnTavelomaticSettings& g)
{
    TkvnVideoSettings& v = g.VideoSettings;
    TkvnAudioSettings& a = g.AudioSettings;

    g.FileInfo.FileVars = edtSourceFileVars->Text();
    a.IsAudioReplaced = chkAudioReplaced->Checked();
    a.ReplacedAudioFileName = edtReplacedAudioFileName->Text();
    // The movie's own background stays unless a colour was chosen.
    if (stageColourChosen_)
        v.StageBackgroundColor = static_cast<int32_t>(ColorToBGR(static_cast<uint32_t>(panStageBackgroundColor->Color())));
    v.StageWidth = Rounded(edtStageWidth->Value());
    v.StageHeight = Rounded(edtStageHeight->Value());
    v.IsFrameCropped = chkFrameCropped->Checked();
    v.CropLeft = CropLeft;
    v.CropTop = CropTop;
    v.CropWidth = CropWidth;
    v.CropHeight = CropHeight;
    g.SequenceMode = cbxSequenceMode->ItemIndex() == 1 ? smInteractive : smAlwaysForward;
    g.DurationOfWaitingForward = edtDurationOfWaitingForward->Value();
    // The inverse of the fill: the frame radio gives 0, and the duration radio gives 1.
    g.StartConvertingMode = rdoFrameNumberOfStartConverting->Checked() ? 0 : 1;
    g.FrameNumberOfStartConverting = edtFrameNumberOfStartConverting->Value();
    g.DurationBeforeStartConverting = edtDurationBeforeStartConverting->Value();
    g.IsStopConvertingByFrameNumber = chkFrameNumberOfStopConverting->Checked();
    g.IsStopConvertingByDuration = chkDurationOfConverting->Checked();
    g.FrameNumberOfStopConverting = edtFrameNumberOfStopConverting->Value();
    g.DurationOfConverting = edtDurationOfConverting->Value();
    g.IsFSCommandEnabled = chkFSCommandEnabled->Checked();
    g.FSCommand_Capture_Start = edtFSCommandStart->Text();
    g.FSCommand_Capture_Stop = edtFSCommandStop->Text();
    g.FSCommand_Capture_Pause = edtFSCommandPause->Text();
    g.FSCommand_Capture_Resume = edtFSCommandResume->Text();

    const std::string output = edtTargetFileName->Text();
    g.TargetFilePath = ExtractFilePath(output);
    g.TargetFileName = ExtractFileName(output);
    a.IsAudioRipped = chkAudioRipped->Checked();
    a.RippedAudioFileName = edtRippedAudioFileName->Text();
    const int format = cbxTargetFileFormat->ItemIndex();
    // With no format selected, format 0 is stored.
    g.TargetFileFormat = static_cast<TkvnTargetFileFormat>(format < 0 ? 0 : format);
    g.TargetFileFormatPreset = PresetRef;
    g.IsTransparent = chkTransparent->Checked();
    v.CodecID = GetVideoCodecIndex(g.TargetFileFormat, ListText(cbxVideoCodec));
    // The kbit/s edit is scaled before rounding: 1.5 gives 1500.
    v.Bitrate = Rounded(edtVideoBitrate->Value() * 1000);
    v.FPS = static_cast<float>(edtFPS->Value());
    // Formats 10 and 11 take the stage size as the output size and ignore the size edits.
    if (g.TargetFileFormat == 10 || g.TargetFileFormat == 11) {
        v.Width = v.StageWidth;
        v.Height = v.StageHeight;
    } else {
        v.Width = Rounded(edtVideoWidth->Value());
        v.Height = Rounded(edtVideoHeight->Value());
    }
    v.AspectRatioMode = static_cast<uint8_t>(AspectRatioModeOf(ListText(cbxAspectRatioMode)));
    a.IsAudioIncluded = chkAudioIncluded->Checked();
    // Lists showing "None" leave the task's earlier audio values in place.
    if (!IsNone(cbxAudioCodec)) a.CodecID = GetAudioCodecIndex(g.TargetFileFormat, ListText(cbxAudioCodec));
    if (!IsNone(cbxAudioBitrate)) a.BitRate = KbitItemToBits(ListText(cbxAudioBitrate));
    if (!IsNone(cbxSampleRate)) a.SampleRate = StrToInt(ListText(cbxSampleRate));
    if (!IsNone(cbxSampleBits)) a.SampleBits = StrToInt(ListText(cbxSampleBits));
    if (!IsNone(cbxChannels)) a.Channels = ListText(cbxChannels) == "Stereo" ? 2 : 1;

    v.IsWaterMarkIncluded = chkWatermarkIncluded->Checked();
    v.WaterMarkText = edtWatermarkText->Text();
    v.WaterMarkTextPosition = static_cast<uint8_t>(std::max(cbxWatermarkTextPosition->ItemIndex(), 0));
    v.WaterMarkTextLeft = edtWatermarkTextX->Value();
    v.WaterMarkTextTop = edtWatermarkTextY->Value();
    const TFont& font = *dlgFont->Font();
    v.WaterMarkTextFontName = font.GetName();
    v.WaterMarkTextFontSize = font.GetSize();
    v.WaterMarkTextFontStyle = static_cast<int32_t>(font.GetStyle());
    // The colour is stored as RGB.
    v.WaterMarkTextFontColor = static_cast<int32_t>(ColorToRGB(font.GetColor()));
    v.WaterMarkImageFileName = edtWatermarkImage->Text();
    v.WaterMarkImagePosition = static_cast<uint8_t>(std::max(cbxWatermarkImagePosition->ItemIndex(), 0));
    v.WaterMarkImageLeft = edtWatermarkImageX->Value();
    v.WaterMarkImageTop = edtWatermarkImageY->Value();

    g.CaptureMode = static_cast<uint8_t>(std::max(cbxCaptureMode->ItemIndex(), 0));
    // Zero or a negative speed is stored as -1, the value cbxSlowSpeedClick gives for "Default".
    g.SlowSpeedPlayback = edtSlowSpeed->Value() > 0 ? edtSlowSpeed->Value() : -1.0;
    g.FlashInterpreter = std::max(cbxFlashInterpreter->ItemIndex(), 0);
    g.WMode = ListText(cbxWindowMode);
}

void TfrmSettings::CheckFrameSizes(const TkvnTavelomaticSettings& shown)
{
    // Sized as its back end takes it: the disc formats' sizes are their own.
    TkvnTavelomaticSettings prepared = shown;
    // The back end chosen may change the copy's sizes before the check, and only the copy is
    // changed.
    ChooseBackEnd(prepared);
    const TkvnSizeRefusal refused = FrameSizeRefusal(prepared);
    if (refused.Field == sfNone) return;
    // Indexed by the refused field; entry 0 stands for sfNone, which returned above.
    TUxCalcEdit* const fields[] = {nullptr, edtStageWidth, edtStageHeight, edtVideoWidth, edtVideoHeight};
    TUxCalcEdit* edit = fields[refused.Field];
    const bool stage = refused.Field == sfStageWidth || refused.Field == sfStageHeight;
    pgeSettings->SetActivePage(stage ? tabInputSettings : tabOutputSettings);
    if (edit->CanFocus()) edit->SetFocus();
    edit->SelectAll();
    // The refused field is shown and selected before the throw, and the throw stops whatever
    // called the check.
    throw ERangeError(Format(SValueMustBeBetween, refused.Min, refused.Max));
}

bool TfrmSettings::WritesOverAnInput(const TkvnTavelomaticSettings& shown)
{
    const TkvnTaskFiles files = TaskFilesWritten(shown), inputs = TaskInputFiles(shown);
    const auto [written, input] = FirstSameTaskFile(files, inputs);
    if (!written) return false;
    std::string what = DescribeTaskFile(*written);
    // Only the first character of the description is capitalised, since it starts the message.
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    Application->MessageBox(what + " is " + DescribeTaskFile(*input) +
                                ", which converting would delete or overwrite. Please choose another name for " +
                                written->What + ".",
                            Application->Title(), MB_OK | MB_ICONWARNING);
    // True means a clash was found and the warning was shown.
    return true;
}

// ---- Enabling ----

void TfrmSettings::EnableReplacedAudio()
{
    SetEnabled({edtReplacedAudioFileName, btnReplacedAudioFileName}, chkAudioReplaced->Checked());
}

void TfrmSettings::EnableWaitingForward()
{
    SetEnabled({labDurationOfWaitingForward, edtDurationOfWaitingForward, labDurationOfWaitingForwardUnit},
               cbxSequenceMode->ItemIndex() == 0);
}

void TfrmSettings::EnableStartMode()
{
    const bool byFrame = rdoFrameNumberOfStartConverting->Checked();
    SetEnabled({edtFrameNumberOfStartConverting, btnFrameNumberOfStartConverting}, byFrame);
    // The duration edit follows its own radio, separately from the frame controls.
    edtDurationBeforeStartConverting->SetEnabled(rdoDurationBeforeStartConverting->Checked());
}

void TfrmSettings::EnableStopConditions()
{
    SetEnabled({edtFrameNumberOfStopConverting, btnFrameNumberOfStopConverting},
               chkFrameNumberOfStopConverting->Checked());
    edtDurationOfConverting->SetEnabled(chkDurationOfConverting->Checked());
}

void TfrmSettings::EnableFSCommand()
{
    SetEnabled({labFSCommandStart, labFSCommandStop, labFSCommandPause, labFSCommandResume, edtFSCommandStart,
                edtFSCommandStop, edtFSCommandPause, edtFSCommandResume},
               chkFSCommandEnabled->Checked());
}

void TfrmSettings::EnableRippedAudio()
{
    SetEnabled({edtRippedAudioFileName, btnRippedAudioFileName}, chkAudioRipped->Checked());
}

void TfrmSettings::EnableWatermark()
{
    const bool on = chkWatermarkIncluded->Checked();
    SetEnabled({labWatermarkImage, edtWatermarkImage, btnWatermarkImage, labWatermarkImagePosition,
                cbxWatermarkImagePosition, labWatermarkText, edtWatermarkText, btnWatermarkTextFont,
                labWatermarkTextPosition, cbxWatermarkTextPosition},
               on);
    // X and Y are enabled only when the watermark is on and its position is the customised one.
    const bool imageXY = on && cbxWatermarkImagePosition->ItemIndex() == kCustomizedPosition;
    SetEnabled({labWatermarkImageX, edtWatermarkImageX, labWatermarkImageY, edtWatermarkImageY}, imageXY);
    const bool textXY = on && cbxWatermarkTextPosition->ItemIndex() == kCustomizedPosition;
    SetEnabled({labWatermarkTextX, edtWatermarkTextX, labWatermarkTextY, edtWatermarkTextY}, textXY);
}

// ---- Stage and crop ----

void TfrmSettings::UpdateCropLabel()
{
    // W and H are the right and bottom edges.
    labFrameCropped->SetCaption("Rect. (X=" + IntToStr(CropLeft) + ", Y=" + IntToStr(CropTop) +
                                ", W=" + IntToStr(CropLeft + CropWidth) + ", H=" + IntToStr(CropTop + CropHeight) + ")");
}

// A crop reaching past the stage is reset to the full width or height. For example, stage width
// 320 with crop 100+300 gives Left 0 and Width 320. Each axis is checked on its own.
bool TfrmSettings::RefitCrop()
{
    bool refitted = false;
    const int width = Rounded(edtStageWidth->Value()), height = Rounded(edtStageHeight->Value());
    if (width < CropLeft + CropWidth) {
        CropLeft = 0;
        CropWidth = width;
        refitted = true;
    }
    if (height < CropTop + CropHeight) {
        CropTop = 0;
        CropHeight = height;
        refitted = true;
    }
    return refitted;
}

void TfrmSettings::cbxStageSizeClick(TObject*)
{
    const std::string item = ListText(cbxStageSize);
    if (AnsiLowerCase(item) == "original") {
        edtStageWidth->SetValue(FFileInfo->Width);
        edtStageHeight->SetValue(FFileInfo->Height);
    } else if (const size_t x = item.find('x'); x != std::string::npos) {
        edtStageWidth->SetValue(StrToInt(item.substr(0, x)));
        edtStageHeight->SetValue(StrToInt(item.substr(x + 1)));
    }
    // A list choice always refreshes the label, even when the crop still fits.
    RefitCrop();
    UpdateCropLabel();
}

void TfrmSettings::edtStageWidthExit(TObject*)
{
    // Leaving the edit refreshes the label only when the crop was refitted.
    if (RefitCrop()) UpdateCropLabel();
}

void TfrmSettings::edtStageWidthKeyDown(TObject*, WORD& key, TShiftState)
{
    // Keys other than Enter leave the crop as it is.
    if (key != VK_RETURN) return;
    RefitCrop();
    UpdateCropLabel();
}

void TfrmSettings::edtStageHeightExit(TObject* sender)
{
    edtStageWidthExit(sender);
}

void TfrmSettings::edtStageHeightKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    edtStageWidthKeyDown(sender, key, shift);
}

void TfrmSettings::chkFrameCroppedClick(TObject*)
{
    btnFrameCropped->SetEnabled(chkFrameCropped->Checked());
}

void TfrmSettings::btnFrameCroppedClick(TObject*)
{
    TCropRect crop{CropLeft, CropTop, CropWidth, CropHeight};
    // A cancelled choice keeps the current crop.
    if (!ChooseCropRect(FTaskItem, Rounded(edtStageWidth->Value()), Rounded(edtStageHeight->Value()), crop)) return;
    CropLeft = crop.Left;
    CropTop = crop.Top;
    CropWidth = crop.Width;
    CropHeight = crop.Height;
    UpdateCropLabel();
}

void TfrmSettings::btnStageBackgroundColorClick(TObject*)
{
    dlgColor->ParentWindowHandle = Handle();
    dlgColor->Color = panStageBackgroundColor->Color();
    if (!dlgColor->Execute()) return;
    panStageBackgroundColor->SetColor(dlgColor->Color);
    // From now on, writing back stores the chosen colour.
    stageColourChosen_ = true;
}

void TfrmSettings::panStageBackgroundColorClick(TObject* sender)
{
    btnStageBackgroundColorClick(sender);
}

// ---- Sound files and the output ----

template <class Dialog>
bool TfrmSettings::RunFileDialog(Dialog& dialog, const std::string& filter, TEdit* target)
{
    dialog.ParentWindowHandle = Handle();
    dialog.Filter = filter;
    // The dialog opens with no name; the edit changes only when the user confirms.
    dialog.FileName.clear();
    if (!dialog.Execute()) return false;
    target->SetText(dialog.FileName);
    return true;
}

void TfrmSettings::chkAudioReplacedClick(TObject*)
{
    EnableReplacedAudio();
}

void TfrmSettings::btnReplacedAudioFileNameClick(TObject*)
{
    RunFileDialog(*dlgOpen, kAudioFilter, edtReplacedAudioFileName);
}

void TfrmSettings::edtReplacedAudioFileNameKeyDown(TObject* sender, WORD& key, TShiftState)
{
    // Delete or Backspace empties the whole name, whatever the caret position.
    if (key == VK_DELETE || key == VK_BACK) static_cast<TEdit*>(sender)->SetText("");
}

void TfrmSettings::edtRippedAudioFileNameKeyDown(TObject* sender, WORD& key, TShiftState shift)
{
    edtReplacedAudioFileNameKeyDown(sender, key, shift);
}

void TfrmSettings::chkAudioRippedClick(TObject*)
{
    EnableRippedAudio();
}

void TfrmSettings::btnRippedAudioFileNameClick(TObject*)
{
    RunFileDialog(*dlgSave, kAudioFilter, edtRippedAudioFileName);
}

std::string TfrmSettings::FreeOutputName(const std::string& fileName)
{
    // The inputs come from the values now shown, not the saved task.
    const TkvnTaskFiles inputs = TaskInputFiles(SettingsShown());
    auto read = [&](const std::string& name) {
        return std::any_of(inputs.begin(), inputs.end(),
                           [&](const TkvnTaskFile& input) { return SameTaskFile({name, {}, {}}, input); });
    };
    if (!read(fileName)) return fileName;
    const std::string stem = ChangeFileExt(fileName, ""), extension = ExtractFileExt(fileName);
    // For example, "clip.avi" tries "clip_1.avi", then "clip_2.avi", and so on, until a name
    // neither exists on disk nor is read by the task.
    for (int number = 1;; ++number) {
        const std::string candidate = stem + "_" + IntToStr(number) + extension;
        if (!FileExists(candidate) && !read(candidate)) return candidate;
    }
}

void TfrmSettings::btnTargetFileNameClick(TObject*)
{
    const std::string extension = ExtractFileExt(edtTargetFileName->Text());
    // The description is the first three characters of the format item, and the pattern uses the
    // current extension, such as "*.avi".
    const std::string filter = ListText(cbxTargetFileFormat).substr(0, 3) + " (*" + extension + ")|*" + extension;
    RunFileDialog(*dlgSave, filter, edtTargetFileName);
}

// ---- Sequence, start and stop ----

void TfrmSettings::cbxSequenceModeClick(TObject*)
{
    EnableWaitingForward();
}

void TfrmSettings::rdoFrameNumberOfStartConvertingClick(TObject*)
{
    EnableStartMode();
}

void TfrmSettings::rdoDurationBeforeStartConvertingClick(TObject*)
{
    EnableStartMode();
}

void TfrmSettings::btnFrameNumberOfStartConvertingClick(TObject*)
{
    // The start frame goes back to the first frame.
    edtFrameNumberOfStartConverting->SetValue(1);
}

void TfrmSettings::btnFrameNumberOfStopConvertingClick(TObject*)
{
    // The stop frame goes to the source's last frame.
    edtFrameNumberOfStopConverting->SetValue(FFileInfo->FrameCount);
}

void TfrmSettings::chkFrameNumberOfStopConvertingClick(TObject*)
{
    // One stop condition stays: the user cannot take away the last.
    if (!filling_ && !chkDurationOfConverting->Checked()) chkFrameNumberOfStopConverting->SetChecked(true);
    EnableStopConditions();
}

void TfrmSettings::chkDurationOfConvertingClick(TObject*)
{
    // The same rule from the other side. Outside a fill, unchecking this while the frame stop is
    // off checks it again.
    if (!filling_ && !chkFrameNumberOfStopConverting->Checked()) chkDurationOfConverting->SetChecked(true);
    EnableStopConditions();
}

void TfrmSettings::chkFSCommandEnabledClick(TObject*)
{
    EnableFSCommand();
}

// ---- Watermarks ----

void TfrmSettings::chkWatermarkIncludedClick(TObject*)
{
    EnableWatermark();
}

void TfrmSettings::cbxWatermarkImagePositionClick(TObject*)
{
    EnableWatermark();
}

void TfrmSettings::cbxWatermarkTextPositionClick(TObject*)
{
    EnableWatermark();
}

void TfrmSettings::btnWatermarkTextFontClick(TObject*)
{
    // The dialog's font is the text watermark's: OK stores it.
    dlgFont->ParentWindowHandle = Handle();
    dlgFont->Execute();
}

void TfrmSettings::btnWatermarkImageClick(TObject*)
{
    dlgOpenPicture->ParentWindowHandle = Handle();
    dlgOpenPicture->FileName.clear();
    // The image name changes only when the user confirms a picture.
    if (dlgOpenPicture->Execute()) edtWatermarkImage->SetText(dlgOpenPicture->FileName);
}

// ---- Advanced ----

void TfrmSettings::cbxSlowSpeedClick(TObject*)
{
    const std::string item = ListText(cbxSlowSpeed);
    // "Default" gives -1, the value ControlsToSettings also stores for a non-positive speed.
    edtSlowSpeed->SetValue(item == "Default" ? -1 : StrToInt(item));
}
