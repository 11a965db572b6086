#include "RoadSteps.h"

#include <commctrl.h>

#include <sstream>

#include "RoadDriving.h"

namespace road {

namespace {

LRESULT Ask(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &answer)) return -1;
    return static_cast<LRESULT>(answer);
}

// The check list box keeps its check boxes in a strip before the rows' text.
int CheckStripWidth()
{
    return GetSystemMetrics(SM_CXMENUCHECK) + 2;
}

int RowTop(HWND list, int row)
{
    const auto height = static_cast<int>(Ask(list, LB_GETITEMHEIGHT, 0));
    return (row - static_cast<int>(Ask(list, LB_GETTOPINDEX))) * height;
}

HWND ShownWindowOfClass(const char* className)
{
    HWND window = FindWindowA(className, nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Clicks a command of the main window until the window it opens shows: a
// main window still walking its rows (a project loading) takes no command,
// and its user clicks again.
HWND OpenFromMain(HWND main, const RECT& command, const char* caption)
{
    HWND opened = nullptr;
    WaitUntil(
        [&] {
            if (!(opened = FindShownWindow(caption)) && ClickWhenLit(main, command))
                opened = WaitForWindow(caption, 5000);
            return opened != nullptr;
        },
        kShortWait);
    return opened;
}

void ShootWhen(bool wanted, HWND window, const std::string& name)
{
    if (wanted) Screenshot(window, name);
}

}

// ---- The main window ----

HWND TaskList(HWND main)
{
    const std::vector<HWND> lists = ControlsOfClass(main, "TkvnListBox");
    return lists.empty() ? nullptr : lists.front();
}

int RowCount(HWND list)
{
    return static_cast<int>(Ask(list, LB_GETCOUNT));
}

std::string RowText(HWND list, int row)
{
    // Asked for in wide characters: another process's list answers in them
    // whatever the asking call's kind, and more room than the text needs
    // keeps an answer in either from running past the buffer.
    const LRESULT length = Ask(list, LB_GETTEXTLEN, row);
    if (length < 0) return {};
    std::wstring text(static_cast<size_t>(length) * 2 + 64, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                             &copied))
        return {};
    text.resize(std::min<size_t>(copied, static_cast<size_t>(length)));
    return Narrow(text);
}

RECT ThumbnailBox(HWND list, int row)
{
    // Two pixels inside the 40 by 40 picture: none of the card around it.
    const int left = CheckStripWidth() + 7, top = RowTop(list, row) + 7;
    return RECT{left, top, left + 36, top + 36};
}

RECT CheckBox(HWND list, int row)
{
    const int top = RowTop(list, row);
    return RECT{0, top + 5, CheckStripWidth(), top + 45};
}

bool SelectRow(HWND list, int row)
{
    const int top = RowTop(list, row);
    Click(ScreenPoint(list, CheckStripWidth() + 120, top + 25));
    return WaitUntil([&] { return Ask(list, LB_GETCURSEL) == row; }, kShortWait) ||
           Missed("row " + std::to_string(row) + " was not selected");
}

bool ToggleRowCheck(HWND list, int row)
{
    const RECT box = CheckBox(list, row);
    const Picture before = GrabClient(list, box);
    Click(ScreenPoint(list, CheckStripWidth() / 2, (box.top + box.bottom) / 2));
    return WaitUntil([&] { return !(GrabClient(list, box) == before); }, kShortWait) ||
           Missed("the check of row " + std::to_string(row) + " did not change");
}

