/*
 * Builds and runs the settings window for one conversion task. It has three owner-drawn tab pages
 * for input, output and advanced settings, all made in code by small Place helpers that create,
 * name, parent and wire each control. The constructor builds every control, then FormCreate links
 * the preset tree's callbacks to the preset drop-down and loads the internal and user preset files
 * beside the executable. Each show points FSettings and its parts at FTaskItem's settings and
 * copies them into the controls. OK checks what is shown, refuses an output that would overwrite
 * an input, copies the controls back into the task and closes with mrOk.
 */
#include "ssettings.h"

#include "FormBuilder.h"
#include "SysUtils.h"
#include "TabPainting.h"
#include "smain.h"

// Stays null until something assigns it; the preset window centres on it only when it is set.
TfrmSettings* frmSettings = nullptr;

namespace {

// panMain takes the top 398 pixels of the 436-high client area; the strip below holds OK and
// Cancel at top 404.
constexpr int kClientWidth = 642, kClientHeight = 436;
// Width of the full-width group boxes. Pages are 626 wide, so a group at left 8 ends at 618 and
// leaves the same 8 pixels on the right.
constexpr int kGroupWidth = 610;

// Loads a bitmap resource by name from the executable's own module, which is the handle
// GetModuleHandleA gives for a null name.
void LoadPicture(TBitmap& bitmap, const char* name)
{
    bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
}

}

TfrmSettings::TfrmSettings(TComponent* owner) : TForm(owner)
{
    BeginLoading();
    BuildComponents();
    EndLoading();
    // FormCreate runs only after EndLoading, because it needs the built labels, image lists,
    // hidden images and ecbxPreset.
    FormCreate(this);
}

// ---- Building ----

TLabel* TfrmSettings::PlaceLabel(TWinControl* parent, const char* name, const char* caption, int left, int top)
{
    // Every label gets the same 40 by 14 box whatever its caption; only left and top vary.
    auto* label = Place<TLabel>(this, parent, name, Bounds(left, top, 40, 14));
    label->SetCaption(caption);
    return label;
}

// Drop-down list that accepts only its items and shows 16 rows when open. A list built with no
// items gets no selection here. click may be nullptr for lists with no handler.
TComboBox* TfrmSettings::PlaceList(TWinControl* parent, const char* name, RECT bounds,
                                   std::initializer_list<const char*> items, const TNotifyEvent& click)
{
    auto* list = Place<TComboBox>(this, parent, name, bounds);
    list->SetStyle(csDropDownList);
    list->DropDownCount = 16;
    for (const char* item : items) list->Items()->Add(item);
    if (list->Items()->GetCount() > 0) list->SetItemIndex(0);
    list->OnClick = click;
    return list;
}

// Whole numbers show no decimals and use format "0". Fractions keep 5 decimal places and get no
// display format here.
TUxCalcEdit* TfrmSettings::PlaceNumber(TWinControl* parent, const char* name, RECT bounds, TNumberKind kind)
{
    auto* edit = Place<TUxCalcEdit>(this, parent, name, bounds);
    // A formatted, range-checked number field: no button, so no calculator.
    edit->SetButtonWidth(0);
    edit->SetAlignment(taLeftJustify);
    edit->Font()->SetName("Arial");
    edit->Font()->SetHeight(-11);
    edit->Font()->SetColor(clWindowText);
    if (kind == nkWhole) {
        edit->SetDecimalPlaces(0);
        edit->SetDisplayFormat("0");
    } else {
        edit->SetDecimalPlaces(5);
    }
    return edit;
}

// Creates a button with its caption and click handler; click may be nullptr.
TButton* TfrmSettings::PlaceButton(TWinControl* parent, const char* name, const char* caption, RECT bounds,
                                   const TNotifyEvent& click)
{
    auto* button = Place<TButton>(this, parent, name, bounds);
    button->SetCaption(caption);
    button->OnClick = click;
    return button;
}

// Creates a check box with its caption; several callers pass nullptr for the click handler.
TCheckBox* TfrmSettings::PlaceCheck(TWinControl* parent, const char* name, const char* caption, RECT bounds,
                                    const TNotifyEvent& click)
{
    auto* check = Place<TCheckBox>(this, parent, name, bounds);
    check->SetCaption(caption);
    check->OnClick = click;
    return check;
}

TEdit* TfrmSettings::PlaceEdit(TWinControl* parent, const char* name, RECT bounds)
{
    return Place<TEdit>(this, parent, name, bounds);
}

// Spin edit limited to minValue..maxValue, for example 1..9999999 for frame numbers.
TSpinEdit* TfrmSettings::PlaceSpin(TWinControl* parent, const char* name, RECT bounds, int minValue, int maxValue)
{
    auto* spin = Place<TSpinEdit>(this, parent, name, bounds);
    spin->SetLimits(minValue, maxValue);
    return spin;
}

