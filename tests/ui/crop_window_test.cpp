// The crop window opened as the settings window opens it, on an SWF and on
// an FLV task: the frame grabbed after the repaint delay under the
// selection, the rectangle dragged and typed, Apply answering it, the
// process's sound as it was found, and a conversion of the task cropped
// exactly there.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>

#include "ControlTestSupport.h"
#include "ConversionFixture.h"
#include "FastIni.h"
#include "PlayerBindings.h"
#include "ProgramFixture.h"
#include "SwfDrawing.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "sconvert.h"
#include "scrop.h"

using namespace tvmtest;

namespace {

constexpr uint32_t kStageBlue = 0x3355CC, kTargetRed = 0xCC3333;
// Where the red rectangle of the target movie lies on its 160 x 120 stage.
constexpr int kTargetLeft = 40, kTargetTop = 30, kTargetWidth = 80, kTargetHeight = 60;

// A still movie: the red rectangle on a blue stage.
std::string TargetMovie()
{
    static const std::string path = [] {
        SwfTags tags;
        const SwfRect rect{0, 0, kTargetWidth * 20, kTargetHeight * 20};
        tags.Background(kStageBlue).Tag(32, RectangleShape(1, rect, SolidFill(0xFF000000 | kTargetRed)));
        SwfPlace place{.depth = 1, .id = 1};
        place.matrix = SwfMatrix{.tx = kTargetLeft * 20, .ty = kTargetTop * 20};
        tags.Tag(26, PlaceObject2(place)).ShowFrame();
        for (int frame = 1; frame < 50; ++frame) tags.ShowFrame();
        return WriteMovie("crop-target.swf", kMovieWidth, kMovieHeight, 25, 50, tags);
    }();
    return path;
}

std::string Text(const TCropRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width) + "x" +
           std::to_string(r.Height);
}

class CropWindow : public ProgramTest {
protected:
    void SetUp() override { Start(OutputDir() + "no-project.prj"); }

    // The window shows the frame it grabbed after the repaint delay.
    static bool Grabbed()
    {
        return frmCrop->Visible() && IsWindowVisible(frmCrop->Handle()) && !frmCrop->tmrCrop->Enabled() &&
               frmCrop->btnResume->Enabled();
    }

    static POINT OnSelector(TPoint client) { return frmCrop->RgnSelector->ClientToScreen(client); }

    // Drags the selector's point From to To with the real pointer.
    static void DragSelector(TPoint from, TPoint to)
    {
        SendMouseInput(OnSelector(from));
        PumpFor(40);
        SendMouseInput(OnSelector(from), MOUSEEVENTF_LEFTDOWN);
        PumpFor(40);
        for (int i = 1; i <= 4; ++i) {
            SendMouseInput(OnSelector(Point(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4)));
            PumpFor(40);
        }
        SendMouseInput(OnSelector(to), MOUSEEVENTF_LEFTUP);
        PumpFor(80);
    }

    // The middle of a handle of the selection now.
    static TPoint Handle(int index)
    {
        const TRect square = RgnHandleRects(frmCrop->RgnSelector->Selection())[index];
        return Point(square.left + 2, square.top + 2);
    }

    static TCropRect Edits()
    {
        return TCropRect{frmCrop->edtCropLeft->Value(), frmCrop->edtCropTop->Value(), frmCrop->edtCropWidth->Value(),
                         frmCrop->edtCropHeight->Value()};
    }

    // Types Text into Edit as the user does, and Enter.
    static void TypeInto(TSpinEdit* edit, const std::string& text)
    {
        edit->SetFocus();
        PressKey(VK_END);
        for (size_t i = 0; i < 6; ++i) PressKey(VK_BACK);
        for (char c : text) PressKey(static_cast<WORD>(c));
        PressKey(VK_RETURN);
    }

    // Opens the window on Task as the settings window does; Steps run while
    // it shows, the last one choosing Apply or Cancel.
    bool Choose(const TkvnTavelomaticTaskItem& task, TCropRect& crop, std::vector<std::function<bool()>> steps)
    {
        steps.insert(steps.begin(), [] { return Grabbed(); });
        Scenario scenario(std::move(steps));
        const bool applied = ChooseCropRect(task, kMovieWidth, kMovieHeight, crop);
        EXPECT_TRUE(scenario.Done());
        EXPECT_FALSE(frmCrop->Visible());
        EXPECT_EQ(frmCrop->FPreview, nullptr) << "the preview goes with the window";
        return applied;
    }

