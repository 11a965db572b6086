#include "ProgramFixture.h"

#include <map>

#include "ConversionFixture.h"
#include "Lame_Enc_Ex.h"
#include "ProgramWindows.h"
#include "SwfDrawing.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "svar.h"

namespace tvmtest {

namespace {

HINSTANCE ProgramResources()
{
    static HMODULE program =
        LoadLibraryExA((BinDir() + "tvmpro.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return program;
}

}

std::string ColourMovie(const std::string& name, uint32_t stage, int fps, int frames, uint8_t version)
{
    static std::map<std::string, std::string> written;
    if (auto found = written.find(name); found != written.end()) return found->second;
    SwfTags tags;
    tags.Background(stage).Tag(32, RectangleShape(1, SwfRect{0, 0, 30 * 20, 30 * 20}, SolidFill(0xFFFFFFFF)));
    for (int frame = 0; frame < frames; ++frame) {
        SwfPlace place{.depth = 1, .id = static_cast<uint16_t>(frame == 0 ? 1 : 0)};
        place.matrix = SwfMatrix{.tx = frame * 40, .ty = 60 * 20};
        tags.Tag(26, PlaceObject2(place)).ShowFrame();
    }
    return written[name] = WriteMovie(name, kMovieWidth, kMovieHeight, fps, frames, tags, version);
}

TkvnTavelomaticTaskItem* NewTask(const std::string& movie, const std::string& target, int format, double seconds)
{
    auto* task = new TkvnTavelomaticTaskItem;
    EXPECT_TRUE(task->LoadSource(movie, OutputDir() + target, static_cast<TkvnTargetFileFormat>(format), 0, 0, -1))
        << movie;
    task->Settings.IsStopConvertingByDuration = true;
    task->Settings.DurationOfConverting = seconds;
    task->Settings.SlowSpeedPlayback = 1;
    return task;
}

void WriteProject(const std::string& fileName, const std::vector<TkvnTavelomaticTaskItem*>& tasks)
{
    DeleteFile(fileName);
    TFastIniFileEx project(fileName);
    for (size_t i = 0; i < tasks.size(); ++i) {
        tasks[i]->Settings.IsTaskChecked = tasks[i]->IsChecked;
        tasks[i]->SaveToProjectFile(project, static_cast<int>(i));
        delete tasks[i];
    }
    project.UpdateFile();
}

bool Near(COLORREF shown, uint32_t rgb)
{
    const int r = int(rgb >> 16), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    return std::abs(GetRValue(shown) - r) < 24 && std::abs(GetGValue(shown) - g) < 24 &&
           std::abs(GetBValue(shown) - b) < 24;
}

COLORREF ProgramTest::ThumbnailPixel(int row, int x, int y) const
{
    const TRect rect = frmMain->lstProject->ItemRect(row);
    // The card starts right of the check box area, as wide as a menu's check mark and its margins.
    const int checkArea = GetSystemMetrics(SM_CXMENUCHECK) + 2;
    return ShownPixel(frmMain->lstProject->Handle(), rect.left + checkArea + 5 + x, rect.top + 5 + y);
}

void ProgramTest::SetUpTestSuite()
{
    Application->Initialize();
    Application->SetTitle("Tavelomatic Studio");
    SetLameLibraryFolder(BinDir());
}

void ProgramTest::Start(const std::string& project)
{
    InitializeMainWindowUnit(ProgramResources());
    ProjectFilePath = project;
    try {
        CreateProgramWindows();
    } catch (...) {
        // Windows left half made would be freed at the process's end, after
        // what they use: the test fails here instead.
        DestroyProgramWindows();
        throw;
    }
    started_ = true;
    frmMain->Show();
    SetForegroundWindow(frmMain->Handle());
    // The start step runs 500 ms after the window shows.
    PumpUntil([] { return !frmMain->tmrShow->Enabled(); }, 5000);
    PumpFor(200);
}

void ProgramTest::Finish(bool close)
{
    if (!started_) return;
    // Closing the main window ends the program's message loop for good:
    // tests that close it run in a process of their own.
    if (close) {
        frmMain->Close();
        PumpFor(50);
    }
    DestroyProgramWindows();
    started_ = false;
}

void ProgramTest::TearDown()
{
    Finish(false);
}

}
