// The settings window driven as a user drives it: opened from the main
// window on a task, its target changed through the preset picker, its
// values typed, OK or Cancel; a preset saved, picked again and deleted by
// its row's button; and the rules of its pages, set in code.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "ControlTestSupport.h"
#include "ConversionFixture.h"
#include "FormBuilder.h"
#include "GtTreeView.h"
#include "ProgramFixture.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "sconvert.h"
#include "spreset.h"
#include "ssettings.h"

using namespace tvmtest;

namespace {

const char* const kMp4Preset = "CA0B6BFD-65C2-4FAE-A68B-39A8CB35A626";
enum Page { pageInput, pageOutput, pageAdvanced };
enum ClassRow { classGeneral = 0, classWeb = 1, classGif = 4, classUser = 6 };

// Typed as characters into the focused control.
void TypeText(TWinControl* control, const std::string& text)
{
    control->SetFocus();
    SendMessageA(control->Handle(), EM_SETSEL, 0, -1);
    std::vector<INPUT> inputs;
    for (char c : text)
        for (DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = static_cast<WORD>(static_cast<unsigned char>(c));
            input.ki.dwFlags = KEYEVENTF_UNICODE | up;
            inputs.push_back(input);
        }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    PumpFor(120);
}

void Hover(TControl* control, int x, int y)
{
    SendMouseInput(control->ClientToScreen(POINT{x, y}));
    PumpFor(120);
}

void ShowPage(Page page)
{
    TPageControl* pages = frmSettings->pgeSettings;
    RECT tab{};
    SendMessageA(pages->Handle(), TCM_GETITEMRECT, page, reinterpret_cast<LPARAM>(&tab));
    Click(pages, (tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2);
}

TGtTree* ClassTree()
{
    return frmSettings->ecbxPreset->DropWindow()->ClassTree();
}

TGtTree* ContentTree()
{
    return frmSettings->ecbxPreset->DropWindow()->ContentTree();
}

// The middle of a row of a drop-down tree, in the tree's coordinates.
POINT RowMiddle(TGtTree* tree, int row, int x = 100)
{
    return POINT{x, row * tree->LineHeight() + tree->LineHeight() / 2 + tree->View()->Top()};
}

// Opens the picker from its summary panel and hovers a class until its
// presets show.
void HoverClass(int row)
{
    if (!frmSettings->ecbxPreset->DroppedDown()) Click(frmSettings->panPreset);
    ASSERT_TRUE(frmSettings->ecbxPreset->DroppedDown());
    const POINT middle = RowMiddle(ClassTree(), row);
    Hover(ClassTree(), middle.x, middle.y);
    ASSERT_TRUE(PumpUntil([&] { return ClassTree()->Selected() == ClassTree()->Items()->Item(row); }, 3000));
    PumpFor(100);
}

// Hovers class ClassRow and clicks its preset Row.
void PickPreset(int classRow, int row)
{
    HoverClass(classRow);
    ASSERT_GT(ContentTree()->Items()->Count(), row);
    const POINT middle = RowMiddle(ContentTree(), row);
    Hover(ContentTree(), middle.x, middle.y);
    Click(ContentTree(), middle.x, middle.y);
    ASSERT_TRUE(PumpUntil([] { return !frmSettings->ecbxPreset->DroppedDown(); }, 3000));
}

std::string Text(TComboBox* list)
{
    const int index = list->ItemIndex();
    return index < 0 ? "" : list->Items()->Get(index);
}

bool Shown(TForm* form)
{
    return form->Visible() && IsWindowVisible(form->Handle());
}

std::vector<std::string> UserPresetIds()
{
    TFastIniFile ini(TfrmSettings::UserPresetFile());
    TStringList ids;
    ini.ReadSectionValues("ContentIDList", ids);
    std::vector<std::string> result;
    for (int i = 0; i < ids.GetCount(); ++i) result.push_back(ids.Get(i));
    return result;
}

// A scenario step: the settings window cancelled once the preset save
// window has gone.
bool CancelOnceThePresetWindowIsGone()
{
    if (Shown(frmPreset)) return false;
    Click(frmSettings->btnCancel);
    return true;
}

class SettingsWindow : public ProgramTest {
protected:
    // One AVI task of the colour movie, converted for 1 s.
    void StartWithOneTask(const std::string& name)
    {
        const std::string project = OutputDir() + name + ".prj";
        WriteProject(project, {NewTask(ColourMovie("settings.swf", 0x336699, 25, 50), name + ".avi", 0)});
        Start(project);
        ASSERT_EQ(Rows(), 1);
        DeleteFile(TfrmSettings::UserPresetFile());
        frmSettings->LoadPresetFiles();
    }

    TkvnTavelomaticTaskItem* Task() const { return frmMain->lstProject->GetTaskItem(0); }

    // Opens the settings window from the main window's button and plays
    // Steps in it.
    void InSettings(std::vector<std::function<bool()>> steps)
    {
        steps.insert(steps.begin(), [] { return Shown(frmSettings); });
        Scenario scenario(std::move(steps));
        Click(frmMain->btnSettings);
        EXPECT_TRUE(scenario.Completes());
        EXPECT_FALSE(frmSettings->Visible());
    }
};

}

TEST_F(SettingsWindow, ChangesATaskThroughThePresetPickerAndTypedValues)
{
    StartWithOneTask("settings-change");
    InSettings({[&] {
        EXPECT_EQ(frmSettings->edtSourceFileName->Text(), Task()->Settings.FileInfo.FileName);
        // Started after half a second of playing, stopped after two.
        Click(frmSettings->rdoDurationBeforeStartConverting);
        EXPECT_TRUE(frmSettings->edtDurationBeforeStartConverting->Enabled());
        EXPECT_FALSE(frmSettings->edtFrameNumberOfStartConverting->Enabled());
        TypeText(frmSettings->edtDurationBeforeStartConverting, "0.5");
        TypeText(frmSettings->edtDurationOfConverting, "2");
        Screenshot(frmSettings->Handle(), "settings-input-page");

        ShowPage(pageOutput);
        PickPreset(classGeneral, 1);
        EXPECT_EQ(frmSettings->PresetRef, std::string("0,") + kMp4Preset);
        EXPECT_EQ(frmSettings->cbxTargetFileFormat->ItemIndex(), 3);
        EXPECT_EQ(Text(frmSettings->cbxVideoCodec), "X264");
        EXPECT_EQ(frmSettings->edtVideoWidth->Value(), 1280);
        EXPECT_EQ(frmSettings->panPreset->Caption(),
                  "General Video >> [FileFormat: MPEG4] -- [Video: X264] -- [Audio: AAC]");
        EXPECT_EQ(ExtractFileExt(frmSettings->edtTargetFileName->Text()), ".mp4");

        // Another codec keeps the values shown; then a bitrate and a rate.
        frmSettings->cbxVideoCodec->SetFocus();
        PressKey(VK_DOWN);
        EXPECT_EQ(Text(frmSettings->cbxVideoCodec), "MPEG4");
        EXPECT_EQ(frmSettings->edtVideoWidth->Value(), 1280);
        TypeText(frmSettings->edtVideoBitrate, "1800");
        TypeText(frmSettings->edtFPS, "20");
        Click(frmSettings->chkWatermarkIncluded);
        TypeText(frmSettings->edtWatermarkText, "Made here");
        Screenshot(frmSettings->Handle(), "settings-output-page");
        Click(frmSettings->btnOK);
        return true;
    }});

    const TkvnTavelomaticSettings& g = Task()->Settings;
    EXPECT_EQ(g.TargetFileFormat, 3);
    EXPECT_EQ(g.TargetFileFormatPreset, std::string("0,") + kMp4Preset);
    EXPECT_EQ(g.TargetFileName, "settings-change.mp4");
    EXPECT_EQ(g.VideoSettings.CodecID, 1);
    EXPECT_EQ(g.VideoSettings.Bitrate, 1800000);
    EXPECT_FLOAT_EQ(g.VideoSettings.FPS, 20);
    EXPECT_EQ(g.VideoSettings.Width, 1280);
    EXPECT_EQ(g.VideoSettings.Height, 720);
    EXPECT_EQ(g.VideoSettings.AspectRatioMode, 3);
    EXPECT_TRUE(g.AudioSettings.IsAudioIncluded);
    EXPECT_EQ(g.AudioSettings.CodecID, 0);
    EXPECT_EQ(g.AudioSettings.BitRate, 128000);
    EXPECT_EQ(g.StartConvertingMode, 1);
    EXPECT_DOUBLE_EQ(g.DurationBeforeStartConverting, 0.5);
    EXPECT_TRUE(g.IsStopConvertingByDuration);
    EXPECT_DOUBLE_EQ(g.DurationOfConverting, 2);
    EXPECT_TRUE(g.VideoSettings.IsWaterMarkIncluded);
    EXPECT_EQ(g.VideoSettings.WaterMarkText, "Made here");
    EXPECT_EQ(g.WMode, "Default");

    EXPECT_EQ(Line(0, 1), "settings-change.mp4@" + OutputDir());
    EXPECT_EQ(frmMain->labFileFormat->Caption(), "File Format: MPEG4");
    EXPECT_EQ(frmMain->labCodec->Caption(), "Codec: MPEG4 / AAC");
    EXPECT_EQ(frmMain->labFPS->Caption(), "Frame Rate: 20 fps");
    EXPECT_EQ(frmMain->labWidthxHeight->Caption(), "WidthxHeight: 1280x720 pixels");
    EXPECT_EQ(frmMain->labDuration->Caption(), "Duration: 2 sec");
    EXPECT_TRUE(frmMain->FProjectModified);

    const TkvnTavelomaticSettings changed = g;
    Finish(true);
    TkvnTavelomaticTaskItem saved;
    ASSERT_EQ(saved.LoadFromProjectFile(OutputDir() + "settings-change.prj", -1, 0), 1);
    TkvnTavelomaticSettings expected = changed;
    expected.VideoSettings.VideoEffects = saved.Settings.VideoSettings.VideoEffects;
    EXPECT_TRUE(saved.Settings == expected) << "the project file holds the task as the window left it";
}

// Window mode Direct draws no transparent stage: a preset that allows
// Transparent, picked after Direct was chosen, leaves the box disabled, and
// a click on it checks nothing.
TEST_F(SettingsWindow, DirectModeKeepsTransparentOffWhateverPresetIsPicked)
{
    StartWithOneTask("settings-direct");
    bool offered = true, checkedByClick = true;
    InSettings({[&] {
        ShowPage(pageAdvanced);
        frmSettings->cbxWindowMode->SetFocus();
        PressKey(VK_END);
        EXPECT_EQ(Text(frmSettings->cbxWindowMode), "Direct");
        ShowPage(pageOutput);
        PickPreset(classGif, 0);
        EXPECT_EQ(frmSettings->cbxTargetFileFormat->ItemIndex(), 10);
        offered = frmSettings->chkTransparent->Enabled();
        Click(frmSettings->chkTransparent);
        checkedByClick = frmSettings->chkTransparent->Checked();
        Click(frmSettings->btnOK);
        return true;
    }});
    EXPECT_FALSE(offered);
    EXPECT_FALSE(checkedByClick);
    const TkvnTavelomaticSettings& g = Task()->Settings;
    EXPECT_EQ(g.TargetFileFormat, 10);
    EXPECT_EQ(g.WMode, "Direct");
    EXPECT_FALSE(g.IsTransparent);
}

TEST_F(SettingsWindow, CancelChangesNothing)
{
    StartWithOneTask("settings-cancel");
    const TkvnTavelomaticSettings before = Task()->Settings;
    InSettings({[&] {
        TypeText(frmSettings->edtSourceFileVars, "?x=1");
        ShowPage(pageOutput);
        PickPreset(classWeb, 0);
        EXPECT_EQ(frmSettings->cbxTargetFileFormat->ItemIndex(), 6);
        Click(frmSettings->btnCancel);
        return true;
    }});
    EXPECT_TRUE(Task()->Settings == before);
    EXPECT_FALSE(frmMain->FProjectModified);
    // Shown again, the window holds the task, not what was typed.
    frmSettings->FTaskItem.CopyFrom(*Task());
    frmSettings->Show();
    EXPECT_EQ(frmSettings->edtSourceFileVars->Text(), "");
    EXPECT_EQ(frmSettings->cbxTargetFileFormat->ItemIndex(), 0);
    frmSettings->Hide();
}

// Opened as a user opens it, by a double click on its row: whatever was
// done in it, one click on OK or on Cancel ends it, and it stays closed.
TEST_F(SettingsWindow, OneClickOnOKOrCancelEndsTheWindowOpenedFromItsRow)
{
    StartWithOneTask("settings-one-click");
    TfrmSettings& s = *frmSettings;
    struct Case {
        const char* name;
        std::function<void()> edit;
        std::function<void(const TkvnTavelomaticSettings&)> checkOK;
    };
    const std::vector<Case> cases{
        {"at once", [] {}, [](const TkvnTavelomaticSettings&) {}},
        {"after a preset",
         [] {
             ShowPage(pageOutput);
             PickPreset(classWeb, 0);
         },
         [](const TkvnTavelomaticSettings& g) { EXPECT_EQ(g.TargetFileFormat, 6); }},
        {"after a number and Tab",
         [&s] {
             ShowPage(pageInput);
             Click(s.edtDurationOfConverting);
             TypeText(s.edtDurationOfConverting, "3");
             PressKey(VK_TAB);
         },
         [](const TkvnTavelomaticSettings& g) { EXPECT_DOUBLE_EQ(g.DurationOfConverting, 3); }},
        {"after the output file name",
         [&s] {
             ShowPage(pageOutput);
             Click(s.edtTargetFileName);
             TypeText(s.edtTargetFileName, OutputDir() + "one-click.avi");
         },
         [](const TkvnTavelomaticSettings& g) { EXPECT_EQ(g.TargetFileName, "one-click.avi"); }},
    };
    const TRect row = frmMain->lstProject->ItemRect(0);
    for (const Case& c : cases)
        for (TButton* button : {s.btnOK, s.btnCancel}) {
            SCOPED_TRACE(std::string(c.name) + ", " + button->Name());
            const TkvnTavelomaticSettings before = Task()->Settings;
            bool shownAgain = false;
            Scenario scenario({[&] {
                                   if (!Shown(frmSettings)) return false;
                                   c.edit();
                                   Click(button);
                                   return true;
                               },
                               [&] {
                                   // Still shown, or shown again: it ends here.
                                   shownAgain = Shown(frmSettings);
                                   if (shownAgain) frmSettings->SetModalResult(mrCancel);
                                   return true;
                               }});
            DoubleClick(frmMain->lstProject, row.left + 100, (row.top + row.bottom) / 2);
            EXPECT_TRUE(scenario.Completes());
            EXPECT_FALSE(shownAgain);
            if (button == s.btnOK)
                c.checkOK(Task()->Settings);
            else
                EXPECT_TRUE(Task()->Settings == before);
        }
}

// A stage the player cannot draw, or a size the target's encoders cannot
// write, is refused, by a click on OK or by Enter, with the number fields'
// range message: the window stays open on the page of the field to mend,
// with that field focused, and nothing is stored. 0 by 0 writes the frames
// grabbed, the stage, at their own size, as an animated GIF always does.
TEST_F(SettingsWindow, AnOutputSizeNoEncoderWritesIsRefused)
{
    StartWithOneTask("settings-size");
    TfrmSettings& s = *frmSettings;
    TkvnTavelomaticSettings stored = Task()->Settings;
    struct Refused {
        const char *stageWidth, *stageHeight;
        const char *width, *height;  // not typed when null
        bool enter;
        TUxCalcEdit* TfrmSettings::*mend;
        int most;
    };
    auto refuse = [&](const Refused& size) {
        SCOPED_TRACE(std::string("stage ") + size.stageWidth + "x" + size.stageHeight + ", output " +
                     (size.width ? size.width : "-") + "x" + (size.height ? size.height : "-"));
        MessageBoxAnswers answers({IDOK});
        ShowPage(pageInput);
        TypeText(s.edtStageWidth, size.stageWidth);
        TypeText(s.edtStageHeight, size.stageHeight);
        if (size.width) {
            ShowPage(pageOutput);
            TypeText(s.edtVideoWidth, size.width);
            TypeText(s.edtVideoHeight, size.height);
        }
        if (size.enter)
            PressKey(VK_RETURN);
        else
            Click(s.btnOK);
        EXPECT_TRUE(PumpUntil([&] { return !answers.Texts().empty(); }, 3000));
        EXPECT_EQ(answers.Texts(), std::vector<std::string>{"Value must be between 1 and " + IntToStr(size.most)});
        EXPECT_TRUE(Shown(frmSettings));
        EXPECT_EQ(GetFocus(), (s.*size.mend)->Handle());
        EXPECT_TRUE(Task()->Settings == stored);
    };
    const Refused avi[] = {
        {"550", "400", "0", "240", false, &TfrmSettings::edtVideoWidth, 8188},
        {"550", "400", "123456789012", "240", true, &TfrmSettings::edtVideoWidth, 8188},
        {"550", "400", "320", "0", false, &TfrmSettings::edtVideoHeight, 8188},
        {"0", "400", "320", "240", false, &TfrmSettings::edtStageWidth, 16255},
        {"550", "123456789012", "320", "240", true, &TfrmSettings::edtStageHeight, 16255},
        {"550", "-5", "320", "240", false, &TfrmSettings::edtStageHeight, 16255},
        // Grabbed wider than an AVI is written.
        {"8190", "400", "0", "0", false, &TfrmSettings::edtStageWidth, 8188},
    };
    InSettings({[&] {
        for (const Refused& size : avi) refuse(size);
        ShowPage(pageInput);
        TypeText(s.edtStageWidth, "8188");
        TypeText(s.edtStageHeight, "400");
        ShowPage(pageOutput);
        TypeText(s.edtVideoWidth, "0");
        TypeText(s.edtVideoHeight, "0");
        Click(s.btnOK);
        return true;
    }});
    const TkvnVideoSettings& video = Task()->Settings.VideoSettings;
    EXPECT_EQ(video.Width, 0);
    EXPECT_EQ(video.Height, 0);
    EXPECT_EQ(video.StageWidth, 8188);
    stored = Task()->Settings;

    // An animated GIF is written at the stage's size, whatever the size fields hold.
    const Refused gif[] = {
        {"0", "240", nullptr, nullptr, false, &TfrmSettings::edtStageWidth, 16255},
        {"320", "16256", nullptr, nullptr, true, &TfrmSettings::edtStageHeight, 16255},
    };
    InSettings({[&] {
        ShowPage(pageOutput);
        PickPreset(classGif, 0);
        for (const Refused& size : gif) refuse(size);
        ShowPage(pageInput);
        TypeText(s.edtStageWidth, "16255");
        TypeText(s.edtStageHeight, "1");
        Click(s.btnOK);
        return true;
    }});
    EXPECT_EQ(Task()->Settings.TargetFileFormat, 10);
    EXPECT_EQ(video.StageWidth, 16255);
    EXPECT_EQ(video.Height, 1);
}

// An FLV given the FLV preset would be its own output. The window names a
// free file beside it instead (a user's "_1" there is not free), OK refuses
// the movie typed by hand and says why, and the conversion leaves the movie
// and the user's file as they were.
TEST_F(SettingsWindow, AMovieIsNeverItsOwnOutput)
{
    const std::string movie = OutputDir() + "settings-own.flv", taken = OutputDir() + "settings-own_1.flv",
                      free = OutputDir() + "settings-own_2.flv";
    const Bytes bytes = ReadFile(OutputDir() + "player_flv_10s.flv"), users{'m', 'i', 'n', 'e'};
    WriteFile(movie, bytes);
    WriteFile(taken, users);
    DeleteFile(free);
    const std::string project = OutputDir() + "settings-own.prj";
    WriteProject(project, {NewTask(movie, "settings-own.avi", 0)});
    Start(project);
    ASSERT_EQ(Rows(), 1);
    std::string chosen, chosenAgain;
    bool stayed = false;
    MessageBoxAnswers answers({IDOK});
    InSettings({[&] {
                    ShowPage(pageOutput);
                    PickPreset(classWeb, 1);
                    EXPECT_EQ(frmSettings->cbxTargetFileFormat->ItemIndex(), 6);
                    EXPECT_EQ(frmSettings->edtVideoWidth->Value(), 320);
                    chosen = frmSettings->edtTargetFileName->Text();
                    TypeText(frmSettings->edtTargetFileName, AnsiUpperCase(movie));
                    Click(frmSettings->btnOK);
                    return true;
                },
                [&] {
                    stayed = Shown(frmSettings);
                    PickPreset(classWeb, 1);
                    chosenAgain = frmSettings->edtTargetFileName->Text();
                    Click(frmSettings->btnOK);
                    return true;
                }});
    EXPECT_EQ(chosen, free);
    EXPECT_TRUE(stayed) << "OK kept the window open";
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_NE(answers.Texts()[0].find("is the movie \"" + movie + "\""), std::string::npos) << answers.Texts()[0];
    // The name typed in capitals keeps them.
    EXPECT_EQ(chosenAgain, AnsiUpperCase(ChangeFileExt(free, "")) + ".flv");
    EXPECT_EQ(Task()->Settings.TargetFilePath + Task()->Settings.TargetFileName, chosenAgain);

    Scenario convert({[] { return Shown(frmConvert); },
                      [] {
                          ClickMenuBarItem(frmConvert->Handle(), 0);  // Start!
                          return true;
                      },
                      [] { return !frmConvert->menStart->Enabled(); },
                      [] {
                          if (!frmConvert->menStart->Enabled()) return false;
                          ClickMenuBarItem(frmConvert->Handle(), 11);  // Exit
                          return true;
                      }});
    Click(frmMain->btnConvert);
    EXPECT_TRUE(convert.Completes());
    EXPECT_EQ(ReadFile(movie), bytes) << "the movie is as it was";
    EXPECT_EQ(ReadFile(taken), users);
    EXPECT_GT(ReadFile(free).size(), 0u);
    EXPECT_EQ(frmConvert->meoStatus->Lines()->Get(3), "Status:> Successfully finish the task for \"" + movie + "\"");
}

// OK checks every file the task would write, named as its back end names
// it, against those the task reads: one that would delete or overwrite such
// a file says which and keeps the window open, with nothing stored.
TEST_F(SettingsWindow, OKNeverTakesATaskThatWritesOverAFileItReads)
{
    StartWithOneTask("settings-files");
    TfrmSettings& s = *frmSettings;
    const std::string movie = Task()->Settings.FileInfo.FileName, voice = OutputDir() + "settings-voice.mp3",
                      discVoice = OutputDir() + "settings-voice.dat", logo = OutputDir() + "settings-logo_000001.png";
    for (const std::string& file : {voice, discVoice, logo}) WriteFile(file, {1, 2, 3});
    using TaskSetUp = std::function<void(TkvnTavelomaticSettings&)>;
    auto replacing = [](const std::string& sound) -> TaskSetUp {
        return [sound](TkvnTavelomaticSettings& g) {
            g.AudioSettings.IsAudioReplaced = true;
            g.AudioSettings.ReplacedAudioFileName = sound;
        };
    };
    auto ripping = [](const std::string& sound) -> TaskSetUp {
        return [sound](TkvnTavelomaticSettings& g) {
            g.AudioSettings.IsAudioRipped = true;
            g.AudioSettings.RippedAudioFileName = sound;
        };
    };
    const TaskSetUp watermarked = [&](TkvnTavelomaticSettings& g) {
        g.VideoSettings.IsWaterMarkIncluded = true;
        g.VideoSettings.WaterMarkImageFileName = logo;
    };
    enum { classDisc = 3, classImages = 5 };
    const struct {
        const char* what;
        std::vector<TaskSetUp> task;  // the task before the window opens
        int presetClass, presetRow;   // picked first when the class is given
        std::string output;           // typed when given
        std::string refusal;          // how the message begins; empty: taken
    } rows[] = {
        {"output onto the replacement sound", {replacing(voice)}, -1, 0, voice,
         "The output file \"" + voice + "\" is the replacement sound \"" + voice + "\", which converting would"},
        {"output onto the watermark picture", {watermarked}, -1, 0, logo,
         "The output file \"" + logo + "\" is the watermark picture \"" + logo + "\""},
        {"output as its back end names it", {replacing(discVoice)}, classDisc, 4, OutputDir() + "settings-voice.mpg",
         "The output file \"" + discVoice + "\" is the replacement sound"},
        {"image sequence over the watermark picture", {watermarked}, classImages, 0,
         OutputDir() + "settings-logo.png",
         "The image sequence \"" + OutputDir() + "settings-logo_NNNNNN.png\" is the watermark picture"},
        {"ripped sound onto the replacement sound", {replacing(voice), ripping(voice)}, -1, 0, "",
         "The ripped sound \"" + voice + "\" is the replacement sound"},
        // The side audio file is written as ".wav" beside the movie.
        {"ripped sound named as the movie", {ripping(movie)}, -1, 0, "", ""},
    };
    const TkvnTavelomaticSettings original = Task()->Settings;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Task()->Settings = original;
        for (const TaskSetUp& setUp : row.task) setUp(Task()->Settings);
        const TkvnTavelomaticSettings before = Task()->Settings;
        MessageBoxAnswers answers({IDOK});
        bool stayed = false;
        InSettings({[&] {
                        ShowPage(pageOutput);
                        if (row.presetClass >= 0) PickPreset(row.presetClass, row.presetRow);
                        if (!row.output.empty()) TypeText(s.edtTargetFileName, row.output);
                        Click(s.btnOK);
                        return true;
                    },
                    [&] {
                        stayed = Shown(frmSettings);
                        if (stayed) Click(s.btnCancel);
                        return true;
                    }});
        if (row.refusal.empty()) {
            EXPECT_FALSE(stayed);
            EXPECT_TRUE(answers.Texts().empty());
            EXPECT_EQ(Task()->Settings.AudioSettings.RippedAudioFileName, movie);
            continue;
        }
        EXPECT_TRUE(stayed) << "OK kept the window open";
        EXPECT_EQ(answers.Texts().size(), 1u);
        for (const std::string& text : answers.Texts()) EXPECT_EQ(text.rfind(row.refusal, 0), 0u) << text;
        EXPECT_TRUE(Task()->Settings == before);
    }
    EXPECT_EQ(ReadFile(voice), (Bytes{1, 2, 3}));
}

