/*
 * Runs a batch of conversion tasks inside one window. Start records every input file of the batch
 * as kept and turns on tmrExecute. Each tick turns the timer off, converts the task at
 * FCurrentTask through RunStep, moves the index and the total bar on, and turns the timer back on.
 * When the last task is done, or Stop sets the timer's Tag to 1, the next tick puts the window
 * back to idle. The converter's begin, progress and end events drive the current-task bar, and
 * each menu command enables only the commands that can follow it.
 */
#include "sconvert.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "FlagScope.h"
#include "FormBuilder.h"
#include "ShortCuts.h"
#include "SysUtils.h"
#include "smain.h"

TfrmConvert* frmConvert = nullptr;

TfrmConvert::TfrmConvert(TComponent* owner) : TForm(owner)
{
    BeginLoading();
    BuildComponents();
    EndLoading();
    // FormCreate is called directly here, after the components exist, because it parents the
    // converter to panConverter.
    FormCreate(this);
}

int TfrmConvert::TaskPercent(double secondsSaved, double secondsToConvert)
{
    // `!(x > 0)` also rejects NaN and negative lengths. Examples: 30 of 120 seconds gives 25; 130
    // of 120 rounds to 108 and is clamped to 100; a negative saved time is clamped to 0.
    if (!(secondsToConvert > 0) || !std::isfinite(secondsSaved)) return 0;
    const double percent = std::round(secondsSaved * 100 / secondsToConvert);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

// ---- Building ----

void TfrmConvert::BuildComponents()
{
    SetCaption("Convert... | Tavelomatic Converter");
    SetBorderStyle(bsDialog);
    Font()->SetName("Arial");
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };

    ScrollBox = Place<TScrollBox>(this, this, "ScrollBox", Bounds(0, 0, 650, 239));
    ScrollBox->SetAlign(alClient);
    ScrollBox->SetColor(clWhite);
    // Starts at 320x240; ConvertTask resizes it to each task's stage size inside the scroll box.
    panConverter = Place<TPanel>(this, ScrollBox, "panConverter", Bounds(0, 0, 320, 240));
    panConverter->SetColor(clWhite);
    panConverter->SetBevelOuter(bvNone);

    meoStatus = Place<TMemo>(this, this, "meoStatus", Bounds(0, 239, 650, 120));
    meoStatus->SetAlign(alBottom);
    meoStatus->SetReadOnly(true);

    BuildProgress();

    // The timer stays off until Start. The 500 ms interval is the gap between one task's step and
    // the next.
    tmrExecute = NewComponent<TTimer>(this, "tmrExecute");
    tmrExecute->SetInterval(500);
    tmrExecute->SetEnabled(false);
    tmrExecute->SetOnTimer([this](TObject* s) { tmrExecuteTimer(s); });

    BuildMenu();
}

TSmoothLabel* TfrmConvert::PlaceCaption(const char* name, const char* caption, RECT bounds)
{
    auto* label = Place<TSmoothLabel>(this, ToolBar, name, bounds);
    label->SetCaption(caption);
    label->Font()->SetName("Arial");
    label->Effect()->SetTransparent(true);
    return label;
}

void TfrmConvert::BuildProgress()
{
    ToolBar = Place<TPanel>(this, this, "ToolBar", Bounds(0, 359, 650, 76));
    ToolBar->SetAlign(alBottom);
    ToolBar->SetBevelOuter(bvNone);
    labConvertingProgress = PlaceCaption("labConvertingProgress", "Converting Progress...", Bounds(8, 4, 200, 18));
    labConvertingProgress->Font()->SetStyle(fsBold);
    labCurrentCaption = PlaceCaption("labCurrentCaption", "Current:", Bounds(8, 28, 60, 18));
    labTotalCaption = PlaceCaption("labTotalCaption", "Total:", Bounds(8, 52, 60, 18));

    prbCurrent = Place<TProgressBar>(this, ToolBar, "prbCurrent", Bounds(70, 28, 400, 16));
    prbCurrent->SetRange(0, 100);
    prbCurrent->SetSmooth(true);
    labCurrent = PlaceCaption("labCurrent", "0% Done", Bounds(480, 28, 160, 18));
    prbTotal = Place<TProgressBar>(this, ToolBar, "prbTotal", Bounds(70, 52, 400, 16));
    prbTotal->SetSmooth(true);
    labTotal = PlaceCaption("labTotal", "0 of 0 Tasks Done", Bounds(480, 52, 160, 18));

    panCurrent = Place<TPanel>(this, ToolBar, "panCurrent", Bounds(220, 2, 300, 22));
    panCurrent->SetVisible(false);
    // Starts at 999999. UpdateTaskProgress only ever lowers it, to the smallest positive
    // LastPCMSize reported.
    edtbytes = Place<TSpinEdit>(this, panCurrent, "edtbytes", Bounds(0, 0, 80, 22));
    edtbytes->SetValue(999999);
}

