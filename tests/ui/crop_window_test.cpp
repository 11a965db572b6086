// The crop window opened from the settings window's "Visual selection..."
// on an SWF and on an FLV task: the frame grabbed after the repaint delay
// under the selection, the rectangle dragged and typed, Apply answering it
// to the settings window, the process's sound as it was found, and a
// conversion of the task cropped exactly there.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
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
#include "ssettings.h"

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

// The settings window's crop label for a rectangle: its right and bottom
// edges stand as W and H.
std::string CropLabel(int x, int y, int w, int h)
{
    return "Rect. (X=" + std::to_string(x) + ", Y=" + std::to_string(y) + ", W=" + std::to_string(x + w) +
           ", H=" + std::to_string(y + h) + ")";
}

// The pixels of a picture as 0xRRGGBB, row by row.
std::vector<uint32_t> PixelsOf(const std::string& file, int& width, int& height)
{
    TBitmap picture;
    picture.LoadFromFile(file);
    width = picture.Width();
    height = picture.Height();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = ColorToRGB(picture.Canvas().Pixels(x, y));
            pixels.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    return pixels;
}

class CropWindow : public ProgramTest {
protected:
    // Starts the program on one task of Movie, converted into a sequence of
    // pictures named after Target.
    void StartWithTask(const std::string& movie, const std::string& target)
    {
        const std::string project = OutputDir() + target + ".prj";
        WriteProject(project, {NewTask(movie, target + ".img", 11)});
        Start(project);
        ASSERT_EQ(Rows(), 1);
    }

    static TkvnTavelomaticTaskItem* Task() { return frmMain->lstProject->GetTaskItem(0); }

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