// Order matters here: the page control and its three sheets must exist before the Build*Page calls
// place controls on them, and the tab labels before drawing needs them.
void TfrmSettings::BuildComponents()
{
    SetCaption("Settings... | Tavelomatic Converter");
    SetBorderStyle(bsDialog);
    SetClientSize(kClientWidth, kClientHeight);
    Font()->SetName("Arial");
    Font()->SetHeight(-11);
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };

    panMain = Place<TPanel>(this, this, "panMain", Bounds(0, 0, kClientWidth, 398));
    panMain->SetBevelOuter(bvNone);
    pgeSettings = Place<TPageControl>(this, panMain, "pgeSettings", Bounds(4, 4, 634, 392));
    // Owner drawing sends every tab through pgeSettingsDrawTab.
    pgeSettings->SetOwnerDraw(true);
    pgeSettings->OnDrawTab = [this](TPageControl* c, int i, const TRect& r, bool a) { pgeSettingsDrawTab(c, i, r, a); };
    // Each sheet is attached to pgeSettings, so sheets appear in creation order: input, output,
    // advanced.
    auto sheet = [this](const char* name, const char* caption) {
        auto* page = Place<TTabSheet>(this, pgeSettings, name, Bounds(0, 0, 626, 364));
        page->SetPageControl(pgeSettings);
        // Room for the tab's picture before its label.
        page->SetCaption(std::string("        ") + caption);
        return page;
    };
    tabInputSettings = sheet("tabInputSettings", "Input Settings");
    tabOutputSettings = sheet("tabOutputSettings", "Output Settings");
    tabAdvancedSettings = sheet("tabAdvancedSettings", "Advanced Settings");
    // Hidden bold labels, one per tab, that pgeSettingsDrawTab passes on to DrawPictureTab. Their
    // colour matches panMain.
    auto tabLabel = [this](const char* name, const char* caption) {
        auto* label = Place<TSmoothLabel>(this, panMain, name, Bounds(0, 0, 110, 16));
        label->SetCaption(caption);
        label->Font()->SetName("Arial");
        label->Font()->SetStyle(fsBold);
        label->SetColor(panMain->Color());
        label->SetVisible(false);
        return label;
    };
    labTabInputSettings = tabLabel("labTabInputSettings", "Input Settings");
    labTabOutputSettings = tabLabel("labTabOutputSettings", "Output Settings");
    labTabAdvancedSettings = tabLabel("labTabAdvancedSettings", "Advanced Settings");

    btnOK = PlaceButton(this, "btnOK", "&OK", Bounds(476, 404, 75, 25), [this](TObject* s) { btnOKClick(s); });
    // OK is the default button and Cancel answers Escape; both go through their click handlers.
    btnOK->SetDefault(true);
    btnCancel =
        PlaceButton(this, "btnCancel", "&Cancel", Bounds(558, 404, 75, 25), [this](TObject* s) { btnCancelClick(s); });
    btnCancel->Cancel = true;

    // Holds the two 16 by 16 tab pictures, active then inactive, for DrawPictureTab.
    ImageList = NewComponent<TImageList>(this, "ImageList");
    ImageList->SetSize(16, 16);
    for (const char* name : {"MAIN_TAB_ACTIVE", "MAIN_TAB_INACTIVE"}) {
        TBitmap picture;
        LoadPicture(picture, name);
        // The bottom-left pixel of each picture gives the colour treated as transparent.
        ImageList->AddMasked(picture, picture.Canvas().Pixels(0, picture.Height() - 1));
    }

    BuildInputPage();
    BuildOutputPage();
    BuildAdvancedPage();

    // The five dialogs are owned by unique pointers and freed with the form.
    dlgOpen = std::make_unique<TkvnOpenDialog>();
    dlgSave = std::make_unique<TkvnSaveDialog>();
    dlgFont = std::make_unique<TkvnFontDialog>();
    dlgColor = std::make_unique<TkvnColorDialog>();
    dlgOpenPicture = std::make_unique<TkvnOpenPictureDialog>();
}

void TfrmSettings::BuildInputPage()
{
    BuildSourceGroup();
    BuildStageGroup();

    // Input groups stack 4 pixels apart: Source at 4 (74 high) puts Stage at 82, then Playing at
    // 160, the start/stop pair at 210 and FSCommand at 288.
    grpSequence = Place<TGroupBox>(this, tabInputSettings, "grpSequence", Bounds(8, 160, kGroupWidth, 46));
    grpSequence->SetCaption("Playing");
    labSequenceMode = PlaceLabel(grpSequence, "labSequenceMode", "Sequence:", 8, 21);
    cbxSequenceMode = PlaceList(grpSequence, "cbxSequenceMode", Bounds(80, 17, 330, 21),
                                {"Always Forward -- Skip Flash \"stop\" command, suitable for batch conversion.",
                                 "Interactive -- Follow the original senquence, suitable for single conversion."},
                                [this](TObject* s) { cbxSequenceModeClick(s); });
    labDurationOfWaitingForward = PlaceLabel(grpSequence, "labDurationOfWaitingForward", "Wait", 420, 21);
    // Wait time in seconds, which may be fractional.
    edtDurationOfWaitingForward =
        PlaceNumber(grpSequence, "edtDurationOfWaitingForward", Bounds(448, 17, 60, 21), nkFraction);
    labDurationOfWaitingForwardUnit =
        PlaceLabel(grpSequence, "labDurationOfWaitingForwardUnit", "s before going on", 512, 21);

    BuildStartStopGroups();

    grpFSCommand = Place<TGroupBox>(this, tabInputSettings, "grpFSCommand", Bounds(8, 288, kGroupWidth, 70));
    grpFSCommand->SetCaption("FSCommand");
    // The four edits beside this box hold the FSCommand names for start, stop, pause and resume.
    chkFSCommandEnabled = PlaceCheck(grpFSCommand, "chkFSCommandEnabled",
                                     "Control the conversion by receiving Flash FSCommand", Bounds(8, 18, 400, 17),
                                     [this](TObject* s) { chkFSCommandEnabledClick(s); });
    labFSCommandStart = PlaceLabel(grpFSCommand, "labFSCommandStart", "Start:", 8, 45);
    edtFSCommandStart = PlaceEdit(grpFSCommand, "edtFSCommandStart", Bounds(44, 41, 100, 21));
    labFSCommandStop = PlaceLabel(grpFSCommand, "labFSCommandStop", "Stop:", 154, 45);
    edtFSCommandStop = PlaceEdit(grpFSCommand, "edtFSCommandStop", Bounds(188, 41, 100, 21));
    labFSCommandPause = PlaceLabel(grpFSCommand, "labFSCommandPause", "Pause:", 298, 45);
    edtFSCommandPause = PlaceEdit(grpFSCommand, "edtFSCommandPause", Bounds(338, 41, 100, 21));
    labFSCommandResume = PlaceLabel(grpFSCommand, "labFSCommandResume", "Resume:", 448, 45);
    edtFSCommandResume = PlaceEdit(grpFSCommand, "edtFSCommandResume", Bounds(498, 41, 104, 21));
}