bool AddMovies(HWND main, const std::string& folder, int listed, int count, bool screenshots)
{
    HWND list = TaskList(main);
    const int rowsBefore = RowCount(list);
    HWND select = OpenFromMain(main, kAddButton, kSelectCaption);
    if (!select) return Missed("no select window: " + LastMissed());
    const std::vector<HWND> boxes = ControlsOfClass(select, "TComboBox");
    HWND pathEdit = boxes.empty() ? nullptr : FindWindowExA(boxes.front(), nullptr, "Edit", nullptr);
    if (!pathEdit) return Missed("no path box in the select window");
    if (!ReplaceText(pathEdit, folder)) return false;
    Press(VK_RETURN);
    const std::vector<HWND> views = ControlsOfClass(select, "TShellListView");
    if (views.empty()) return Missed("no file list in the select window");
    HWND view = views.front();
    if (!WaitUntil([&] { return Ask(view, LVM_GETITEMCOUNT) == listed; }, kShortWait))
        return Missed("the file list shows " + std::to_string(Ask(view, LVM_GETITEMCOUNT)) + " entries");
    // The first entry lies under the list's column header.
    HWND header = FindWindowExA(view, nullptr, "SysHeader32", nullptr);
    const RECT viewRect = ScreenRect(view);
    const LONG firstRow = header ? ScreenRect(header).bottom + 8 : viewRect.top + 28;
    Click(POINT{viewRect.left + 40, firstRow});
    if (!WaitUntil([&] { return Ask(view, LVM_GETSELECTEDCOUNT) == 1; }, kShortWait))
        return Missed("a click selected no entry of the file list");
    for (int i = 1; i < count; ++i) Press(VK_DOWN, {VK_SHIFT});
    if (!WaitUntil([&] { return Ask(view, LVM_GETSELECTEDCOUNT) == count; }, kShortWait))
        return Missed(std::to_string(Ask(view, LVM_GETSELECTEDCOUNT)) + " entries selected");
    ShootWhen(screenshots, select, "select");
    HWND ok = FindOf(select, "TButton", "OK");
    if (!ok) return Missed("no OK in the select window");
    Click(ok);
    if (HWND adding = WaitForWindow(kAddCaption, kShortWait)) ShootWhen(screenshots, adding, "add");
    if (!WaitUntilGone(select, kBatchWait)) return Missed("the select window stayed");
    return WaitUntil([&] { return RowCount(list) == rowsBefore + count; }, kShortWait) ||
           Missed(std::to_string(RowCount(list)) + " rows after adding");
}

HWND OpenSettings(HWND main, int row)
{
    if (!SelectRow(TaskList(main), row)) {
        Missed("row " + std::to_string(row) + " was not selected");
        return nullptr;
    }
    HWND settings = OpenFromMain(main, kSettingsButton, kSettingsCaption);
    if (!settings) Missed("no settings window: " + LastMissed());
    return settings;
}

HWND StartBatch(HWND main, bool screenshots)
{
    HWND convert = OpenFromMain(main, kConvertButton, kConvertCaption);
    if (!convert || !WaitUntil([&] { return ConversionLog(convert).find("Ready") != std::string::npos; }, kShortWait)) {
        Missed("no conversion window ready");
        return nullptr;
    }
    ShootWhen(screenshots, convert, "convert-ready");
    Press('S', {VK_CONTROL});
    if (!WaitUntil([&] { return ConversionLog(convert).find("Converting the task for") != std::string::npos; },
                   kShortWait)) {
        Missed("the batch did not start: " + ConversionLog(convert));
        return nullptr;
    }
    if (screenshots) {
        // At work: the movie plays in the window's white stage area.
        const std::vector<HWND> stage = ControlsOfClass(convert, "TScrollBox");
        if (!stage.empty())
            WaitUntil(
                [&] {
                    const Picture shown = GrabClient(stage.front());
                    return CountNear(shown, 0xFFFFFF, 0) < shown.width * shown.height - 5000;
                },
                kShortWait);
        Screenshot(convert, "convert-working");
    }
    return convert;
}

std::string ConversionLog(HWND convert)
{
    const std::vector<HWND> memos = ControlsOfClass(convert, "TMemo");
    return memos.empty() ? std::string() : TextOf(memos.front());
}