    // Drags the seek slider's thumb to X of the slider with the real
    // pointer; answers what the seek label said before the release.
    static std::string DragSeekThumbTo(int x)
    {
        const RECT thumb = frmCrop->trkSeek->ThumbRect();
        const POINT from = frmCrop->trkSeek->ClientToScreen(POINT{(thumb.left + thumb.right) / 2, 15});
        const POINT to = frmCrop->trkSeek->ClientToScreen(POINT{x, 15});
        SendMouseInput(from);
        SendMouseInput(from, MOUSEEVENTF_LEFTDOWN);
        PumpFor(40);
        SendMouseInput(to);
        PumpFor(40);
        const std::string label = frmCrop->labSeek->Caption();
        SendMouseInput(to, MOUSEEVENTF_LEFTUP);
        PumpFor(40);
        return label;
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

    // Types Text into Edit as the user does, and Enter unless told not to.
    static void TypeInto(TSpinEdit* edit, const std::string& text, bool enter = true)
    {
        edit->SetFocus();
        PressKey(VK_END);
        for (size_t i = 0; i < 6; ++i) PressKey(VK_BACK);
        for (char c : text) PressKey(static_cast<WORD>(c));
        if (enter) PressKey(VK_RETURN);
    }

    // Opens the settings window on the task from the main window, switches
    // the crop on and opens the crop window by "Visual selection..."; Steps
    // run there once the frame is grabbed, the last one choosing Apply or
    // Cancel. Answers the crop label the settings window shows then, and
    // closes the settings window with OK.
    std::string CropInSettings(std::vector<std::function<bool()>> steps)
    {
        std::string label;
        bool cropDone = false;
        steps.insert(steps.begin(), [] { return Grabbed(); });
        Scenario settings({
            [] { return frmSettings->Visible() && IsWindowVisible(frmSettings->Handle()); },
            [&] {
                if (!frmSettings->chkFrameCropped->Checked()) Click(frmSettings->chkFrameCropped);
                {
                    // The settings window's own step runs the crop window's.
                    Scenario crop(std::move(steps));
                    Click(frmSettings->btnFrameCropped);
                    cropDone = crop.Done();
                }
                label = frmSettings->labFrameCropped->Caption();
                Click(frmSettings->btnOK);
                return true;
            },
        });
        Click(frmMain->btnSettings);
        EXPECT_TRUE(settings.Done());
        EXPECT_TRUE(cropDone);
        EXPECT_FALSE(frmCrop->Visible());
        EXPECT_EQ(frmCrop->FPreview, nullptr) << "the preview goes with the window";
        return label;
    }

    // Converts the task through the conversion window, as the main window's
    // Convert does, into bitmaps of the crop's own size, so that every pixel
    // of the output is one of the stage's. Answers the pictures' names
    // without their number and extension.
    std::string ConvertAtCropSize()
    {
        TkvnTavelomaticTaskItem task;
        task.CopyFrom(*Task());
        TkvnVideoSettings& video = task.Settings.VideoSettings;
        EXPECT_TRUE(video.IsFrameCropped);
        video.CodecID = 1;
        video.Width = video.CropWidth;
        video.Height = video.CropHeight;
        const std::string stem = task.Settings.TargetFilePath + ChangeFileExt(task.Settings.TargetFileName, "") + "_";
        const std::string first = Picture(stem, 1);
        DeleteFile(first);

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
        EXPECT_TRUE(FileExists(first)) << first << "\n" << frmConvert->meoStatus->Text();
        return stem;
    }

    static std::string Picture(const std::string& stem, int number)
    {
        const std::string digits = std::to_string(number);
        return stem + std::string(6 - digits.size(), '0') + digits + ".bmp";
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
    StartWithTask(TargetMovie(), "ui-crop");
    SetAudioEnabled(true);

    // A drag that is cancelled changes nothing.
    EXPECT_EQ(CropInSettings({[] {
                  DragSelector(Point(80, 60), Point(90, 70));
                  ClickMenuBarItem(frmCrop->Handle(), 1);
                  return true;
              }}),
              CropLabel(0, 0, kMovieWidth, kMovieHeight));
    // A number typed but neither entered nor left is applied too.
    EXPECT_EQ(CropInSettings({[] {
                  TypeInto(frmCrop->edtCropWidth, "50", false);
                  ClickMenuBarItem(frmCrop->Handle(), 0);
                  return true;
              }}),
              CropLabel(0, 0, 50, kMovieHeight));

    COLORREF stage = 0, target = 0;
    TCropRect shown;
    RECT restored{};
    POINT settingsMiddle{};
    const std::string label = CropInSettings({[&] {
        TBitmap& frame = frmCrop->RgnSelector->BgPicture()->Bitmap();
        stage = ColorToRGB(frame.Canvas().Pixels(10, 10));
        target = ColorToRGB(frame.Canvas().Pixels(80, 60));
        WINDOWPLACEMENT place{};
        place.length = sizeof place;
        GetWindowPlacement(frmCrop->Handle(), &place);
        restored = place.rcNormalPosition;
        settingsMiddle = POINT{frmSettings->Left() + frmSettings->Width() / 2, frmSettings->Top() + frmSettings->Height() / 2};
        DragSelector(Handle(0), Point(kTargetLeft, kTargetTop));
        DragSelector(Handle(7), Point(kTargetLeft + kTargetWidth - 2, kTargetTop + kTargetHeight - 2));
        shown = Edits();
        Screenshot(frmCrop->Handle(), "crop-window-swf");
        ClickMenuBarItem(frmCrop->Handle(), 0);
        return true;
    }});
    EXPECT_TRUE(Near(stage, kStageBlue)) << std::hex << stage;
    EXPECT_TRUE(Near(target, kTargetRed)) << std::hex << target;
    EXPECT_NEAR((restored.left + restored.right) / 2, settingsMiddle.x, 1) << "restored, it sits over the settings";
    EXPECT_NEAR((restored.top + restored.bottom) / 2, settingsMiddle.y, 1);
    EXPECT_EQ(Text(shown), "40,30,80x60") << "the numbers follow the drags";
    EXPECT_EQ(label, CropLabel(kTargetLeft, kTargetTop, kTargetWidth, kTargetHeight));
    const TkvnVideoSettings& video = Task()->Settings.VideoSettings;
    EXPECT_EQ(Text(TCropRect{video.CropLeft, video.CropTop, video.CropWidth, video.CropHeight}), "40,30,80x60");
    EXPECT_TRUE(GetAudioEnabled()) << "the sound the window found is given back";

    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = PixelsOf(Picture(ConvertAtCropSize(), 1), width, height);
    ASSERT_EQ(width, kTargetWidth);
    ASSERT_EQ(height, kTargetHeight);
    const auto stray = std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return !Near(RGB(p >> 16, p >> 8 & 0xFF, p & 0xFF), kTargetRed); });
    EXPECT_EQ(stray, 0) << "every pixel of the first frame is the red rectangle's, its edges included";
}