void TfrmSettings::BuildSourceGroup()
{
    grpSource = Place<TGroupBox>(this, tabInputSettings, "grpSource", Bounds(8, 4, kGroupWidth, 74));
    grpSource->SetCaption("Source");
    labSourceFileName = PlaceLabel(grpSource, "labSourceFileName", "File:", 8, 21);
    edtSourceFileName = PlaceEdit(grpSource, "edtSourceFileName", Bounds(80, 17, 522, 21));
    // Shows the chosen source file; it cannot be typed into.
    edtSourceFileName->SetReadOnly(true);
    labSourceFileVars = PlaceLabel(grpSource, "labSourceFileVars", "FlashVars:", 8, 47);
    edtSourceFileVars = PlaceEdit(grpSource, "edtSourceFileVars", Bounds(80, 43, 240, 21));
    chkAudioReplaced = PlaceCheck(grpSource, "chkAudioReplaced", "Replace sound:", Bounds(330, 45, 96, 17),
                                  [this](TObject* s) { chkAudioReplacedClick(s); });
    edtReplacedAudioFileName = PlaceEdit(grpSource, "edtReplacedAudioFileName", Bounds(428, 43, 144, 21));
    // Read-only, so the "..." button beside it is the way to fill it.
    edtReplacedAudioFileName->SetReadOnly(true);
    edtReplacedAudioFileName->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) {
        edtReplacedAudioFileNameKeyDown(s, key, shift);
    };
    btnReplacedAudioFileName = PlaceButton(grpSource, "btnReplacedAudioFileName", "...", Bounds(574, 43, 28, 21),
                                           [this](TObject* s) { btnReplacedAudioFileNameClick(s); });
}

void TfrmSettings::BuildStageGroup()
{
    grpStage = Place<TGroupBox>(this, tabInputSettings, "grpStage", Bounds(8, 82, kGroupWidth, 74));
    grpStage->SetCaption("Stage");
    labStageSize = PlaceLabel(grpStage, "labStageSize", "Size:", 8, 21);
    cbxStageSize = PlaceList(grpStage, "cbxStageSize", Bounds(80, 17, 100, 21), {},
                             [this](TObject* s) { cbxStageSizeClick(s); });
    SetListItems(cbxStageSize, kSizeItems, kSizeItems);
    // Stage width and height are whole numbers; each has its own exit and key handlers.
    edtStageWidth = PlaceNumber(grpStage, "edtStageWidth", Bounds(186, 17, 60, 21), nkWhole);
    edtStageWidth->OnExit = [this](TObject* s) { edtStageWidthExit(s); };
    edtStageWidth->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { edtStageWidthKeyDown(s, key, shift); };
    labStageSizeX = PlaceLabel(grpStage, "labStageSizeX", "x", 250, 21);
    edtStageHeight = PlaceNumber(grpStage, "edtStageHeight", Bounds(260, 17, 60, 21), nkWhole);
    edtStageHeight->OnExit = [this](TObject* s) { edtStageHeightExit(s); };
    edtStageHeight->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) {
        edtStageHeightKeyDown(s, key, shift);
    };
    labStageBackgroundColor = PlaceLabel(grpStage, "labStageBackgroundColor", "Background:", 340, 21);
    // The colour swatch and the "..." button beside it both have click handlers, and the hand
    // cursor marks the swatch as clickable.
    panStageBackgroundColor = Place<TPanel>(this, grpStage, "panStageBackgroundColor", Bounds(408, 17, 40, 21));
    panStageBackgroundColor->SetBevelOuter(bvLowered);
    panStageBackgroundColor->SetCursor(crHandPoint);
    panStageBackgroundColor->OnClick = [this](TObject* s) { panStageBackgroundColorClick(s); };
    btnStageBackgroundColor = PlaceButton(grpStage, "btnStageBackgroundColor", "...", Bounds(452, 17, 28, 21),
                                          [this](TObject* s) { btnStageBackgroundColorClick(s); });
    chkFrameCropped = PlaceCheck(grpStage, "chkFrameCropped", "Crop:", Bounds(8, 45, 68, 17),
                                 [this](TObject* s) { chkFrameCroppedClick(s); });
    // Starts with an empty caption.
    labFrameCropped = PlaceLabel(grpStage, "labFrameCropped", "", 80, 47);
    btnFrameCropped = PlaceButton(grpStage, "btnFrameCropped", "&Visual selection...", Bounds(340, 42, 140, 24),
                                  [this](TObject* s) { btnFrameCroppedClick(s); });
}