TMenuItem* TfrmConvert::AddMenuItem(const char* name, const char* caption, const char* shortCut,
                                    const TNotifyEvent& click)
{
    auto* item = NewComponent<TMenuItem>(this, name);
    item->SetCaption(caption);
    // Passing nullptr leaves the item without a shortcut, as for Resume Saving and Exit.
    if (shortCut) item->SetShortCut(TextToShortCut(shortCut));
    item->OnClick = click;
    MainMenu->Items()->Add(item);
    return item;
}

// A disabled "|" between groups of commands.
void TfrmConvert::AddMenuBar()
{
    auto* bar = new TMenuItem(this);
    bar->SetCaption("|");
    bar->SetEnabled(false);
    MainMenu->Items()->Add(bar);
}

void TfrmConvert::BuildMenu()
{
    MainMenu = NewComponent<TMainMenu>(this, "MainMenu");
    menStart = AddMenuItem("menStart", "&Start!", "Ctrl+S", [this](TObject* s) { menStartClick(s); });
    menStop = AddMenuItem("menStop", "S&top", "Ctrl+T", [this](TObject* s) { menStopClick(s); });
    AddMenuBar();
    menPause = AddMenuItem("menPause", "P&ause", "Ctrl+P", [this](TObject* s) { menPauseClick(s); });
    menResume = AddMenuItem("menResume", "&Resume", "Ctrl+R", [this](TObject* s) { menResumeClick(s); });
    AddMenuBar();
    menPauseSaving =
        AddMenuItem("menPauseSaving", "Pa&useSaving", "Ctrl+W", [this](TObject* s) { menPauseSavingClick(s); });
    menResumeSaving =
        AddMenuItem("menResumeSaving", "R&esumeSaving", nullptr, [this](TObject* s) { menResumeSavingClick(s); });
    AddMenuBar();
    menSkipTask = AddMenuItem("menSkipTask", "S&kipTask", "Ctrl+K", [this](TObject* s) { menSkipTaskClick(s); });
    AddMenuBar();
    menExit = AddMenuItem("menExit", "&Exit", nullptr, [this](TObject* s) { menExitClick(s); });
    // Only Start and Exit are usable before a batch begins.
    SetEnabledItems({menStop, menPause, menResume, menPauseSaving, menResumeSaving, menSkipTask}, false);
    SetMenu(MainMenu);
}

// ---- Life ----

void TfrmConvert::FormCreate(TObject*)
{
    // Height minus ClientHeight is the frame and menu thickness, so this client size makes the
    // outer height 455. SetBounds then fixes the outer width at 650.
    SetClientSize(650, 455 - (Height() - ClientHeight()));
    SetBounds(Left(), Top(), 650, 455);
    FConverter = new TkvnTavelomatic(this);
    FConverter->SetParent(panConverter);
    FConverter->SetAlign(alClient);
    FConverter->OnConvertingBegin = [this](TObject* s, TkvnTavelomaticTaskItem* t, PMclUserData c, int state) {
        StartTaskProgress(s, t, c, state);
    };
    FConverter->OnConvertingEnd = [this](TObject* s, TkvnTavelomaticTaskItem* t, PMclUserData c, int state) {
        FinishTaskProgress(s, t, c, state);
    };
    FConverter->OnConvertingProgress = [this](TObject* s, TkvnTavelomaticTaskItem* t, PMclUserData c, int state) {
        UpdateTaskProgress(s, t, c, state);
    };
    panConverter->SetBounds(0, 0, 320, 240);
    // FormShow and the timer read this list. FormDestroy deletes it.
    FTaskList = new TkvnTavelomaticTaskList(this);
}

void TfrmConvert::FormShow(TObject*)
{
    // Centres horizontally over the main window, 28 pixels below its top.
    if (frmMain) SetBounds(frmMain->Left() + (frmMain->Width() - Width()) / 2, frmMain->Top() + 28, Width(), Height());
    FCurrentTask = 0;
    prbCurrent->SetPosition(0);
    prbTotal->SetPosition(0);
    // The total bar counts finished tasks, from 0 up to the number in the list.
    prbTotal->SetRange(0, FTaskList->GetCount());
    ShowTotal(0);
    ShowCurrent(0);
    meoStatus->Lines()->Clear();
    AddStatus("Status:> Ready... Click \"Start!\" menu to begin converting.");
    // The lone "\r" is a blank separating line; RunStep adds one after each task too.
    AddStatus("\r");
}

void TfrmConvert::WndProc(TMessage& message)
{
    // A tick turns the timer off while its step runs, so converting_ is what shows that case. Stop
    // sets Tag to 1 before the default close runs.
    if (message.Msg == WM_CLOSE && (converting_ || tmrExecute->Enabled())) menStopClick(this);
    TForm::WndProc(message);
}