// The preset list lies over the frame-rate field: closed by its own button,
// its summary, Escape or a click elsewhere, it stays closed, and the next
// click and digit go to the field.
TEST_F(SettingsWindow, ThePresetListClosedAsAUserClosesItLeavesTheFieldBelowItsClicks)
{
    StartWithOneTask("settings-list-closing");
    TfrmSettings& s = *frmSettings;
    const std::vector<std::pair<const char*, std::function<void()>>> closings{
        {"its button", [&s] { Click(s.btnPreset); }},
        {"its summary", [&s] { Click(s.panPreset); }},
        {"Escape", [] { PressKey(VK_ESCAPE); }},
        {"a click on the output file", [&s] { Click(s.edtTargetFileName); }},
    };
    InSettings({[&] {
        ShowPage(pageOutput);
        for (const auto& [name, close] : closings) {
            SCOPED_TRACE(name);
            s.edtFPS->SetValue(25);
            HoverClass(classWeb);
            close();
            PumpFor(300);
            EXPECT_FALSE(s.ecbxPreset->DroppedDown());
            EXPECT_FALSE(IsWindowVisible(s.ecbxPreset->DropWindow()->Handle()));
            Click(s.edtFPS);
            PressKey(VK_END);
            PressKey('7');
            EXPECT_EQ(GetFocus(), s.edtFPS->Handle());
            EXPECT_EQ(s.edtFPS->Text(), "257");
        }
        EXPECT_EQ(s.cbxTargetFileFormat->ItemIndex(), 0) << "no preset was chosen on the way";
        Click(s.btnCancel);
        return true;
    }});
}

