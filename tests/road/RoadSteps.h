#pragma once
// What a user does in the program's windows, one step each: every step
// waits for what the windows show before and after it and answers whether
// the windows showed what the step needed.
#include <windows.h>

#include <string>
#include <vector>

#include "RoadProgram.h"

namespace road {

inline constexpr const char* kSelectCaption = "Select Files... | Tavelomatic Converter";
inline constexpr const char* kAddCaption = "Adding Files... | Tavelomatic Converter";
inline constexpr const char* kSettingsCaption = "Settings... | Tavelomatic Converter";
inline constexpr const char* kCropCaption = "Crop... | Tavelomatic Converter";
inline constexpr const char* kConvertCaption = "Convert... | Tavelomatic Converter";

// Bounds of the waits: a window or a text that comes at once, and a
// program start (a first start in a fresh Wine prefix runs its set-up).
inline constexpr DWORD kShortWait = 30000;
inline constexpr DWORD kStartWait = 120000;
// The batches convert a few seconds of movie each.
inline constexpr DWORD kBatchWait = 180000;

// ---- The main window ----

// The main window's commands that have no window of their own, where its
// skin shows them (client coordinates).
inline constexpr RECT kAddButton{20, 80, 72, 100};
inline constexpr RECT kSettingsButton{206, 80, 282, 100};
inline constexpr RECT kHelpButton{282, 80, 334, 100};
inline constexpr RECT kConvertButton{640, 4, 714, 65};
inline constexpr RECT kCloseButton{761, 8, 788, 35};

HWND TaskList(HWND main);
int RowCount(HWND list);
// A row's caption: its first line as it was added.
std::string RowText(HWND list, int row);
// The row's thumbnail (all but its edge) and its check picture, as the
// list shows them.
RECT ThumbnailBox(HWND list, int row);
RECT CheckBox(HWND list, int row);
bool SelectRow(HWND list, int row);
// Clicks a row's check picture, and waits until it shows the other state.
bool ToggleRowCheck(HWND list, int row);

// Add, the select window brought to Folder, the first Count of its Listed
// movies selected, OK; waits until the add window has added them. With
// Screenshots, pictures of the select and add windows.
bool AddMovies(HWND main, const std::string& folder, int listed, int count, bool screenshots = false);
// The settings window of a row, shown.
HWND OpenSettings(HWND main, int row);
// Convert, and Start in the conversion window; answers the conversion
// window once its first task runs. With Screenshots, pictures of the window
// ready and at work.
HWND StartBatch(HWND main, bool screenshots = false);
// What the conversion window's log shows.
std::string ConversionLog(HWND convert);
// How many tasks the log tells the end of, converted or not.
int ResultLines(const std::string& log);
// The conversion log once Tasks result lines are in it (or as it stands
// when they are not in time).
std::string WaitForBatchEnd(HWND convert, int tasks);
// The close button; answers the program's exit code.
DWORD CloseProgram(HWND main, ProgramRun& program);

// A page of a window's page control by index, through its tabs and the
// arrow keys: the main window's tasks and preview, the settings window's
// input, output and advanced settings.
bool ShowPage(HWND window, int page);

// ---- The settings window ----

// A control of Window with this text, limited to one window class.
HWND FindOf(HWND window, const std::string& className, const std::string& text);
bool SetChecked(HWND button, bool checked);
bool IsChecked(HWND button);
// The edit standing to the right of a check box or a radio button.
bool SetNumberRightOf(HWND control, const std::string& number);
// Picks Row of Class in the output-format drop-down; the summary after.
std::string ChoosePreset(HWND settings, int presetClass, int row, const std::string& screenshot = "");
// Picks Item of a drop-down list by its first letters.
bool ChooseListItem(HWND list, const std::string& item);

// Lines of a log holding Text.
int CountLines(const std::string& log, const std::string& text);

}