    // Converts Task through the conversion window, as the main window's
    // Convert does.
    void Convert(const TkvnTavelomaticTaskItem& task)
    {
        frmConvert->FTaskList->Clear();
        int code = 0;
        frmConvert->FTaskList->Add(task, code);
        auto idle = [] { return frmConvert->menStart->Enabled(); };
        Scenario scenario({
            [&] { return frmConvert->Visible() && IsWindowVisible(frmConvert->Handle()); },
            [&] {
                ClickMenuBarItem(frmConvert->Handle(), 0);
                return true;
            },
            [&] { return !idle(); },
            [&] {
                if (!idle()) return false;
                ClickMenuBarItem(frmConvert->Handle(), 11);
                return true;
            },
        });
        frmConvert->ShowModal();
        EXPECT_TRUE(scenario.Done());
    }
};

}

TEST(CropRules, TheRepaintDelayFollowsTheSourcesKind)
{
    const std::string file = OutputDir() + "crop-delays.ini";
    DeleteFile(file);
    TFastIniFile ini(file);
    ini.WriteInteger("Seek", "WaitingForRepaint_FLV", 700);
    const struct {
        TkvnFlashFileFormat format;
        uint8_t version;
        int delay;
    } rows[] = {
        {fmtFWS, 10, 50}, {fmtZWS, 13, 50},   {fmtEXECWS, 8, 50}, {fmtFLV, 1, 700},
        {fmtFLV, 2, 1000} /* no key: the default */, {fmtFLV, 3, 1234}, {fmtInvalid, 0, 1234},
    };
    for (const auto& row : rows) {
        TkvnFlashFileInfo source;
        source.FileFormat = row.format;
        source.Version = row.version;
        EXPECT_EQ(TfrmCrop::RepaintDelay(ini, source, 1234), row.delay) << int(row.format) << " " << int(row.version);
    }
}

TEST(CropRules, AVideoWithoutARateSeeksToNoTime)
{
    EXPECT_EQ(FrameSeconds(100, 25.0), 4.0);
    EXPECT_EQ(FormatTenths(FrameSeconds(100, 0.0)), "0") << "a damaged video has no rate to divide by";
    EXPECT_EQ(FormatTenths(FrameSeconds(100, -1.0)), "0");
}

TEST_F(CropWindow, ARectangleDraggedOnTheSwfFrameIsWhereTheConversionCrops)
{
    TkvnTavelomaticTaskItem* task = NewTask(TargetMovie(), "ui-crop.img", 11);
    task->Settings.VideoSettings.CodecID = 1;  // bitmaps: every pixel as it was
    SetAudioEnabled(true);

    // A drag that is cancelled changes nothing.
    TCropRect crop{0, 0, kMovieWidth, kMovieHeight};
    EXPECT_FALSE(Choose(*task, crop, {[] {
                            DragSelector(Point(80, 60), Point(90, 70));
                            ClickMenuBarItem(frmCrop->Handle(), 1);
                            return true;
                        }}));
    EXPECT_EQ(Text(crop), "0,0,160x120");

    COLORREF stage = 0, target = 0;
    TCropRect shown;
    EXPECT_TRUE(Choose(*task, crop, {[&] {
                           TBitmap& frame = frmCrop->RgnSelector->BgPicture()->Bitmap();
                           stage = ColorToRGB(frame.Canvas().Pixels(10, 10));
                           target = ColorToRGB(frame.Canvas().Pixels(80, 60));
                           DragSelector(Handle(0), Point(kTargetLeft, kTargetTop));
                           DragSelector(Handle(7), Point(kTargetLeft + kTargetWidth - 2, kTargetTop + kTargetHeight - 2));
                           shown = Edits();
                           Screenshot(frmCrop->Handle(), "crop-window-swf");
                           ClickMenuBarItem(frmCrop->Handle(), 0);
                           return true;
                       }}));
    EXPECT_TRUE(Near(stage, kStageBlue)) << std::hex << stage;
    EXPECT_TRUE(Near(target, kTargetRed)) << std::hex << target;
    EXPECT_EQ(Text(shown), "40,30,80x60") << "the numbers follow the drags";
    EXPECT_EQ(Text(crop), "40,30,80x60");
    EXPECT_TRUE(GetAudioEnabled()) << "the sound the window found is given back";

    TkvnVideoSettings& video = task->Settings.VideoSettings;
    video.IsFrameCropped = true;
    video.CropLeft = crop.Left;
    video.CropTop = crop.Top;
    video.Width = video.CropWidth = crop.Width;
    video.Height = video.CropHeight = crop.Height;
    const std::string first = OutputDir() + "ui-crop_000001.bmp";
    DeleteFile(first);
    Convert(*task);
    delete task;

    ASSERT_TRUE(FileExists(first));
    TBitmap picture;
    picture.LoadFromFile(first);
    ASSERT_EQ(picture.Width(), kTargetWidth);
    ASSERT_EQ(picture.Height(), kTargetHeight);
    int stray = 0;
    for (int y = 0; y < kTargetHeight; ++y)
        for (int x = 0; x < kTargetWidth; ++x) stray += !Near(ColorToRGB(picture.Canvas().Pixels(x, y)), kTargetRed);
    EXPECT_EQ(stray, 0) << "every pixel of the first frame is the red rectangle's, its edges included";
}

