// The add road driven as a user drives it: the main window's Add opens the
// select window, the shell tree is walked to a folder of movies, the type
// filter narrows the list, files are picked with Ctrl+click and OK hands
// them to the add window, which makes checked rows with thumbnails and logs
// the files it could not add. The path history outlives the program.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <stdexcept>

#include "ControlTestSupport.h"
#include "FFSourceInfo.h"
#include "FastIni.h"
#include "ProgramFixture.h"
#include "SourceReaders.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "WindowDriving.h"
#include "kvnSWFStreamReader.h"
#include "sadd.h"
#include "sselect.h"

using namespace tvmtest;

namespace {

constexpr uint32_t kRed = 0xCC3333, kGreen = 0x33AA55, kBlue = 0x3355CC;

void WriteText(const std::string& path, const std::string& text)
{
    WriteFile(path, Bytes(text.begin(), text.end()));
}

// "select\movies\" in the output folder: three movies, one damaged, and
// files of the other kinds the filter knows of or not.
std::string MoviesFolder()
{
    static const std::string folder = [] {
        const std::string path = OutputDir() + "select\\movies\\";
        ForceDirectories(ExcludeTrailingPathDelimiter(path));
        ColourMovie("select\\movies\\red.swf", kRed, 25, 25);
        ColourMovie("select\\movies\\green.swf", kGreen, 25, 25);
        ColourMovie("select\\movies\\blue.swf", kBlue, 25, 25);
        WriteText(path + "broken.swf", "no movie at all, only words");
        WriteText(path + "tool.exe", "no projector either");
        WriteText(path + "clip.F4V", "nor a video");
        WriteText(path + "notes.txt", "nothing to add");
        return path;
    }();
    return folder;
}

// "select\pictures\": movies of version 15, which play in "direct" mode,
// and a video, each showing its own picture from its first frame.
std::string PicturesFolder()
{
    static const std::string folder = [] {
        const std::string path = OutputDir() + "select\\pictures\\";
        ForceDirectories(ExcludeTrailingPathDelimiter(path));
        ColourMovie("select\\pictures\\red.swf", kRed, 25, 25, 15);
        ColourMovie("select\\pictures\\green.swf", kGreen, 25, 25, 15);
        WriteFile(path + "pattern.flv", ReadFile(OutputDir() + "player_flv_10s.flv"));
        return path;
    }();
    return folder;
}

using Names = std::vector<std::string>;

class SelectWindow : public ProgramTest {
protected:
    void SetUp() override { MoviesFolder(); }

    // The names the list shows now.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < frmSelect->ShellListView->Count(); ++i)
            names.push_back(ExtractFileName(frmSelect->ShellListView->Folders(i)->PathName()));
        std::sort(names.begin(), names.end());
        return names;
    }

    int ListIndex(const std::string& name) const
    {
        for (int i = 0; i < frmSelect->ShellListView->Count(); ++i)
            if (ExtractFileName(frmSelect->ShellListView->Folders(i)->PathName()) == name) return i;
        return -1;
    }

