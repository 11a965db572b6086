#pragma once
// The conversion progress window: runs a batch of tasks one per timer tick
// through the converter it owns, logs one status line per task and shows
// the current task's and the batch's progress.
#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "ScrollBox.h"
#include "SmoothCtrls.h"
#include "Spin.h"
#include "StdCtrls.h"
#include "Timers.h"
#include "kvnTavelomatic.h"

class TfrmConvert : public TForm {
public:
    explicit TfrmConvert(TComponent* owner);
    std::string ClassName() const override { return "TfrmConvert"; }

    TScrollBox* ScrollBox = nullptr;
    TPanel* panConverter = nullptr;
    TMemo* meoStatus = nullptr;
    TPanel* ToolBar = nullptr;
    TSmoothLabel* labConvertingProgress = nullptr;
    TSmoothLabel* labCurrentCaption = nullptr;
    TSmoothLabel* labTotalCaption = nullptr;
    TProgressBar* prbCurrent = nullptr;
    TSmoothLabel* labCurrent = nullptr;
    TProgressBar* prbTotal = nullptr;
    TSmoothLabel* labTotal = nullptr;
    TPanel* panCurrent = nullptr;
    TSpinEdit* edtbytes = nullptr;
    TTimer* tmrExecute = nullptr;
    TMainMenu* MainMenu = nullptr;
    TMenuItem* menStart = nullptr;
    TMenuItem* menStop = nullptr;
    TMenuItem* menPause = nullptr;
    TMenuItem* menResume = nullptr;
    TMenuItem* menPauseSaving = nullptr;
    TMenuItem* menResumeSaving = nullptr;
    TMenuItem* menSkipTask = nullptr;
    TMenuItem* menExit = nullptr;

    TkvnTavelomatic* FConverter = nullptr;
    TkvnTavelomaticTaskList* FTaskList = nullptr;
    // The task the next tick converts.
    int FCurrentTask = 0;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormDestroy(TObject* sender);
    void tmrExecuteTimer(TObject* sender);
    void menStartClick(TObject* sender);
    void menStopClick(TObject* sender);
    void menExitClick(TObject* sender);
    void menPauseClick(TObject* sender);
    void menResumeClick(TObject* sender);
    void menPauseSavingClick(TObject* sender);
    void menResumeSavingClick(TObject* sender);
    void menSkipTaskClick(TObject* sender);
    void StartTaskProgress(TObject* sender, TkvnTavelomaticTaskItem* task, PMclUserData context, int state);
    void FinishTaskProgress(TObject* sender, TkvnTavelomaticTaskItem* task, PMclUserData context, int state);
    void UpdateTaskProgress(TObject* sender, TkvnTavelomaticTaskItem* task, PMclUserData context, int state);

    // The share of a task done, in whole percent from 0 to 100; 0 for a
    // task of no length.
    static int TaskPercent(double secondsSaved, double secondsToConvert);

protected:
    // Closing the window during a batch stops the batch first, the running
    // conversion included.
    void WndProc(TMessage& message) override;

private:
    void BuildComponents();
    void BuildProgress();
    void BuildMenu();
    TMenuItem* AddMenuItem(const char* name, const char* caption, const char* shortCut, const TNotifyEvent& click);
    void AddMenuBar();
    TSmoothLabel* PlaceCaption(const char* name, const char* caption, RECT bounds);
    // The current task converted and its result logged, whatever the
    // conversion raises.
    void RunStep();
    // The task copied into the converter and converted: Convert's answer.
    int ConvertTask(const TkvnTavelomaticTaskItem& task, const std::string& quoted);
    // No task of the batch may delete or write a file one of its tasks
    // reads, nor one an earlier task wrote: the converter is told of them.
    void KeepBatchInputs();
    void KeepOutputsOf(const TkvnTavelomaticSettings& converted);
    void ShowBatchIdle();
    void ShowCurrent(int percent);
    void ShowTotal(int done);
    void AddStatus(const std::string& line);
    void SetEnabledItems(std::initializer_list<TMenuItem*> items, bool enabled);
    // A conversion is running inside the timer's step.
    bool converting_ = false;
};

extern TfrmConvert* frmConvert;