void TfrmSettings::BuildStartStopGroups()
{
    // The start and stop groups sit side by side, each 302 wide: 8 + 302 + 6 = 316 for the second,
    // which ends at 618 like the full-width groups.
    grpStartConverting = Place<TGroupBox>(this, tabInputSettings, "grpStartConverting", Bounds(8, 210, 302, 74));
    grpStartConverting->SetCaption("Start converting");
    rdoFrameNumberOfStartConverting =
        Place<TRadioButton>(this, grpStartConverting, "rdoFrameNumberOfStartConverting", Bounds(8, 20, 100, 17));
    rdoFrameNumberOfStartConverting->SetCaption("Jump to frame");
    rdoFrameNumberOfStartConverting->OnClick = [this](TObject* s) { rdoFrameNumberOfStartConvertingClick(s); };
    // Frame numbers run from 1 to 9999999.
    edtFrameNumberOfStartConverting =
        PlaceSpin(grpStartConverting, "edtFrameNumberOfStartConverting", Bounds(110, 17, 96, 21), 1, 9999999);
    btnFrameNumberOfStartConverting =
        PlaceButton(grpStartConverting, "btnFrameNumberOfStartConverting", "&First frame", Bounds(212, 17, 80, 21),
                    [this](TObject* s) { btnFrameNumberOfStartConvertingClick(s); });
    rdoDurationBeforeStartConverting =
        Place<TRadioButton>(this, grpStartConverting, "rdoDurationBeforeStartConverting", Bounds(8, 46, 100, 17));
    rdoDurationBeforeStartConverting->SetCaption("After playing");
    rdoDurationBeforeStartConverting->OnClick = [this](TObject* s) { rdoDurationBeforeStartConvertingClick(s); };
    // Seconds of playing before converting starts, which may be fractional.
    edtDurationBeforeStartConverting =
        PlaceNumber(grpStartConverting, "edtDurationBeforeStartConverting", Bounds(110, 43, 96, 21), nkFraction);
    labDurationBeforeStartConvertingUnit =
        PlaceLabel(grpStartConverting, "labDurationBeforeStartConvertingUnit", "seconds", 212, 47);

    grpStopConverting = Place<TGroupBox>(this, tabInputSettings, "grpStopConverting", Bounds(316, 210, 302, 74));
    grpStopConverting->SetCaption("Stop converting");
    chkFrameNumberOfStopConverting =
        PlaceCheck(grpStopConverting, "chkFrameNumberOfStopConverting", "Encounter frame", Bounds(8, 20, 104, 17),
                   [this](TObject* s) { chkFrameNumberOfStopConvertingClick(s); });
    edtFrameNumberOfStopConverting =
        PlaceSpin(grpStopConverting, "edtFrameNumberOfStopConverting", Bounds(114, 17, 92, 21), 1, 9999999);
    btnFrameNumberOfStopConverting =
        PlaceButton(grpStopConverting, "btnFrameNumberOfStopConverting", "&Last frame", Bounds(212, 17, 80, 21),
                    [this](TObject* s) { btnFrameNumberOfStopConvertingClick(s); });
    chkDurationOfConverting =
        PlaceCheck(grpStopConverting, "chkDurationOfConverting", "After converting", Bounds(8, 46, 104, 17),
                   [this](TObject* s) { chkDurationOfConvertingClick(s); });
    edtDurationOfConverting =
        PlaceNumber(grpStopConverting, "edtDurationOfConverting", Bounds(114, 43, 92, 21), nkFraction);
    labDurationOfConvertingUnit = PlaceLabel(grpStopConverting, "labDurationOfConvertingUnit", "seconds", 212, 47);
}

void TfrmSettings::BuildOutputPage()
{
    labTargetFileName = PlaceLabel(tabOutputSettings, "labTargetFileName", "Output file:", 8, 12);
    // Output path across the top of the output page, with a "..." button at its right.
    edtTargetFileName = PlaceEdit(tabOutputSettings, "edtTargetFileName", Bounds(80, 8, 500, 21));
    btnTargetFileName = PlaceButton(tabOutputSettings, "btnTargetFileName", "...", Bounds(584, 8, 34, 21),
                                    [this](TObject* s) { btnTargetFileNameClick(s); });
    BuildPresetGroup();
    BuildVideoGroup();
    BuildAudioGroup();
    BuildWatermarkGroup();
}