void TfrmConvert::FormDestroy(TObject*)
{
    delete FTaskList;
    FTaskList = nullptr;
    // Anything the converter's destructor raises is swallowed, so the form's teardown still
    // completes.
    try {
        delete FConverter;
    } catch (...) {
    }
    FConverter = nullptr;
}

// ---- The batch ----

void TfrmConvert::AddStatus(const std::string& line)
{
    meoStatus->AppendLine(line);
}

void TfrmConvert::ShowCurrent(int percent)
{
    prbCurrent->SetPosition(percent);
    labCurrent->SetCaption(IntToStr(prbCurrent->Position()) + "% Done");
}

void TfrmConvert::ShowTotal(int done)
{
    prbTotal->SetPosition(done);
    labTotal->SetCaption(IntToStr(done) + " of " + IntToStr(FTaskList->GetCount()) + " Tasks Done");
}

void TfrmConvert::SetEnabledItems(std::initializer_list<TMenuItem*> items, bool enabled)
{
    for (TMenuItem* item : items) item->SetEnabled(enabled);
}

void TfrmConvert::KeepBatchInputs()
{
    TkvnKeptFiles& kept = FConverter->KeptFiles;
    // The list is rebuilt on every Start, so files kept for an earlier batch are dropped.
    kept.Clear();
    // A movie that many tasks convert is listed once.
    std::unordered_set<std::string> named;
    // Example: two tasks that both read a.swf add one entry; the first task's entry is the one
    // kept.
    for (int i = 0; i < FTaskList->GetCount(); ++i)
        for (const TkvnTaskFile& input : TaskInputFiles(FTaskList->GetItem(i)->Settings))
            if (named.insert(input.FileName).second) kept.Add(input);
}

void TfrmConvert::KeepOutputsOf(const TkvnTavelomaticSettings& converted)
{
    for (TkvnTaskFile file : TaskOutputFiles(converted)) {
        // Each output is added as a copy, relabelled so it is told apart from the batch's inputs.
        file.What = "an earlier task's output";
        FConverter->KeptFiles.Add(file);
    }
}

void TfrmConvert::menStartClick(TObject*)
{
    KeepBatchInputs();
    // Tag 0 lets the ticks go on; Tag 1 makes the next tick end the batch.
    tmrExecute->Tag = 0;
    tmrExecute->SetEnabled(true);
    menStart->SetEnabled(false);
    SetEnabledItems({menStop, menPause, menPauseSaving, menSkipTask}, true);
    SetEnabledItems({menResume, menResumeSaving}, false);
}

void TfrmConvert::ShowBatchIdle()
{
    // The index goes back to 0, so the next Start begins with the first task.
    FCurrentTask = 0;
    ShowCurrent(0);
    ShowTotal(0);
    menStart->SetEnabled(true);
    SetEnabledItems({menStop, menPause, menResume, menPauseSaving, menResumeSaving, menSkipTask}, false);
}

int TfrmConvert::ConvertTask(const TkvnTavelomaticTaskItem& task, const std::string& quoted)
{
    // The task is copied into the converter's own item, so the list's item is left unchanged;
    // KeepOutputsOf later reads this copy's settings.
    TkvnTavelomaticTaskItem& working = FConverter->TaskItem();
    working.CopyFrom(task);
    const TkvnVideoSettings& video = working.Settings.VideoSettings;
    panConverter->SetBounds(0, 0, video.StageWidth, video.StageHeight);
    AddStatus("Status:> Converting the task for " + quoted);
    // converting_ is tied to this scope, so WndProc sees the step as running for the length of
    // Convert.
    TFlagScope converting(converting_);
    return FConverter->Convert(working.Settings);
}

void TfrmConvert::RunStep()
{
    // A list emptied behind the window's back holds nothing to convert.
    const TkvnTavelomaticTaskItem* task = FTaskList->GetItem(FCurrentTask);
    if (!task) return;
    const std::string quoted = "\"" + task->SourceFileName + "\"";
    // The value stays 0 when ConvertTask raises, so an exception is logged as a failed task.
    int result = 0;
    try {
        result = ConvertTask(*task, quoted);
    } catch (...) {
        // Whatever was raised, the task is not converted: it is told so, and
        // the batch goes on with the next.
    }
    // What a task wrote stays for the rest of the batch.
    if (result == 1) KeepOutputsOf(FConverter->TaskItem().Settings);
    // 1 means success and 0 failure; any other code is logged as unknown.
    if (result == 0) AddStatus("Status:> Fail to finish the task for " + quoted);
    else if (result == 1) AddStatus("Status:> Successfully finish the task for " + quoted);
    else AddStatus("Status:> Unknown result code \"" + IntToStr(result) + "\"");
    AddStatus("\r");
    // Clears any pause and resets the menu after each task. A pause chosen after this, before the
    // next tick, is applied again by StartTaskProgress.
    menResumeClick(this);
    // The log keeps its three forms: a movie left changed is said apart.
    if (!FConverter->VersionPutBackError.empty())
        Application->MessageBox("The movie " + quoted +
                                    " was left changed: its own version could not be written back after the "
                                    "conversion.\r" +
                                    FConverter->VersionPutBackError +
                                    "\rThe program puts it back at its next start.",
                                Application->Title(), MB_OK | MB_ICONWARNING);
}