TEST_F(SettingsWindow, ASavedPresetGivesItsValuesBackAndItsRowButtonDeletesIt)
{
    StartWithOneTask("settings-presets");
    TfrmSettings& s = *frmSettings;
    // Saves the values shown under Caption, from the window's own buttons.
    auto saveAs = [&](const std::string& fps) {
        return [&s, fps] {
            TypeText(s.edtFPS, fps);
            PostMessageA(s.btnPresetSaveAs->Handle(), BM_CLICK, 0, 0);
            return true;
        };
    };
    auto typeCaption = [](const std::string& caption) {
        return [caption] {
            if (!Shown(frmPreset)) return false;
            EXPECT_TRUE(frmPreset->chkKeepSourceVideoSize->Enabled());
            TypeText(frmPreset->edtCaption, caption);
            Click(frmPreset->btnSave);
            return true;
        };
    };
    std::vector<std::string> firstValues;
    auto shownValues = [&s] {
        return std::vector<std::string>{Text(s.cbxVideoCodec), Text(s.cbxAudioCodec),
                                        FloatToStr(s.edtFPS->Value()), FloatToStr(s.edtVideoBitrate->Value()),
                                        FloatToStr(s.edtVideoWidth->Value()), FloatToStr(s.edtVideoHeight->Value()),
                                        Text(s.cbxAudioBitrate), Text(s.cbxSampleRate), Text(s.cbxChannels),
                                        IntToStr(s.cbxTargetFileFormat->ItemIndex())};
    };
    // Saved in one showing of the window, which is then cancelled.
    InSettings({
        [&] {
            ShowPage(pageOutput);
            PickPreset(classWeb, 1);
            EXPECT_EQ(Text(s.cbxChannels), "Mono");
            return true;
        },
        saveAs("12"),
        typeCaption("My FLV, twelve"),
        [&] {
            if (Shown(frmPreset)) return false;
            firstValues = shownValues();
            EXPECT_EQ(firstValues[2], "12");
            // A disc preset saved: its keep-source boxes are off.
            PickPreset(3, 0);
            PostMessageA(s.btnPresetSaveAs->Handle(), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (!Shown(frmPreset)) return false;
            EXPECT_FALSE(frmPreset->chkKeepSourceVideoSize->Enabled());
            EXPECT_FALSE(frmPreset->chkKeepSourceFPS->Checked());
            Click(frmPreset->btnCancel);
            return true;
        },
        CancelOnceThePresetWindowIsGone,
    });
    ASSERT_EQ(UserPresetIds().size(), 1u) << "saved at once, whatever the settings window's end";

    // Opened again: after a reload the user's class offers it, with the values
    // it was saved with; a second one is saved, and the second row's button
    // deletes that one.
    InSettings({
        [&] {
            ShowPage(pageOutput);
            Click(s.btnReloadPreset);
            PickPreset(classWeb, 0);
            EXPECT_NE(shownValues(), firstValues);
            EXPECT_FALSE(frmSettings->ecbxPreset->DropWindow()->DeleteButtonsVisible());
            PickPreset(classUser, 0);
            EXPECT_EQ(shownValues(), firstValues) << "the saved preset gives the values it was saved with";
            EXPECT_EQ(s.cbxVideoCodec->Items()->GetCount(), 1) << "only the codec shown when it was saved";
            return true;
        },
        saveAs("10"),
        typeCaption("Second"),
        [&] {
            if (Shown(frmPreset)) return false;
            Click(s.btnReloadPreset);
            HoverClass(classUser);
            EXPECT_EQ(ContentTree()->Items()->Count(), 2);
            EXPECT_TRUE(frmSettings->ecbxPreset->DropWindow()->DeleteButtonsVisible());
            // The pointer over the first row, then on the second row's button:
            // the second goes.
            const POINT first = RowMiddle(ContentTree(), 0);
            Hover(ContentTree(), first.x, first.y);
            EXPECT_EQ(ContentTree()->Selected(), ContentTree()->Items()->Item(0));
            Screenshot(frmSettings->ecbxPreset->DropWindow()->Handle(), "settings-user-presets");
            const TRect zone = frmSettings->ecbxPreset->DropWindow()->DeleteZone(ContentTree()->Items()->Item(1));
            Click(ContentTree(), (zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2);
            PumpFor(200);
            EXPECT_TRUE(frmSettings->ecbxPreset->DroppedDown()) << "a delete chooses nothing";
            // The picker is filled again from both files.
            HoverClass(classWeb);
            HoverClass(classUser);
            EXPECT_EQ(ContentTree()->Items()->Count(), 1);
            return true;
        },
        [&] {
            Click(s.btnCancel);
            return true;
        },
    });
    const std::vector<std::string> ids = UserPresetIds();
    ASSERT_EQ(ids.size(), 1u);
    TFastIniFile ini(TfrmSettings::UserPresetFile());
    EXPECT_EQ(ini.ReadString("Content_" + ids[0], "caption", ""), "My FLV, twelve");
    EXPECT_EQ(ini.ReadString("Content_" + ids[0], "list_videocodec", ""), "H263");
}

// A preset that cannot be saved (another program holds user.preset open)
// is told of, the save window stays open for another try or Cancel, and
// user.preset stays byte for byte.
TEST_F(SettingsWindow, APresetSaveThatFailsKeepsItsWindowAndTheUserFile)
{
    StartWithOneTask("settings-preset-held");
    TfrmSettings& s = *frmSettings;
    const std::string path = TfrmSettings::UserPresetFile();
    const std::string text = "[Identifier]\r\nPresetFileID=Korvantis Inc Tavelomatic Preset File\r\n"
                             "[ContentIDList]\r\nU1\r\n[Content_U1]\r\nclassid=user\r\ncaption=Kept\r\n";
    const Bytes bytes(text.begin(), text.end());
    WriteFile(path, bytes);
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    MessageBoxAnswers answers({IDOK});
    bool stayed = false;
    InSettings({
        [&] {
            ShowPage(pageOutput);
            PostMessageA(s.btnPresetSaveAs->Handle(), BM_CLICK, 0, 0);
            return true;
        },
        [&] {
            if (!Shown(frmPreset)) return false;
            TypeText(frmPreset->edtCaption, "Not saved");
            Click(frmPreset->btnSave);
            return true;
        },
        [&] {
            if (answers.Texts().empty()) return false;
            stayed = Shown(frmPreset);
            Click(frmPreset->btnCancel);
            return true;
        },
        CancelOnceThePresetWindowIsGone,
    });
    CloseHandle(reader);
    EXPECT_TRUE(stayed) << "the save window stayed open";
    ASSERT_EQ(answers.Texts().size(), 1u);
    EXPECT_EQ(answers.Texts()[0].rfind("The preset could not be saved: ", 0), 0u) << answers.Texts()[0];
    EXPECT_EQ(ReadFile(path), bytes);
    EXPECT_FALSE(FileExists(path + ".new"));
}

// Every numeric edit is a formatted, range-checked field: no button, so
// no calculator (the edit's own tests show its click key then does
// nothing), the text at the left, whole numbers or five decimals.
TEST_F(SettingsWindow, NumericEditsAreFieldsWithoutACalculator)
{
    StartWithOneTask("settings-numbers");
    TfrmSettings& s = *frmSettings;
    const std::set<std::string> whole{"edtStageWidth", "edtStageHeight", "edtVideoBitrate", "edtVideoWidth",
                                      "edtVideoHeight"};
    std::vector<TUxCalcEdit*> edits;
    for (int i = 0; i < s.ComponentCount(); ++i)
        if (auto* edit = dynamic_cast<TUxCalcEdit*>(s.Components(i))) edits.push_back(edit);
    EXPECT_EQ(edits.size(), 10u);
    for (TUxCalcEdit* edit : edits) {
        SCOPED_TRACE(edit->Name());
        EXPECT_EQ(edit->ButtonWidth(), 0);
        EXPECT_FALSE(edit->ButtonContainer()->Visible());
        EXPECT_EQ(edit->Alignment(), taLeftJustify);
        EXPECT_EQ(edit->Font()->GetName(), "Arial");
        EXPECT_EQ(edit->Font()->GetHeight(), -11);
        if (whole.count(edit->Name())) {
            EXPECT_EQ(edit->DecimalPlaces(), 0u);
            EXPECT_EQ(edit->DisplayFormat(), "0");
        } else {
            EXPECT_EQ(edit->DecimalPlaces(), 5u);
            EXPECT_EQ(edit->DisplayFormat(), ",0.##");
        }
    }
}

// The rules of the pages, on a task set in code.
TEST_F(SettingsWindow, PagesFollowTheirRules)
{
    StartWithOneTask("settings-rules");
    TfrmSettings& s = *frmSettings;
    EXPECT_EQ(s.imglClass->Count(), 7);
    EXPECT_EQ(s.imglContent->Count(), 12);
    auto show = [&](const std::function<void(TkvnTavelomaticSettings&)>& change) {
        s.FTaskItem.CopyFrom(*Task());
        change(s.FTaskItem.Settings);
        s.Show();
    };
    auto ok = [&] {
        s.btnOKClick(&s);
        s.Hide();
        return s.FTaskItem.Settings;
    };

    // Unchecking one stop condition while the other is off keeps it on.
    show([](TkvnTavelomaticSettings& g) { g.IsStopConvertingByFrameNumber = false; });
    EXPECT_FALSE(s.chkFrameNumberOfStopConverting->Checked()) << "the task's own state is shown";
    s.chkDurationOfConverting->SetChecked(false);
    EXPECT_TRUE(s.chkDurationOfConverting->Checked());

    // A stage narrower than the crop takes the crop back to its edge.
    s.chkFrameCropped->SetChecked(true);
    s.CropLeft = 40;
    s.CropWidth = 100;
    s.edtStageWidth->SetValue(120);
    WORD enter = VK_RETURN;
    s.edtStageWidthKeyDown(&s, enter, 0);
    EXPECT_EQ(s.labFrameCropped->Caption(),
              "Rect. (X=0, Y=" + IntToStr(s.CropTop) + ", W=120, H=" + IntToStr(s.CropTop + s.CropHeight) + ")");

    // A lossless codec of the AVI preset brings its own section: no bitrate.
    auto pickCodec = [&](const char* codec) {
        s.cbxVideoCodec->SetItemIndex(s.cbxVideoCodec->Items()->IndexOf(codec));
        s.cbxVideoCodecClick(&s);
    };
    pickCodec("YUVHUFF");
    EXPECT_FALSE(s.panVideoBitrate->Visible());
    pickCodec("XVID");
    EXPECT_TRUE(s.panVideoBitrate->Visible());
    s.edtSlowSpeed->SetValue(0);
    TkvnTavelomaticSettings g = ok();
    EXPECT_DOUBLE_EQ(g.SlowSpeedPlayback, -1.0);
    EXPECT_EQ(g.VideoSettings.CropWidth, 120);
    EXPECT_EQ(g.VideoSettings.StageBackgroundColor, Task()->Settings.VideoSettings.StageBackgroundColor)
        << "the movie's own background stays while no colour is chosen";

    // Animated GIF: audio off, no size, the output at the stage's size; a
    // transparent GIF until the window mode is Direct.
    show([](TkvnTavelomaticSettings& g) {
        g.TargetFileFormat = 10;
        g.TargetFileFormatPreset = "4,3CD7B135-4919-4608-A195-186339D78DAA";
        g.IsTransparent = true;
        g.VideoSettings.StageWidth = 200;
        g.VideoSettings.StageHeight = 100;
    });
    EXPECT_FALSE(s.chkAudioIncluded->Enabled());
    EXPECT_FALSE(s.chkAudioIncluded->Checked());
    EXPECT_FALSE(s.panVideoSize->Visible());
    EXPECT_EQ(s.cbxVideoSize->ItemIndex(), 0);
    EXPECT_EQ(s.edtVideoWidth->Value(), 0);
    EXPECT_TRUE(s.chkTransparent->Enabled() && s.chkTransparent->Checked());
    s.cbxWindowMode->SetItemIndex(1);
    s.cbxWindowModeClick(&s);
    EXPECT_FALSE(s.chkTransparent->Enabled() || s.chkTransparent->Checked());
    g = ok();
    EXPECT_EQ(g.WMode, "Direct");
    EXPECT_FALSE(g.IsTransparent);
    EXPECT_EQ(g.VideoSettings.Width, 200);
    EXPECT_EQ(g.VideoSettings.Height, 100);

    // A movie of FLV takes no FSCommand control.
    show([](TkvnTavelomaticSettings& g) {
        g.FileInfo.FileFormat = fmtFLV;
        g.IsFSCommandEnabled = true;
    });
    EXPECT_FALSE(s.chkFSCommandEnabled->Enabled() || s.chkFSCommandEnabled->Checked());
    EXPECT_FALSE(s.edtFSCommandStart->Enabled());
    EXPECT_FALSE(ok().IsFSCommandEnabled);

    // No codec list: every codec of the format, upper-cased.
    std::string every;
    GetVideoCodecList(3, every);
    s.FillCodecLists(3, 0, "", "", 0);
    EXPECT_EQ(s.cbxVideoCodec->Items()->GetCommaText(), AnsiUpperCase(every));

    // A reference that names no preset keeps the task's own output, and
    // Direct still takes Transparent away until the mode changes back.
    show([](TkvnTavelomaticSettings& g) {
        g.TargetFileFormatPreset = "0";
        g.IsTransparent = true;
    });
    EXPECT_EQ(s.edtTargetFileName->Text(), OutputDir() + "settings-rules.avi");
    EXPECT_TRUE(s.chkTransparent->Checked());
    for (int mode : {1, 0}) {
        s.cbxWindowMode->SetItemIndex(mode);
        s.cbxWindowModeClick(&s);
        EXPECT_EQ(s.chkTransparent->Enabled(), mode == 0) << Text(s.cbxWindowMode);
        EXPECT_FALSE(s.chkTransparent->Checked()) << Text(s.cbxWindowMode);
    }
    g = ok();
    EXPECT_EQ(g.TargetFileName, "settings-rules.avi");
    EXPECT_EQ(g.TargetFileFormat, 0);
    EXPECT_EQ(g.VideoSettings.CodecID, Task()->Settings.VideoSettings.CodecID);
}

// The picker on a form of its own near the screen's bottom-right corner.
TEST(PresetComboBox, DropsWithinTheScreenAndChoosesOnlyWithBothRows)
{
    TTestForm form(nullptr, 300, 80);
    auto* combo = Place<TkvnExComboBox>(&form, &form, "combo", Bounds(10, 10, 200, 24));
    EXPECT_EQ(combo->DropWindowWidth(), 228);
    combo->SetDropWindowWidth(500);
    combo->SetBounds(10, 10, 220, 24);
    EXPECT_EQ(combo->DropWindowWidth(), 248) << "every resize sets it again";
    combo->SetDropWindowWidth(400);
    form.SetBounds(0, 0, 300, 80);
    form.Show();
    Pump();
    TkvnExDropWindow* drop = combo->DropWindow();
    // The control's top-left corner, outside its border.
    auto corner = [&] { return form.ClientToScreen(POINT{combo->Left(), combo->Top()}); };
    combo->DropDown();
    EXPECT_EQ(drop->Left(), corner().x) << "below the control, aligned with its left edge";
    EXPECT_EQ(drop->Top(), corner().y + combo->Height());
    combo->CloseUp();
    form.SetBounds(Screen->Width() - 300, Screen->Height() - 80, 300, 80);
    Pump();

    int first = 0, second = 0;
    TGtTreeItem* classRow = combo->AddClassItem("Class", 0, &first);
    TGtTreeItem* contentRow = combo->AddContentItem("\"Bold, first\",second", 0, &second);
    std::vector<std::pair<TGtTreeItem*, TGtTreeItem*>> chosen;
    combo->OnItemSelected = [&](TObject*, TGtTreeItem* c, TGtTreeItem* p) { chosen.emplace_back(c, p); };
    int deletes = 0;
    combo->OnItemDeleted = [&](TObject*, TGtTreeItem*, TGtTreeItem*) { ++deletes; };

    combo->DropDown();
    Pump();
    EXPECT_EQ(drop->Left(), corner().x + combo->Width() - 400) << "right-aligned with the control";
    EXPECT_EQ(drop->Top(), corner().y - combo->DropWindowHeight()) << "above the control";

    // Enter on the content tree: without a class row nothing is chosen.
    drop->ContentTree()->SetSelected(contentRow);
    drop->FocusTree(drop->ContentTree());
    PressKey(VK_RETURN);
    EXPECT_TRUE(chosen.empty());
    drop->ClassTree()->SetSelected(classRow);
    PressKey(VK_RETURN);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], std::make_pair(classRow, contentRow));
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(drop->ChosenContent(), contentRow);

    // With delete buttons and no row at the top, Enter does nothing.
    combo->DropDown();
    combo->SetDeleteButtonsVisible(true);
    combo->ClearContentItems();
    drop->FocusTree(drop->ContentTree());
    PressKey(VK_RETURN);
    EXPECT_EQ(chosen.size(), 1u);
    EXPECT_EQ(deletes, 0);
    combo->CloseUp();
}