    // A click on a row of the list, with Ctrl held when Adding; true once
    // the row is chosen. The pointer is brought to the row before Ctrl goes
    // down, and Ctrl up only once the row is chosen.
    bool ClickRow(const std::string& name, bool adding)
    {
        const int index = ListIndex(name);
        EXPECT_GE(index, 0) << name;
        if (index < 0) return false;
        RECT rect{};
        rect.left = LVIR_LABEL;
        HWND list = frmSelect->ShellListView->Handle();
        SendMessageA(list, LVM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect));
        POINT point{rect.left + 10, (rect.top + rect.bottom) / 2};
        ClientToScreen(list, &point);
        SendMouseInput(point);
        PumpFor(100);
        if (adding && !HoldKey(VK_CONTROL, true)) return false;
        SendMouseInput(point, MOUSEEVENTF_LEFTDOWN);
        SendMouseInput(point, MOUSEEVENTF_LEFTUP);
        const bool chosen = PumpUntil([&] { return ListView_GetItemState(list, index, LVIS_SELECTED) != 0; }, 5000);
        return (!adding || HoldKey(VK_CONTROL, false)) && chosen;
    }

    // Chooses the rows Names by the pointer, the first by a click and the
    // others by Ctrl+clicks. Wine now and then takes the keys' state again
    // from the X server, which knows nothing of a Ctrl sent as input, most
    // often on a loaded machine: a choice that lost its Ctrl is made again
    // from the start.
    void ChooseRows(const Names& names)
    {
        auto choose = [&] {
            for (size_t i = 0; i < names.size(); ++i)
                if (!ClickRow(names[i], i > 0)) return false;
            return frmSelect->ShellListView->SelCount() == static_cast<int>(names.size());
        };
        bool chosen = false;
        for (int attempt = 0; attempt < 3 && !chosen; ++attempt) chosen = choose();
        EXPECT_TRUE(chosen) << names.front();
    }

    // The path typed into the path box and Enter pressed there.
    void TypePath(const std::string& path)
    {
        frmSelect->cbxPath->SetFocus();
        frmSelect->cbxPath->SetText(path);
        PressKey(VK_RETURN);
    }

    // Walks the tree from the output folder's "select" down into "movies"
    // by keys, as a user opens a folder and steps into it: Right opens a
    // closed folder, and on an open one steps to its first folder.
    void WalkToMovies()
    {
        TypePath(OutputDir() + "select");
        EXPECT_TRUE(AnsiSameText(frmSelect->ShellTreeView->Path(), OutputDir() + "select"));
        frmSelect->ShellTreeView->SetFocus();
        PressKey(VK_RIGHT);
        PressKey(VK_RIGHT);
        EXPECT_TRUE(AnsiSameText(frmSelect->cbxPath->Text(), OutputDir() + "select\\movies"))
            << frmSelect->cbxPath->Text();
    }

    static void ClickOK() { ClickScreenPoint(frmSelect->btnOK->ClientToScreen(POINT{10, 10})); }

    // A scenario's step: Folder typed, Names chosen in it, OK.
    std::function<bool()> PickMovies(const Names& names, const std::string& folder = MoviesFolder())
    {
        return [this, names, folder] {
            TypePath(folder);
            ChooseRows(names);
            ClickOK();
            return true;
        };
    }

    // Chooses file type Index from the box by keys, from the first.
    void ChooseFileType(int index)
    {
        frmSelect->cbxFileType->SetFocus();
        PressKey(VK_HOME);
        for (int i = 0; i < index; ++i) PressKey(VK_DOWN);
        EXPECT_EQ(frmSelect->cbxFileType->ItemIndex(), index);
    }

    std::vector<std::string> Log() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < frmAdd->meoMsg->Lines()->GetCount(); ++i) lines.push_back(frmAdd->meoMsg->Lines()->Get(i));
        return lines;
    }

    bool Logged(const std::string& line) const
    {
        const std::vector<std::string> log = Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    static bool SelectShown() { return frmSelect->Visible() && IsWindowVisible(frmSelect->Handle()); }

    // Add, Names picked in Folder, and the add window gone.
    void AddMovies(const Names& names, const std::string& folder)
    {
        Scenario scenario({
            [&] { return SelectShown(); },
            PickMovies(names, folder),
            [&] { return !SelectShown() && !frmAdd->Visible(); },
        });
        Click(frmMain->btnAdd);
        EXPECT_TRUE(scenario.Completes()) << names.front();
    }

    static HTREEITEM SelectedNode()
    {
        return TreeView_GetSelection(frmSelect->ShellTreeView->Handle());
    }

    // The names of the node's folders, as the tree shows them.
    static Names FoldersOf(HTREEITEM node) { return TreeChildTexts(frmSelect->ShellTreeView->Handle(), node); }

    // Whether the node shows the box that opens it.
    static bool HasBox(HTREEITEM node)
    {
        TVITEMA item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = node;
        TreeView_GetItem(frmSelect->ShellTreeView->Handle(), &item);
        return item.cChildren != 0;
    }

    // Stop (a click on Cancel, or the window's close button) is used as the
    // first file's success is logged, between the files, and taken before the
    // window goes on: a tick of the scenario's timer may come only once the
    // next file has started. Each logged line scrolls the log, a message
    // handled at once. The row added before stays; no other file is started.
    void AddThreeAndStopAfterTheFirst(const std::function<void()>& stop)
    {
        bool stopped = false;
        const TWndMethod logHandler = frmAdd->meoMsg->WindowProc;
        frmAdd->meoMsg->WindowProc = [&](TMessage& message) {
            logHandler(message);
            if (message.Msg != EM_LINESCROLL || stopped ||
                frmAdd->meoMsg->Text().find(">>>Successful!") == std::string::npos)
                return;
            stopped = true;
            stop();
        };
        Scenario scenario({
            [&] { return SelectShown(); },
            PickMovies({"blue.swf", "green.swf", "red.swf"}),
            [&] { return !SelectShown() && !frmAdd->Visible(); },
        });
        Click(frmMain->btnAdd);
        const bool completed = scenario.Completes();
        frmAdd->meoMsg->WindowProc = logHandler;
        ASSERT_TRUE(completed);
        EXPECT_TRUE(stopped);

        EXPECT_EQ(frmAdd->ModalResult(), mrCancel);
        ASSERT_FALSE(Log().empty());
        EXPECT_EQ(Log().back(), ">Cancel adding source files!");
        EXPECT_FALSE(Logged(">>" + MoviesFolder() + "green.swf")) << "the next file is not started";
        ASSERT_EQ(Rows(), 1) << "the row added before stays";
        EXPECT_EQ(frmMain->lstProject->GetTaskItem(0)->SourceFileName, MoviesFolder() + "blue.swf");
        EXPECT_TRUE(frmMain->lstProject->Checked(0));
    }
};

}