// A movie that gives no frame count (its header's is 0): the slider holds
// no range that ends at 0, and would keep the last movie's.
TEST_F(CropWindow, AMovieOfUnknownLengthIsNotSought)
{
    TkvnTavelomaticTaskItem* task = NewTask(ColourMovie("crop-no-count.swf", 0x3333CC, 25, 50), "ui-crop-no-count.img", 11);
    task->Settings.FileInfo.FrameCount = 0;
    const std::string project = OutputDir() + "ui-crop-no-count.prj";
    WriteProject(project, {task});
    Start(project);
    ASSERT_EQ(Rows(), 1);
    bool enabled = true;
    CropInSettings({[&] {
        enabled = frmCrop->trkSeek->Enabled();
        ClickMenuBarItem(frmCrop->Handle(), 1);
        return true;
    }});
    EXPECT_FALSE(enabled);
}

// The player counts an SWF's frames from 0, the slider from 1. The movie
// moves a frame on only every 4 s, and stands still once paused: a seek
// goes to the frame the slider shows, and the first frame shows as 1.
TEST_F(CropWindow, AnSwfIsSoughtToTheFrameTheSliderShows)
{
    SwfTags tags;
    tags.Background(0x3333CC);
    for (int frame = 0; frame < 10; ++frame) tags.ShowFrame();
    SwfMovie movie;
    movie.widthTwips = kMovieWidth * 20;
    movie.heightTwips = kMovieHeight * 20;
    movie.rateInteger = 0;
    movie.rateFraction = 0x40;
    movie.frameCount = 10;
    movie.tags = tags.End().Take();
    const std::string path = OutputDir() + "crop-slow.swf";
    WriteFile(path, MakeSwf(movie));
    StartWithTask(path, "ui-crop-slow");

    int middle = 0, middleFrame = -1, startShown = -1;
    CropInSettings({
        [&] {
            DragSeekThumbTo(frmCrop->trkSeek->Width() / 2);
            middle = frmCrop->trkSeek->Value();
            return true;
        },
        [&] {
            if (!Grabbed()) return false;
            middleFrame = frmCrop->FPreview->GetFrameNum();
            DragSeekThumbTo(0);
            return true;
        },
        [&] {
            if (!Grabbed()) return false;
            // The paused movie's next report, once its 4 s have passed.
            PumpUntil([] { return frmCrop->trkSeek->Value() > 0; }, 6000);
            startShown = frmCrop->trkSeek->Value();
            ClickMenuBarItem(frmCrop->Handle(), 1);
            return true;
        },
    });
    EXPECT_GT(middle, 1);
    EXPECT_EQ(middleFrame + 1, middle) << "the frame the slider showed";
    EXPECT_EQ(startShown, 1) << "the first frame";
}

namespace {

constexpr int kPatternFrameSize = kMovieWidth * kMovieHeight * 3;

// How far a picture lies from the part at (Left, Top) of frame Frame of the
// video's test pattern (160 x 120 RGB frames): the mean difference of a
// channel.
double Distance(const std::vector<uint32_t>& picture, int width, int height, const Bytes& pattern, int frame,
                int left, int top)
{
    const uint8_t* rgb = pattern.data() + size_t(frame) * kPatternFrameSize;
    double sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = picture[size_t(y * width + x)];
            const uint8_t* q = rgb + ((top + y) * kMovieWidth + left + x) * 3;
            for (int c = 0; c < 3; ++c) sum += std::abs(int(p >> (16 - 8 * c) & 0xFF) - int(q[c]));
        }
    return sum / (width * height * 3);
}

bool Dark(const std::vector<uint32_t>& picture)
{
    return std::all_of(picture.begin(), picture.end(), [](uint32_t p) { return (p & 0xF0F0F0) == 0; });
}

}