void TfrmSettings::BuildPresetGroup()
{
    grpPreset = Place<TGroupBox>(this, tabOutputSettings, "grpPreset", Bounds(8, 34, kGroupWidth, 78));
    grpPreset->SetCaption("Output Format");
    // 497 wide, so that the drop-down, 28 wider, is 525.
    ecbxPreset = Place<TkvnExComboBox>(this, grpPreset, "ecbxPreset", Bounds(10, 17, 497, 26));
    ecbxPreset->SetIsClassMultiLines(true);
    ecbxPreset->SetIsContentMultiLines(true);
    ecbxPreset->SetDropWindowWidth(525);
    ecbxPreset->SetDropWindowHeight(338);
    ecbxPreset->SetSelectedColor(static_cast<TColor>(12549397));
    ecbxPreset->SetTrackedColor(static_cast<TColor>(13221279));
    ecbxPreset->OnClassItemFocusedChange = [this](TObject* s, TGtTreeItem* o, TGtTreeItem* n) {
        ecbxPresetClassItemFocusedChange(s, o, n);
    };
    ecbxPreset->OnItemSelected = [this](TObject* s, TGtTreeItem* c, TGtTreeItem* p) { ecbxPresetItemSelected(s, c, p); };
    ecbxPreset->OnItemDeleted = [this](TObject* s, TGtTreeItem* c, TGtTreeItem* p) { ecbxPresetItemDeleted(s, c, p); };
    // The button is a child of the preset combo, docked right and 22 wide.
    btnPreset = PlaceButton(ecbxPreset, "btnPreset", "6", Bounds(473, 0, 22, 24), [this](TObject* s) { btnPresetClick(s); });
    btnPreset->SetAlign(alRight);
    btnPreset->Font()->SetName("Marlett");
    btnPreset->Font()->SetHeight(-12);
    // The panel fills the rest of the combo's face and has its own click handler, so the whole
    // face can be clicked.
    panPreset = Place<TPanel>(this, ecbxPreset, "panPreset", Bounds(0, 0, 473, 24));
    panPreset->SetAlign(alClient);
    panPreset->SetBevelOuter(bvNone);
    panPreset->SetAlignment(taLeftJustify);
    panPreset->SetColor(clWindow);
    panPreset->SetCursor(crHandPoint);
    panPreset->OnClick = [this](TObject* s) { panPresetClick(s); };

    labTargetFileFormat = PlaceLabel(grpPreset, "labTargetFileFormat", "Format:", 10, 53);
    cbxTargetFileFormat = PlaceList(grpPreset, "cbxTargetFileFormat", Bounds(60, 49, 340, 21),
                                    {"AVI (Windows Audio Video Interleaved Format)",
                                     "VCD / MPEG1 (Moving Pictures Expert Group, MPEG-1)",
                                     "DVD / SVCD / MPEG2 (Moving Pictures Expert Group, MPEG-2)",
                                     "MPEG4 (Moving Pictures Expert Group, MPEG-4)", "WMV (Windows Media Video Format)",
                                     "OGG (Ogg Theora+Vorbis Video Format)", "FLV (Flash Video Format)",
                                     "MOV (Apple QuickTime Format)", "3GP (3GPP Video Format)",
                                     "3G2 (3GPP2 Video Format)", "GIFa (Animated GIF)", "Images (Image Sequence)"},
                                    nullptr);
    // Disabled and given no click handler: the format cannot be chosen from this list.
    cbxTargetFileFormat->SetEnabled(false);
    btnReloadPreset = PlaceButton(grpPreset, "btnReloadPreset", "&Reload", Bounds(416, 48, 86, 23),
                                  [this](TObject* s) { btnReloadPresetClick(s); });
    btnPresetSaveAs = PlaceButton(grpPreset, "btnPresetSaveAs", " &Save As...", Bounds(512, 48, 90, 23),
                                  [this](TObject* s) { btnPresetSaveAsClick(s); });
    BuildPresetPictures();
}

void TfrmSettings::BuildPresetPictures()
{
    // Each list takes a single bitmap, cut into cells of the given width and height, with magenta
    // as the transparent colour.
    auto strip = [this](const char* name, const char* picture, int width, int height) {
        auto* list = NewComponent<TImageList>(this, name);
        list->SetSize(width, height);
        TBitmap bitmap;
        LoadPicture(bitmap, picture);
        list->AddMasked(bitmap, static_cast<TColor>(RGB(255, 0, 255)));
        return list;
    };
    // Class pictures are 60 by 36 and format pictures 32 by 32; FormCreate gives both lists to
    // ecbxPreset.
    imglClass = strip("imglClass", "SETTINGS_CLASSES", 60, 36);
    imglContent = strip("imglContent", "SETTINGS_FORMATS", 32, 32);
    // Invisible images placed only to hold bitmaps; FormCreate hands their bitmaps to ecbxPreset
    // as arrow and delete pictures.
    auto picture = [this](const char* name, const char* resource) {
        auto* image = Place<TImage>(this, grpPreset, name, Bounds(0, 0, 17, 16));
        image->SetVisible(false);
        TBitmap bitmap;
        LoadPicture(bitmap, resource);
        image->Picture()->SetGraphic(&bitmap);
        return image;
    };
    imgFocusedArrow = picture("imgFocusedArrow", "SETTINGS_ARROW_FOCUSED");
    imgSelectedArrow = picture("imgSelectedArrow", "SETTINGS_ARROW_SELECTED");
    imgFocusedDelete = picture("imgFocusedDelete", "SETTINGS_DELETE_FOCUSED");
    imgSelectedDelete = picture("imgSelectedDelete", "SETTINGS_DELETE_SELECTED");
}