TEST(SelectRules, TheFileTypeChoiceListsFilesByTheirExtensionInAnyCase)
{
    const struct {
        const char* path;
        bool all, movie, video, projector;
    } rows[] = {
        {"c:\\m\\a.swf", true, true, false, false},  {"c:\\m\\a.SWF", true, true, false, false},
        {"c:\\m\\a.flv", true, false, true, false},  {"c:\\m\\a.F4v", true, false, true, false},
        {"c:\\m\\a.exe", true, false, false, true},  {"c:\\m\\a.EXE", true, false, false, true},
        {"c:\\m\\a.txt", false, false, false, false}, {"c:\\m\\swf", false, false, false, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(TfrmSelect::FileTypeAllows(0, row.path), row.all) << row.path;
        EXPECT_EQ(TfrmSelect::FileTypeAllows(1, row.path), row.movie) << row.path;
        EXPECT_EQ(TfrmSelect::FileTypeAllows(2, row.path), row.video) << row.path;
        EXPECT_EQ(TfrmSelect::FileTypeAllows(3, row.path), row.projector) << row.path;
        EXPECT_FALSE(TfrmSelect::FileTypeAllows(4, row.path)) << row.path;
    }
}

TEST_F(SelectWindow, ThreeMoviesPickedInTheTreeBecomeCheckedRowsWithThumbnails)
{
    Start(OutputDir() + "no-project.prj");
    ASSERT_EQ(Rows(), 0);
    std::vector<Names> listed;
    Scenario scenario({
        [&] { return SelectShown(); },
        [&] {
            WalkToMovies();
            listed.push_back(Listed());
            for (int type : {1, 2, 3, 0}) {
                ChooseFileType(type);
                listed.push_back(Listed());
            }
            ChooseRows({"red.swf", "green.swf", "blue.swf"});
            Screenshot(frmSelect->Handle(), "select-window-three");
            // OK opens the add window, which runs a loop of its own.
            ClickOK();
            return true;
        },
        [&] { return !SelectShown() && !frmAdd->Visible(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(scenario.Completes());

    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0], (Names{"blue.swf", "broken.swf", "clip.F4V", "green.swf", "red.swf", "tool.exe"}));
    EXPECT_EQ(listed[1], (Names{"blue.swf", "broken.swf", "green.swf", "red.swf"}));
    EXPECT_EQ(listed[2], (Names{"clip.F4V"}));
    EXPECT_EQ(listed[3], (Names{"tool.exe"})) << "only files ending in .exe, whatever their case";
    EXPECT_EQ(listed[4], listed[0]);

    EXPECT_EQ(frmAdd->ModalResult(), mrOk) << "with no errors the add window closes by itself";
    EXPECT_TRUE(Logged(">> No errors!"));
    ASSERT_EQ(Rows(), 3);
    std::vector<std::string> names;
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(frmMain->lstProject->Checked(row)) << row;
        names.push_back(frmMain->lstProject->GetTaskItem(row)->SourceFileName);
        EXPECT_EQ(frmMain->lstProject->GetTaskItem(row)->Settings.TargetFileFormatPreset,
                  "0,4C3FD1E4-3D27-48C8-80F5-72B2D5DAF499");
    }
    // The list's order: blue, green, red as the shell lists them.
    const std::map<std::string, uint32_t> colours{{"red.swf", kRed}, {"green.swf", kGreen}, {"blue.swf", kBlue}};
    for (int row = 0; row < 3; ++row) {
        const std::string name = ExtractFileName(names[row]);
        EXPECT_TRUE(Near(ThumbnailPixel(row), colours.at(name))) << name << ": " << std::hex << ThumbnailPixel(row);
        EXPECT_EQ(Line(row, 0), name + "@" + MoviesFolder());
    }
    EXPECT_EQ(frmMain->lstProject->ItemIndex(), 2) << "the last row added is selected";
    EXPECT_EQ(frmMain->labSrcName->Caption(), "Name: " + ExtractFileName(names[2]));
    EXPECT_TRUE(frmMain->FProjectModified);
    EXPECT_EQ(frmMain->FTaskPreview, nullptr) << "the thumbnail renderer is gone";
    EXPECT_EQ(frmSelect->cbxPath->Items()->Get(0), MoviesFolder()) << "the folder went into the history";
    Screenshot(frmMain->Handle(), "select-window-added");
}

TEST_F(SelectWindow, ADamagedFileIsLoggedAsNotAddedWhileTheOthersAre)
{
    Start(OutputDir() + "no-project.prj");
    std::vector<std::string> waiting;
    Scenario scenario({
        [&] { return SelectShown(); },
        [&] {
            WalkToMovies();
            ChooseRows({"broken.swf", "red.swf"});
            ClickOK();
            return true;
        },
        [&] { return frmAdd->Visible() && frmAdd->btnAction->Caption() == "&OK"; },
        [&] {
            waiting = Log();
            Screenshot(frmAdd->Handle(), "add-window-errors");
            ClickScreenPoint(frmAdd->btnAction->ClientToScreen(POINT{10, 10}));
            return true;
        },
        [&] { return !SelectShown() && !frmAdd->Visible(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(scenario.Completes());

    const std::string folder = MoviesFolder();
    EXPECT_EQ(waiting, (std::vector<std::string>{">Adding source file...", ">>" + folder + "broken.swf", ">>>Failed!", "",
                                                 ">Adding source file...", ">>" + folder + "red.swf",
                                                 ">>>Successful!", "", ">Finished adding files!", ">>1 errors!"}));
    EXPECT_EQ(frmAdd->labProgress->Caption(), "Adding: Current: 2 --- Total: 2");
    EXPECT_EQ(frmAdd->ModalResult(), mrOk);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(frmMain->lstProject->GetTaskItem(0)->SourceFileName, folder + "red.swf");
    EXPECT_TRUE(frmMain->lstProject->Checked(0));
}

// Reading a file raises what the common exception class is not: the file
// is logged as not added, as a damaged one is, and the window ends as ever.
TEST_F(SelectWindow, AFileWhoseReadingRaisesIsLoggedAsNotAdded)
{
    Start(OutputDir() + "no-project.prj");
    SetSourceFileReaders({[](const std::string& reference, TkvnFlashFileInfo& info) {
                              if (ExtractFileName(reference) == "green.swf") throw std::runtime_error("a reader's fault");
                              return ReadMovieFileInfo(reference, info);
                          },
                          ReadVideoFileInfo});
    struct Readers {
        ~Readers() { GiveSourceReaders(); }
    } given;
    Scenario scenario({
        [&] { return SelectShown(); },
        PickMovies({"green.swf", "red.swf"}),
        [&] { return frmAdd->Visible() && frmAdd->btnAction->Caption() == "&OK"; },
        [&] {
            ClickScreenPoint(frmAdd->btnAction->ClientToScreen(POINT{10, 10}));
            return true;
        },
        [&] { return !SelectShown() && !frmAdd->Visible(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(scenario.Completes());
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], ">>" + MoviesFolder() + "green.swf");
    EXPECT_EQ(log[2], ">>>Failed!");
    EXPECT_EQ(log.back(), ">>1 errors!");
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(frmMain->lstProject->GetTaskItem(0)->SourceFileName, MoviesFolder() + "red.swf");
}

TEST_F(SelectWindow, CancelAfterTheFirstFileKeepsItsRowAndAddsNoMore)
{
    Start(OutputDir() + "no-project.prj");
    AddThreeAndStopAfterTheFirst([] {
        ClickScreenPoint(frmAdd->btnAction->ClientToScreen(POINT{10, 10}));
        PumpUntil([] { return frmAdd->FCancelled; }, 10000);
    });
}

TEST_F(SelectWindow, ClosingTheAddWindowCancelsLikeCancel)
{
    Start(OutputDir() + "no-project.prj");
    AddThreeAndStopAfterTheFirst([] {
        PostMessageA(frmAdd->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
        PumpUntil([] { return frmAdd->ModalResult() != mrNone; }, 10000);
    });
}

TEST_F(SelectWindow, ClosingTheAddWindowBeforeItStartsAddsNothingLater)
{
    Start(OutputDir() + "no-project.prj");
    Scenario scenario({
        [&] { return SelectShown(); },
        PickMovies({"green.swf"}),
        [&] {
            if (!frmAdd->Visible()) return false;
            PostMessageA(frmAdd->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        },
        [&] { return !SelectShown() && !frmAdd->Visible(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(scenario.Completes());
    EXPECT_FALSE(frmAdd->Timer->Enabled()) << "no tick adds into the closed window";
    EXPECT_EQ(Rows(), 0);
}

// A user makes folders while the window is open, after the tree has read
// their parent: a path typed into the box reaches a new folder, and a
// parent closed and opened again shows its folders as they are now, each
// with its box when it may hold folders.
TEST_F(SelectWindow, FoldersMadeAfterTheTreeReadTheirParentAreFound)
{
    const std::string parent = OutputDir() + "growing-folders";
    std::filesystem::remove_all(parent);
    ForceDirectories(parent);
    Start(OutputDir() + "no-project.prj");
    bool emptyParentBox = true, parentBox = false, emptyLateBox = true, lateBoxAgain = false;
    std::string typed, reopened;
    Names afterTyping, afterReopening;
    Scenario scenario({
        [&] { return SelectShown(); },
        [&] {
            TypePath(parent);
            const HTREEITEM parentNode = SelectedNode();
            frmSelect->ShellTreeView->SetFocus();
            PressKey(VK_RIGHT);
            emptyParentBox = HasBox(parentNode);

            CreateDirectoryA((parent + "\\late").c_str(), nullptr);
            TypePath(parent + "\\late");
            typed = frmSelect->ShellTreeView->Path();
            afterTyping = FoldersOf(parentNode);
            parentBox = HasBox(parentNode);

            // Opening the empty folder takes its box away.
            frmSelect->ShellTreeView->SetFocus();
            PressKey(VK_RIGHT);
            emptyLateBox = HasBox(SelectedNode());
            CreateDirectoryA((parent + "\\later").c_str(), nullptr);
            CreateDirectoryA((parent + "\\late\\inner").c_str(), nullptr);
            // Left steps up from a closed folder and closes an open one.
            PressKey(VK_LEFT);
            PressKey(VK_LEFT);
            PressKey(VK_RIGHT);
            reopened = frmSelect->ShellTreeView->Path();
            afterReopening = FoldersOf(parentNode);
            const HTREEITEM late = TreeView_GetChild(frmSelect->ShellTreeView->Handle(), parentNode);
            lateBoxAgain = late && HasBox(late);
            ClickScreenPoint(frmSelect->btnCancel->ClientToScreen(POINT{10, 10}));
            return true;
        },
        [&] { return !SelectShown(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(scenario.Completes());

    EXPECT_FALSE(emptyParentBox) << "a folder opened with no folders in it shows no box";
    EXPECT_TRUE(AnsiSameText(typed, parent + "\\late")) << typed;
    EXPECT_EQ(afterTyping, (Names{"late"}));
    EXPECT_TRUE(parentBox);
    EXPECT_FALSE(emptyLateBox);
    EXPECT_TRUE(AnsiSameText(reopened, parent)) << reopened;
    EXPECT_EQ(afterReopening, (Names{"late", "later"}));
    EXPECT_TRUE(lateBoxAgain) << "a folder closed again may hold folders made since";
}

// Movies saved into the folder listed: the list shows them once the folder
// is located again, and once the window shows again.
TEST_F(SelectWindow, MoviesSavedIntoTheListedFolderShowWhenLocatedOrShownAgain)
{
    const std::string folder = OutputDir() + "select-arriving\\";
    std::filesystem::remove_all(folder);
    ForceDirectories(ExcludeTrailingPathDelimiter(folder));
    ColourMovie("select-arriving\\first.swf", kRed, 25, 25);
    Start(OutputDir() + "no-project.prj");
    auto cancel = [] { ClickScreenPoint(frmSelect->btnCancel->ClientToScreen(POINT{10, 10})); };
    Names located, shownAgain;
    Scenario first({
        [&] { return SelectShown(); },
        [&] {
            TypePath(folder);
            ColourMovie("select-arriving\\second.swf", kGreen, 25, 25);
            TypePath(folder);
            located = Listed();
            ColourMovie("select-arriving\\third.swf", kBlue, 25, 25);
            cancel();
            return true;
        },
        [&] { return !SelectShown(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(first.Completes());
    Scenario second({
        [&] {
            if (!SelectShown()) return false;
            shownAgain = Listed();
            cancel();
            return true;
        },
        [&] { return !SelectShown(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(second.Completes());
    EXPECT_EQ(located, (Names{"first.swf", "second.swf"}));
    EXPECT_EQ(shownAgain, (Names{"first.swf", "second.swf", "third.swf"}));
}

// The history is written when the windows go, as at the program's end.
TEST_F(SelectWindow, TypedFoldersComeBackAfterARestartUpToMax)
{
    std::vector<std::string> old;
    {
        TAppIniFile ini;
        ini.EraseSection("Path_History");
        ini.WriteInteger("Path_History", "Max", 3);
        ini.WriteInteger("Path_History", "Count", 4);
        for (int i = 1; i <= 4; ++i) {
            old.push_back(OutputDir() + "history-" + std::to_string(i) + "\\");
            ini.WriteString("Path_History", "Path" + std::to_string(i), old.back());
        }
    }
    Start(OutputDir() + "no-project.prj");
    ASSERT_EQ(frmSelect->cbxPath->Items()->GetCount(), 3) << "no more than are kept are read";
    // The first entry no longer exists: the box shows where the tree is.
    EXPECT_EQ(frmSelect->cbxPath->Text(), frmSelect->ShellTreeView->Path());

    Scenario scenario({
        [&] { return SelectShown(); },
        PickMovies({"green.swf"}),
        [&] { return !SelectShown() && !frmAdd->Visible(); },
    });
    Click(frmMain->btnAdd);
    ASSERT_TRUE(scenario.Completes());
    Finish(false);

    Start(OutputDir() + "no-project.prj");
    TStrings* history = frmSelect->cbxPath->Items();
    ASSERT_EQ(history->GetCount(), 3);
    EXPECT_EQ(history->Get(0), MoviesFolder());
    EXPECT_EQ(history->Get(1), old[0]);
    EXPECT_EQ(history->Get(2), old[1]);
    EXPECT_TRUE(AnsiSameText(frmSelect->ShellTreeView->Path() + "\\", MoviesFolder()))
        << "the tree starts at the newest entry";
    Finish(false);
    TAppIniFile ini;
    EXPECT_FALSE(ini.ValueExists("Path_History", "Max")) << "the section is written anew";
    EXPECT_EQ(ini.ReadInteger("Path_History", "Count", 0), 3);
    EXPECT_FALSE(ini.ValueExists("Path_History", "Path4"));
}

TEST_F(SelectWindow, ADamagedHistoryReadsNoMoreThanItHolds)
{
    {
        TAppIniFile ini;
        ini.EraseSection("Path_History");
        ini.WriteInteger("Path_History", "Max", 2000000000);
        ini.WriteInteger("Path_History", "Count", 2000000000);
        ini.WriteString("Path_History", "Path1", MoviesFolder());
        ini.WriteString("Path_History", "Path2", "");
    }
    Start(OutputDir() + "no-project.prj");
    TStrings* history = frmSelect->cbxPath->Items();
    ASSERT_EQ(history->GetCount(), 2) << "an entry kept empty still counts";
    EXPECT_EQ(history->Get(0), MoviesFolder());
    Finish(false);
}

// In "direct" mode a picture is a copy of what the player blitted last, in
// any player of the process: the preview's picture of the first movie is
// the last blit when the second is added.
TEST_F(SelectWindow, DirectModeMoviesAddedAroundAPreviewGetThumbnailsOfTheirOwn)
{
    Start(OutputDir() + "no-project.prj");
    AddMovies({"red.swf"}, PicturesFolder());
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(frmMain->lstProject->GetTaskItem(0)->Settings.WMode, "direct");
    ClickTab(frmMain->pgeMain, 1);
    ASSERT_NE(frmMain->FTaskPreview, nullptr);
    // A frame number shows once the movie has moved on, shown by a blit.
    EXPECT_TRUE(PumpUntil([] { return frmMain->labPreviewProgress->Caption().ends_with(" frame"); }, 5000))
        << frmMain->labPreviewProgress->Caption();
    ClickTab(frmMain->pgeMain, 0);

    AddMovies({"green.swf"}, PicturesFolder());
    ASSERT_EQ(Rows(), 2);
    EXPECT_TRUE(Near(ThumbnailPixel(0), kRed)) << std::hex << ThumbnailPixel(0);
    EXPECT_TRUE(Near(ThumbnailPixel(1), kGreen)) << std::hex << ThumbnailPixel(1);
}

// The FLV-player movie shows a video's picture once it has started the
// video; its stage is black before.
TEST_F(SelectWindow, AnFLVsThumbnailIsItsFirstPicture)
{
    Start(OutputDir() + "no-project.prj");
    AddMovies({"pattern.flv"}, PicturesFolder());
    ASSERT_EQ(Rows(), 1);
    const Bytes pattern = ReadFile(OutputDir() + "player_flv_pattern.rgb");
    ASSERT_GE(pattern.size(), 160u * 120 * 3);
    // The 160 x 120 picture stretched over the 40 x 40 thumbnail: a point of
    // it shows one of the 4 x 3 pixels it stands for.
    auto pictured = [&](int x, int y) {
        const COLORREF shown = ThumbnailPixel(0, x, y);
        for (int row = y * 3; row < y * 3 + 3; ++row)
            for (int column = x * 4; column < x * 4 + 4; ++column) {
                const uint8_t* rgb = &pattern[(row * 160 + column) * 3];
                if (Near(shown, uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2])) return true;
            }
        return false;
    };
    int alike = 0, points = 0;
    for (int y = 2; y < 40; y += 6)
        for (int x = 2; x < 40; x += 6, ++points) alike += pictured(x, y);
    EXPECT_GE(alike, points * 3 / 4) << alike << " of " << points << " points as the video's first picture";
}