// On a system that writes numbers with a decimal comma, as the FLV player
// reads none.
TEST_F(CropWindow, AnFlvFrameTakesTypedNumbersSelectAllAndADragKeptOnTheStage)
{
    StartWithTask(OutputDir() + "player_flv_10s.flv", "ui-crop-flv");
    SetAudioEnabled(false);
    const DecimalComma comma;
    int colours = 0, typedWidth = 0;
    TCropRect selectAll, dragged, clipped, typed;
    std::string seekLabel;
    // The times the FLV player reports once the seek is let go: the first
    // is where the seek took the video.
    std::vector<double> sought;
    double target = -1;
    const std::string label = CropInSettings({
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
            dragged = Edits();
            // A seek: the slider's thumb past the middle; the frame is taken again.
            const TCustomOnTimerEvent shown = frmCrop->FPreview->OnTimer;
            frmCrop->FPreview->OnTimer = [&sought, shown](TObject* sender, int frame, double time) {
                if (time >= 0 && frmCrop->FSeekTargetTime >= 0) sought.push_back(time);
                shown(sender, frame, time);
            };
            seekLabel = DragSeekThumbTo(frmCrop->trkSeek->Width() * 3 / 5);
            target = frmCrop->FSeekTargetTime;
            return true;
        },
        [] { return Grabbed(); },
        [&] {
            // A top further down takes the height in with it.
            TypeInto(frmCrop->edtCropLeft, "40");
            TypeInto(frmCrop->edtCropTop, "56");
            clipped = Edits();
            TypeInto(frmCrop->edtCropHeight, "60");
            typed = Edits();
            Screenshot(frmCrop->Handle(), "crop-window-flv");
            ClickMenuBarItem(frmCrop->Handle(), 0);
            return true;
        },
    });
    EXPECT_GT(colours, 4) << "the video's frame lies under the selection";
    EXPECT_EQ(Text(selectAll), "0,0,160x120");
    EXPECT_EQ(typedWidth, 64) << "Enter takes the typed number at once";
    EXPECT_EQ(Text(dragged), "96,0,64x120") << "the drag stops at the stage's edge";
    EXPECT_NE(seekLabel.find(" seconds"), std::string::npos) << seekLabel;
    ASSERT_NE(target, std::floor(target)) << "a time written with a separator";
    ASSERT_FALSE(sought.empty());
    EXPECT_NEAR(sought.front(), target, 0.05) << "the movie went to the time sent";
    EXPECT_EQ(Text(clipped), "40,56,64x64") << "the selection stays on the stage";
    EXPECT_EQ(Text(typed), "40,56,64x60");
    EXPECT_EQ(label, CropLabel(40, 56, 64, 60));
    EXPECT_FALSE(GetAudioEnabled()) << "a process muted before stays muted";

    // The video's first picture (the movie shows a few dark frames before
    // it), cropped there: nearer to that part of the pattern than to the
    // parts a few pixels beside it. The bars tell columns apart, the
    // colour band at the bottom rows.
    const std::string stem = ConvertAtCropSize();
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    for (int n = 1; FileExists(Picture(stem, n)) && (pixels.empty() || Dark(pixels)); ++n)
        pixels = PixelsOf(Picture(stem, n), width, height);
    ASSERT_FALSE(pixels.empty() || Dark(pixels)) << "the video shows in the pictures";
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 60);
    const Bytes pattern = ReadFile(OutputDir() + "player_flv_pattern.rgb");
    const int frames = static_cast<int>(pattern.size() / kPatternFrameSize);
    ASSERT_GT(frames, 0);
    int frame = 0;
    for (int k = 1; k < std::min(frames, 30); ++k)
        if (Distance(pixels, width, height, pattern, k, 40, 56) < Distance(pixels, width, height, pattern, frame, 40, 56))
            frame = k;
    const double there = Distance(pixels, width, height, pattern, frame, 40, 56);
    EXPECT_LT(there, 12) << "the picture shows the pattern's part, frame " << frame;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            if (!dx && !dy) continue;
            EXPECT_GT(Distance(pixels, width, height, pattern, frame, 40 + dx, 56 + dy), there) << dx << "," << dy;
        }
}