void TfrmSettings::BuildVideoGroup()
{
    // Each video row pairs a drop-down list with a borderless panel that holds a number edit and
    // its unit label.
    grpVideo = Place<TGroupBox>(this, tabOutputSettings, "grpVideo", Bounds(8, 116, 302, 166));
    grpVideo->SetCaption("Video");
    labVideoCodec = PlaceLabel(grpVideo, "labVideoCodec", "Codec:", 8, 21);
    cbxVideoCodec = PlaceList(grpVideo, "cbxVideoCodec", Bounds(80, 17, 212, 21), {},
                              [this](TObject* s) { cbxVideoCodecClick(s); });
    labVideoBitrate = PlaceLabel(grpVideo, "labVideoBitrate", "Bitrate:", 8, 47);
    cbxVideoBitrate = PlaceList(grpVideo, "cbxVideoBitrate", Bounds(80, 43, 82, 21), {},
                                [this](TObject* s) { cbxVideoBitrateClick(s); });
    SetListItems(cbxVideoBitrate, kVideoBitrateItems, kVideoBitrateItems);
    panVideoBitrate = Place<TPanel>(this, grpVideo, "panVideoBitrate", Bounds(168, 43, 128, 22));
    panVideoBitrate->SetBevelOuter(bvNone);
    edtVideoBitrate = PlaceNumber(panVideoBitrate, "edtVideoBitrate", Bounds(0, 0, 88, 21), nkWhole);
    labVideoBitrateUnit = PlaceLabel(panVideoBitrate, "labVideoBitrateUnit", "kbit/s", 92, 4);
    labFPS = PlaceLabel(grpVideo, "labFPS", "Frame rate:", 8, 73);
    cbxFPS = PlaceList(grpVideo, "cbxFPS", Bounds(80, 69, 82, 21), {}, [this](TObject* s) { cbxFPSClick(s); });
    SetListItems(cbxFPS, kFrameRateItems, kFrameRateItems);
    panFPS = Place<TPanel>(this, grpVideo, "panFPS", Bounds(168, 69, 128, 22));
    panFPS->SetBevelOuter(bvNone);
    edtFPS = PlaceNumber(panFPS, "edtFPS", Bounds(0, 0, 88, 21), nkFraction);
    // The fps label is placed but not kept in a field.
    PlaceLabel(panFPS, "labFPSUnit", "fps", 92, 4);
    labVideoSize = PlaceLabel(grpVideo, "labVideoSize", "Size:", 8, 99);
    cbxVideoSize = PlaceList(grpVideo, "cbxVideoSize", Bounds(80, 95, 82, 21), {},
                             [this](TObject* s) { cbxVideoSizeClick(s); });
    SetListItems(cbxVideoSize, kSizeItems, kSizeItems);
    panVideoSize = Place<TPanel>(this, grpVideo, "panVideoSize", Bounds(168, 95, 128, 22));
    panVideoSize->SetBevelOuter(bvNone);
    edtVideoWidth = PlaceNumber(panVideoSize, "edtVideoWidth", Bounds(0, 0, 58, 21), nkWhole);
    labVideoSizeX = PlaceLabel(panVideoSize, "labVideoSizeX", "x", 61, 4);
    edtVideoHeight = PlaceNumber(panVideoSize, "edtVideoHeight", Bounds(70, 0, 58, 21), nkWhole);
    labAspectRatioMode = PlaceLabel(grpVideo, "labAspectRatioMode", "Aspect:", 8, 125);
    // Aspect, the transparent box and every audio list except the codec check have no click
    // handler.
    cbxAspectRatioMode = PlaceList(grpVideo, "cbxAspectRatioMode", Bounds(80, 121, 212, 21), {}, nullptr);
    SetListItems(cbxAspectRatioMode, kAspectRatioItems, kAspectRatioItems);
    chkTransparent = PlaceCheck(grpVideo, "chkTransparent", "Transparent", Bounds(80, 145, 120, 17), nullptr);
}

void TfrmSettings::BuildAudioGroup()
{
    grpAudio = Place<TGroupBox>(this, tabOutputSettings, "grpAudio", Bounds(316, 116, 302, 166));
    grpAudio->SetCaption("Audio");
    chkAudioIncluded = PlaceCheck(grpAudio, "chkAudioIncluded", "Include Audio", Bounds(8, 18, 120, 17), nullptr);
    labAudioCodec = PlaceLabel(grpAudio, "labAudioCodec", "Codec:", 8, 45);
    cbxAudioCodec = PlaceList(grpAudio, "cbxAudioCodec", Bounds(72, 41, 80, 21), {}, nullptr);
    labAudioBitrate = PlaceLabel(grpAudio, "labAudioBitrate", "Bitrate:", 160, 45);
    cbxAudioBitrate = PlaceList(grpAudio, "cbxAudioBitrate", Bounds(212, 41, 82, 21), {}, nullptr);
    SetListItems(cbxAudioBitrate, kAudioBitrateItems, kAudioBitrateItems);
    // Starts on the ninth bitmap entry instead of the first.
    cbxAudioBitrate->SetItemIndex(8);
    labSampleRate = PlaceLabel(grpAudio, "labSampleRate", "Sample rate:", 8, 71);
    cbxSampleRate = PlaceList(grpAudio, "cbxSampleRate", Bounds(72, 67, 80, 21), {}, nullptr);
    SetListItems(cbxSampleRate, kSampleRateItems, kSampleRateItems);
    labSampleBits = PlaceLabel(grpAudio, "labSampleBits", "Bits:", 160, 71);
    cbxSampleBits = PlaceList(grpAudio, "cbxSampleBits", Bounds(212, 67, 82, 21), {}, nullptr);
    SetListItems(cbxSampleBits, kSampleBitsItems, kSampleBitsItems);
    labChannels = PlaceLabel(grpAudio, "labChannels", "Channels:", 8, 97);
    cbxChannels = PlaceList(grpAudio, "cbxChannels", Bounds(72, 93, 80, 21), {}, nullptr);
    SetListItems(cbxChannels, kChannelsItems, kChannelsItems);
    chkAudioRipped = PlaceCheck(grpAudio, "chkAudioRipped", "Rip audio to:", Bounds(8, 130, 88, 17),
                                [this](TObject* s) { chkAudioRippedClick(s); });
    edtRippedAudioFileName = PlaceEdit(grpAudio, "edtRippedAudioFileName", Bounds(98, 128, 164, 21));
    // Read-only like the replaced-audio box; the "..." button beside it fills it.
    edtRippedAudioFileName->SetReadOnly(true);
    edtRippedAudioFileName->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) {
        edtRippedAudioFileNameKeyDown(s, key, shift);
    };
    btnRippedAudioFileName = PlaceButton(grpAudio, "btnRippedAudioFileName", "...", Bounds(266, 128, 28, 21),
                                         [this](TObject* s) { btnRippedAudioFileNameClick(s); });
}