int ResultLines(const std::string& log)
{
    return CountLines(log, "Status:> Successfully finish") + CountLines(log, "Status:> Fail to finish") +
           CountLines(log, "Status:> Unknown result code");
}

std::string WaitForBatchEnd(HWND convert, int tasks)
{
    std::string log;
    WaitUntil(
        [&] {
            log = ConversionLog(convert);
            return ResultLines(log) >= tasks;
        },
        kBatchWait);
    return log;
}

DWORD CloseProgram(HWND main, ProgramRun& program)
{
    // A close clicked while the window walks its rows is not taken either.
    DWORD code = STILL_ACTIVE;
    WaitUntil(
        [&] {
            if (IsWindowVisible(main)) ClickWhenLit(main, kCloseButton);
            return (code = program.WaitForExit(5000)) != STILL_ACTIVE;
        },
        kStartWait);
    if (code == STILL_ACTIVE) Missed(IsWindowVisible(main) ? "the main window stayed" : "the program did not end");
    return code;
}

// ---- Pages ----

bool ShowPage(HWND window, int page)
{
    const std::vector<HWND> tabs = ControlsOfClass(window, "TPageControl");
    if (tabs.empty()) return Missed("no pages in the window");
    // The first tab is always at the strip's start; the arrow keys go on.
    const RECT strip = ScreenRect(tabs.front());
    const int current = static_cast<int>(Ask(tabs.front(), TCM_GETCURSEL));
    if (current == page) return true;
    Click(POINT{strip.left + 20, strip.top + 10});
    if (!WaitUntil([&] { return Ask(tabs.front(), TCM_GETCURSEL) == 0; }, kShortWait)) {
        Screenshot(window, "page-missed");
        return Missed("the first tab was not chosen: " + std::to_string(Ask(tabs.front(), TCM_GETCURSEL)));
    }
    if (page > 0 && !WaitUntil([&] { return HasFocus(tabs.front()); }, kShortWait))
        return Missed("the tabs took no focus");
    for (int i = 0; i < page; ++i) Press(VK_RIGHT);
    return WaitUntil([&] { return Ask(tabs.front(), TCM_GETCURSEL) == page; }, kShortWait) ||
           Missed("page " + std::to_string(page) + " did not show");
}

// ---- The settings window ----

HWND FindOf(HWND window, const std::string& className, const std::string& text)
{
    for (HWND control : ControlsOfClass(window, className)) {
        std::string plain;
        for (char c : TextOf(control))
            if (c != '&') plain += c;
        if (plain == text) return control;
    }
    return nullptr;
}

bool IsChecked(HWND button)
{
    return Ask(button, BM_GETCHECK) == BST_CHECKED;
}

bool SetChecked(HWND button, bool checked)
{
    if (!button) return Missed("no such button");
    if (IsChecked(button) != checked) Click(button);
    return WaitUntil([&] { return IsChecked(button) == checked; }, kShortWait) ||
           Missed("\"" + TextOf(button) + "\" did not change");
}

bool SetNumberRightOf(HWND control, const std::string& number)
{
    HWND edit = control ? ControlRightOf(control) : nullptr;
    if (!edit) return Missed("no edit beside the control");
    if (!WaitUntil([&] { return IsWindowEnabled(edit) != FALSE; }, kShortWait))
        return Missed("the edit stays disabled");
    return ReplaceText(edit, number);
}