TEST_F(CropWindow, AnFlvFrameTakesTypedNumbersSelectAllAndADragKeptOnTheStage)
{
    TkvnTavelomaticTaskItem* task = NewTask(OutputDir() + "player_flv_10s.flv", "ui-crop-flv.avi", 0);
    SetAudioEnabled(false);
    TCropRect crop{10, 10, 40, 40};
    int colours = 0;
    int typedWidth = 0;
    TCropRect selectAll, shown;
    std::string seekLabel;
    const bool applied = Choose(*task, crop, {
        [&] {
            TBitmap& frame = frmCrop->RgnSelector->BgPicture()->Bitmap();
            std::set<TColor> seen;
            for (int y = 0; y < kMovieHeight; y += 4)
                for (int x = 0; x < kMovieWidth; x += 4) seen.insert(frame.Canvas().Pixels(x, y));
            colours = static_cast<int>(seen.size());
            Click(frmCrop->btnSelectAll);
            selectAll = Edits();
            TypeInto(frmCrop->edtCropWidth, "64");
            typedWidth = frmCrop->RgnSelector->SelectionW();
            // The inside, dragged far past the stage's bottom right.
            DragSelector(Point(30, 60), Point(400, 400));
            shown = Edits();
            // A seek: the slider's thumb to the middle; the frame is taken again.
            const RECT thumb = frmCrop->trkSeek->ThumbRect();
            const POINT from = frmCrop->trkSeek->ClientToScreen(POINT{(thumb.left + thumb.right) / 2, 15});
            const POINT to = frmCrop->trkSeek->ClientToScreen(POINT{frmCrop->trkSeek->Width() / 2, 15});
            SendMouseInput(from);
            SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
            PumpFor(40);
            SendMouseInput(to);
            PumpFor(40);
            seekLabel = frmCrop->labSeek->Caption();
            SendMouseInput(to, MOUSEEVENTF_LEFTUP);
            PumpFor(40);
            return true;
        },
        [] { return Grabbed(); },
        [&] {
            Screenshot(frmCrop->Handle(), "crop-window-flv");
            ClickMenuBarItem(frmCrop->Handle(), 0);
            return true;
        },
    });
    delete task;
    EXPECT_TRUE(applied);
    EXPECT_GT(colours, 4) << "the video's frame lies under the selection";
    EXPECT_EQ(Text(selectAll), "0,0,160x120");
    EXPECT_EQ(typedWidth, 64) << "Enter takes the typed number at once";
    EXPECT_EQ(Text(shown), "96,0,64x120") << "the drag stops at the stage's edge";
    EXPECT_NE(seekLabel.find(" seconds"), std::string::npos) << seekLabel;
    EXPECT_EQ(Text(crop), "96,0,64x120");
    EXPECT_FALSE(GetAudioEnabled()) << "a process muted before stays muted";
}