void TfrmSettings::BuildWatermarkGroup()
{
    grpWatermark = Place<TGroupBox>(this, tabOutputSettings, "grpWatermark", Bounds(8, 286, kGroupWidth, 74));
    grpWatermark->SetCaption("Watermark");
    chkWatermarkIncluded = PlaceCheck(grpWatermark, "chkWatermarkIncluded", "Watermark", Bounds(8, 18, 80, 17),
                                      [this](TObject* s) { chkWatermarkIncludedClick(s); });
    // Builds one watermark row and returns each control through the reference arguments. Names
    // come from kind: "Image" gives labWatermarkImage, edtWatermarkImage, btnWatermarkImage,
    // cbxWatermarkImagePosition, edtWatermarkImageX and edtWatermarkImageY.
    auto row = [this](int top, const char* kind, TLabel*& label, TEdit*& edit, TButton*& button,
                      const TNotifyEvent& buttonClick, TLabel*& positionLabel, TComboBox*& position,
                      const TNotifyEvent& positionClick, TLabel*& xLabel, TSpinEdit*& x, TLabel*& yLabel,
                      TSpinEdit*& y) {
        const std::string name = std::string("Watermark") + kind;
        // Labels sit 4 pixels below the row top so their text lines up with the 21-high edits.
        label = PlaceLabel(grpWatermark, ("lab" + name).c_str(), (std::string(kind) + ":").c_str(), 92, top + 4);
        edit = PlaceEdit(grpWatermark, ("edt" + name).c_str(), Bounds(126, top, 164, 21));
        // The Text row's button is named btnWatermarkTextFont; the Image row's is
        // btnWatermarkImage.
        button = PlaceButton(grpWatermark, ("btn" + name + (std::string(kind) == "Text" ? "Font" : "")).c_str(), "...",
                             Bounds(292, top, 26, 21), buttonClick);
        positionLabel = PlaceLabel(grpWatermark, ("lab" + name + "Position").c_str(), "Position:", 326, top + 4);
        position = PlaceList(grpWatermark, ("cbx" + name + "Position").c_str(), Bounds(372, top, 96, 21),
                             {"Center", "TopLeft", "TopCenter", "TopRight", "BottomLeft", "BottomCenter", "BottomRight",
                              "Customize"},
                             positionClick);
        xLabel = PlaceLabel(grpWatermark, ("lab" + name + "X").c_str(), "X:", 474, top + 4);
        x = PlaceSpin(grpWatermark, ("edt" + name + "X").c_str(), Bounds(486, top, 54, 21), 0, 0);
        yLabel = PlaceLabel(grpWatermark, ("lab" + name + "Y").c_str(), "Y:", 546, top + 4);
        y = PlaceSpin(grpWatermark, ("edt" + name + "Y").c_str(), Bounds(558, top, 46, 21), 0, 0);
    };
    // Rows at top 16 and 44, 28 pixels apart, inside the 74-high group.
    row(16, "Image", labWatermarkImage, edtWatermarkImage, btnWatermarkImage,
        [this](TObject* s) { btnWatermarkImageClick(s); }, labWatermarkImagePosition, cbxWatermarkImagePosition,
        [this](TObject* s) { cbxWatermarkImagePositionClick(s); }, labWatermarkImageX, edtWatermarkImageX,
        labWatermarkImageY, edtWatermarkImageY);
    row(44, "Text", labWatermarkText, edtWatermarkText, btnWatermarkTextFont,
        [this](TObject* s) { btnWatermarkTextFontClick(s); }, labWatermarkTextPosition, cbxWatermarkTextPosition,
        [this](TObject* s) { cbxWatermarkTextPositionClick(s); }, labWatermarkTextX, edtWatermarkTextX,
        labWatermarkTextY, edtWatermarkTextY);
}