std::string ChoosePreset(HWND settings, int presetClass, int row, const std::string& screenshot)
{
    // The summary the settings window shows of the preset in force, or
    // nothing when the choice did not go as a user sees it go.
    auto missed = [](const std::string& why) {
        Missed(why);
        return std::string();
    };
    HWND button = FindOf(settings, "TButton", "6");
    if (!button) return missed("no drop-down button of the presets");
    Click(button);
    HWND drop = nullptr;
    if (!WaitUntil([&] { return (drop = ShownWindowOfClass("TkvnExDropWindow")) != nullptr; }, kShortWait))
        return missed("the presets did not drop down");
    const std::vector<HWND> trees = ControlsOfClass(drop, "TGtTree");
    if (trees.size() != 2) return missed(std::to_string(trees.size()) + " trees in the presets' drop-down");
    // One-column lists of 48 and 32 pixel rows: a class under the pointer
    // fills the contents beside it, a row at a time with the window
    // answering between rows. An empty row is all one colour. A drop-down
    // still coming up may paint its empty contents after the pointer came,
    // which is no sign that the class heard of the pointer: the pointer is
    // stirred until the row itself shows.
    HWND classes = trees[0], contents = trees[1];
    const POINT rowCorner = ScreenPoint(contents, 0, row * 32);
    const RECT rowOnScreen{rowCorner.x, rowCorner.y, rowCorner.x + 200, rowCorner.y + 32};
    auto rowShown = [&] { return DistinctColours(Grab(rowOnScreen)) > 1; };
    const POINT classPlace = ScreenPoint(classes, 100, presetClass * 48 + 24);
    const POINT content = ScreenPoint(contents, 150, row * 32 + 16);
    // The row lights up under the pointer. The contents are filled again as
    // the pointer leaves the class, and a loaded machine shows them empty
    // for a while: then the pointer goes back to the class, as a user's
    // would.
    bool lit = false;
    for (const DWORD start = GetTickCount(); !lit && GetTickCount() - start < kShortWait;) {
        if (!HoverUntil(classPlace, rowShown, kShortWait))
            return missed("no presets beside the class under the pointer");
        const Picture untracked = SettledGrab(rowOnScreen);
        if (!HoverUntil(content, [&] { return !(Grab(rowOnScreen) == untracked); }, kShortWait))
            return missed("the preset under the pointer did not light up");
        lit = rowShown();
    }
    if (!lit) return missed("the preset under the pointer did not light up");
    if (!screenshot.empty()) Screenshot(drop, screenshot);
    // The row under the pointer is chosen once the lists have followed the
    // pointer, which a loaded machine may not have done by the first click:
    // a click that chose nothing leaves the drop-down open for another.
    const bool chosen = WaitUntil(
        [&] {
            Click(content);
            return WaitUntilGone(drop, 2000);
        },
        kShortWait);
    if (!chosen) return missed("the drop-down stayed after a choice");
    for (HWND control : ShownControls(settings)) {
        const std::string text = TextOf(control);
        if (text.find("[FileFormat:") != std::string::npos) return text;
    }
    return missed("no summary of the preset");
}

bool ChooseListItem(HWND list, const std::string& item)
{
    const std::wstring wide(item.begin(), item.end());
    DWORD_PTR index = 0;
    if (!SendMessageTimeoutW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(wide.c_str()), SMTO_ABORTIFHUNG, 5000, &index) ||
        static_cast<LRESULT>(index) < 0)
        return Missed("the list has no item \"" + item + "\"");
    Click(list);
    HWND dropped = nullptr;
    if (!WaitUntil([&] { return (dropped = ShownWindowOfClass("ComboLBox")) != nullptr; }, kShortWait))
        return Missed("the list did not drop down");
    const auto row = static_cast<int>(static_cast<LRESULT>(index) - Ask(dropped, LB_GETTOPINDEX));
    const auto height = static_cast<int>(Ask(dropped, LB_GETITEMHEIGHT));
    RECT client{};
    GetClientRect(dropped, &client);
    if (row < 0 || (row + 1) * height > client.bottom) return Missed("\"" + item + "\" is not in sight in the list");
    Click(ScreenPoint(dropped, 10, row * height + height / 2));
    return WaitUntil([&] { return TextOf(list) == item; }, kShortWait) ||
           Missed("the list shows \"" + TextOf(list) + "\", not \"" + item + "\"");
}

int CountLines(const std::string& log, const std::string& text)
{
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

}