void TfrmConvert::tmrExecuteTimer(TObject*)
{
    // Off for the length of the step, so no second tick starts while this one converts.
    tmrExecute->SetEnabled(false);
    if (tmrExecute->Tag != 0) {
        ShowBatchIdle();
        return;
    }
    RunStep();
    const int n = FTaskList->GetCount();
    // With 3 tasks, the ticks convert indexes 0, 1 and 2. After index 2 the index stays at 2 and
    // Tag becomes 1. An empty list fails the test at once: 0 < -1 is false.
    if (FCurrentTask < n - 1) {
        ++FCurrentTask;
        ShowTotal(FCurrentTask);
    } else {
        tmrExecute->Tag = 1;
    }
    // The timer comes back on even after Tag is set, so the next tick runs ShowBatchIdle.
    tmrExecute->SetEnabled(true);
}

void TfrmConvert::menStopClick(TObject*)
{
    tmrExecute->Tag = 1;
    // Ends the running conversion; the Tag keeps the batch from going on.
    TkvnTavelomatic::Stop();
}

void TfrmConvert::menExitClick(TObject* sender)
{
    menStopClick(sender);
    Close();
}

void TfrmConvert::menSkipTaskClick(TObject*)
{
    // Stops only the current task. Tag is left as it is, so the next tick goes on with the
    // following task.
    TkvnTavelomatic::Stop();
    SetEnabledItems({menPause, menPauseSaving}, true);
    SetEnabledItems({menResume, menResumeSaving}, false);
}

void TfrmConvert::menPauseClick(TObject*)
{
    // Pausing stops both converting and saving, so only Resume is left enabled.
    TkvnTavelomatic::Pause();
    TkvnTavelomatic::PauseSaving();
    menResume->SetEnabled(true);
    SetEnabledItems({menPause, menPauseSaving, menResumeSaving}, false);
}

void TfrmConvert::menResumeClick(TObject*)
{
    TkvnTavelomatic::Resume();
    TkvnTavelomatic::ResumeSaving();
    SetEnabledItems({menPause, menPauseSaving}, true);
    SetEnabledItems({menResume, menResumeSaving}, false);
}

void TfrmConvert::menPauseSavingClick(TObject*)
{
    // Pauses saving alone; conversion goes on.
    TkvnTavelomatic::PauseSaving();
    menResumeSaving->SetEnabled(true);
    menPauseSaving->SetEnabled(false);
}

void TfrmConvert::menResumeSavingClick(TObject*)
{
    TkvnTavelomatic::ResumeSaving();
    menPauseSaving->SetEnabled(true);
    menResumeSaving->SetEnabled(false);
}

// ---- The converter's events ----

void TfrmConvert::StartTaskProgress(TObject*, TkvnTavelomaticTaskItem*, PMclUserData, int)
{
    ShowCurrent(0);
    // Convert clears both pauses as it starts: a pause chosen while the task
    // waited for its tick, which the menu shows, is given again now it runs.
    if (menResume->Enabled()) TkvnTavelomatic::Pause();
    if (menResume->Enabled() || menResumeSaving->Enabled()) TkvnTavelomatic::PauseSaving();
}

void TfrmConvert::FinishTaskProgress(TObject*, TkvnTavelomaticTaskItem*, PMclUserData, int)
{
    ShowCurrent(100);
}

void TfrmConvert::UpdateTaskProgress(TObject*, TkvnTavelomaticTaskItem*, PMclUserData context, int)
{
    // With no context or settings, the display is left as it was.
    if (!context || !context->Settings) return;
    ShowCurrent(TaskPercent(context->SecondsSaved, context->Settings->DurationOfConverting));
    // Example: reports of 4096 and then 8192 leave the value at 4096. A report of 0 is skipped.
    if (context->LastPCMSize > 0 && context->LastPCMSize <= edtbytes->Value())
        edtbytes->SetValue(static_cast<int>(context->LastPCMSize));
    // The hidden panel's caption reads: smallest PCM size, frames saved, seconds saved.
    panCurrent->SetCaption(IntToStr(edtbytes->Value()) + "; " + IntToStr(static_cast<int64_t>(context->FramesSaved)) +
                           "; " + FloatToStr(context->SecondsSaved));
}