void TfrmSettings::BuildAdvancedPage()
{
    grpCapture = Place<TGroupBox>(this, tabAdvancedSettings, "grpCapture", Bounds(8, 4, kGroupWidth, 104));
    grpCapture->SetCaption("Capture");
    labCaptureMode = PlaceLabel(grpCapture, "labCaptureMode", "Capture mode:", 8, 21);
    cbxCaptureMode =
        PlaceList(grpCapture, "cbxCaptureMode", Bounds(110, 17, 150, 21), {"Safe Mode", "2X Safe Mode", "4X Safe Mode"},
                  nullptr);
    labFlashInterpreter = PlaceLabel(grpCapture, "labFlashInterpreter", "Flash interpreter:", 8, 47);
    cbxFlashInterpreter =
        PlaceList(grpCapture, "cbxFlashInterpreter", Bounds(110, 43, 150, 21), {"Default", "Newest"}, nullptr);
    labWindowMode = PlaceLabel(grpCapture, "labWindowMode", "Window mode:", 8, 73);
    cbxWindowMode = PlaceList(grpCapture, "cbxWindowMode", Bounds(110, 69, 150, 21), {"Default", "Direct"},
                              [this](TObject* s) { cbxWindowModeClick(s); });

    grpDebug = Place<TGroupBox>(this, tabAdvancedSettings, "grpDebug", Bounds(8, 114, kGroupWidth, 48));
    grpDebug->SetCaption("Debug");
    // The debug group and its controls are built but hidden.
    grpDebug->SetVisible(false);
    labSlowSpeed = PlaceLabel(grpDebug, "labSlowSpeed", "Playback speed:", 8, 21);
    cbxSlowSpeed = PlaceList(grpDebug, "cbxSlowSpeed", Bounds(110, 17, 100, 21),
                             {"Default", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                             [this](TObject* s) { cbxSlowSpeedClick(s); });
    // Speed as a fractional number next to the preset speeds in cbxSlowSpeed.
    edtSlowSpeed = PlaceNumber(grpDebug, "edtSlowSpeed", Bounds(216, 17, 90, 21), nkFraction);
}

// ---- Life ----

std::string TfrmSettings::InternalPresetFile()
{
    // Both preset files live in a "preset" folder beside the executable.
    return ExtractFilePath(Application->ExeName()) + "preset\\internal.preset";
}

std::string TfrmSettings::UserPresetFile()
{
    return ExtractFilePath(Application->ExeName()) + "preset\\user.preset";
}

void TfrmSettings::LoadPresetFiles()
{
    // The busy cursor is held while the internal and user preset files load.
    TBusyCursor busy;
    FPresets.LoadPresetFiles(InternalPresetFile(), UserPresetFile());
}

void TfrmSettings::FormCreate(TObject*)
{
    // Tab labels start at top 0.
    for (TSmoothLabel* label : {labTabInputSettings, labTabOutputSettings, labTabAdvancedSettings}) label->SetTop(0);
    // The window opens on the input page.
    pgeSettings->SetActivePage(tabInputSettings);
    ecbxPreset->SetClassImages(imglClass);
    ecbxPreset->SetContentImages(imglContent);
    // Bitmaps come from the hidden images made in BuildPresetPictures.
    ecbxPreset->SetArrowImages(&imgFocusedArrow->Picture()->Bitmap(), &imgSelectedArrow->Picture()->Bitmap());
    ecbxPreset->SetDeleteImages(&imgFocusedDelete->Picture()->Bitmap(), &imgSelectedDelete->Picture()->Bitmap());
    // Each preset class that is loaded becomes a class item in ecbxPreset, with its caption and
    // icon and a pointer to its list as data.
    FPresets.OnClassAdded = [this](TPresetClassList& list) {
        ecbxPreset->AddClassItem(list.Class.caption, list.Icon, &list);
    };
    // Clearing the presets also resets the current choice and empties the drop-down.
    FPresets.OnCleared = [this] {
        ResetPresetChoice();
        ecbxPreset->ClearClassItems();
    };
    // Lets pending messages run while presets load.
    FPresets.OnProcessMessages = [] { Application->ProcessMessages(); };
    // Loaded last, after every callback is in place, so each class that is read reaches
    // ecbxPreset.
    LoadPresetFiles();
}

void TfrmSettings::FormDestroy(TObject*)
{
    // The message pump is unhooked before the tree is cleared, so clearing runs no message loop
    // while the window is torn down.
    FPresets.OnProcessMessages = nullptr;
    FPresets.ClearPresetTree();
}

void TfrmSettings::FormShow(TObject*)
{
    if (frmMain)
        SetBounds(frmMain->Left() + (frmMain->Width() - Width()) / 2, frmMain->Top() + (frmMain->Height() - Height()) / 2,
                  Width(), Height());
    // Pointers are taken again on every show so they point into the FTaskItem that is current;
    // TaskToControls then fills the controls from them.
    FSettings = &FTaskItem.Settings;
    FFileInfo = &FSettings->FileInfo;
    FAudioSettings = &FSettings->AudioSettings;
    FVideoSettings = &FSettings->VideoSettings;
    TaskToControls();
}

void TfrmSettings::pgeSettingsDrawTab(TPageControl* control, int tabIndex, const TRect& rect, bool active)
{
    TSmoothLabel* labels[] = {labTabInputSettings, labTabOutputSettings, labTabAdvancedSettings};
    // The active tab among the first two gets a gap of 12, every other case 8. For example, active
    // tab 1 gives 12, active tab 2 gives 8, and inactive tab 0 gives 8.
    const int gap = active && tabIndex < 2 ? 12 : 8;
    DrawPictureTab(*control, rect, panMain->Color(), *ImageList, active, *labels[tabIndex], gap);
}

void TfrmSettings::btnOKClick(TObject*)
{
    // One snapshot of the shown values is checked, so the check and the overwrite test see the
    // same settings.
    const TkvnTavelomaticSettings shown = SettingsShown();
    CheckFrameSizes(shown);
    // Converting over a file the task reads would delete it: nothing is
    // stored until the task writes none.
    if (WritesOverAnInput(shown)) return;
    // Controls are copied into the task only after both checks pass.
    ControlsToTask();
    SetModalResult(mrOk);
}

void TfrmSettings::btnCancelClick(TObject*)
{
    // mrCancel closes the dialog without copying controls into the task.
    SetModalResult(mrCancel);
}
