/*
 * Runs the modal dialog that adds source files to a task list. FSourceFiles and FTargetListBox
 * must be set before it is shown. FormShow resets the dialog and starts a 500 ms timer. TimerTimer
 * then runs the whole add in one pass, pumping messages so the button and the close box still
 * work. Each file goes through AddFile into FTargetListBox. FinishAdding then closes the dialog or
 * leaves it open showing OK. FCancelled and adding_ link the loop to the button and close
 * handlers. During the run, the preview is shared with frmMain through FTaskPreview.
 */
#include "sadd.h"

#include "FormBuilder.h"
#include "SysUtils.h"
#include "smain.h"

TfrmAdd* frmAdd = nullptr;

namespace {

constexpr const char* kNewTaskPreset = "0,4C3FD1E4-3D27-48C8-80F5-72B2D5DAF499";
// Shown only once the user switches the text watermark on.
constexpr const char* kNewTaskWatermark = "Created by Tavelomatic Studio";
// This caption also marks the state: btnActionClick compares btnAction's caption with it.
constexpr const char* kOK = "&OK";

}

TfrmAdd::TfrmAdd(TComponent* owner) : TForm(owner)
{
    BeginLoading();
    BuildComponents();
    EndLoading();
}

// ---- Building ----

TBitBtn* TfrmAdd::PlaceButton(const char* name, const char* caption, const char* glyph)
{
    // All buttons share one position. Those given a glyph are hidden and only serve as looks that
    // SetAction copies onto the visible btnAction.
    auto* button = Place<TBitBtn>(this, this, name, Bounds(264, 232, 100, 27));
    button->SetCaption(caption);
    if (glyph) {
        TBitmap picture;
        picture.LoadFromResourceName(GetModuleHandleA(nullptr), glyph);
        button->SetGlyph(&picture);
        button->SetVisible(false);
    }
    return button;
}

void TfrmAdd::BuildComponents()
{
    SetCaption("Adding Files... | Tavelomatic Converter");
    SetBorderStyle(bsDialog);
    SetClientSize(372, 268);
    OnShow = [this](TObject* s) { FormShow(s); };
    // While files are added a close is taken as Cancel (see CancelAsked);
    // closed before the first tick, the window must not start adding later.
    OnCloseQuery = [this](TObject*, bool& canClose) {
        canClose = !adding_;
        // Stops the pending tick, so a dialog closed before the add begins never starts adding
        // after it is gone.
        if (canClose) Timer->SetEnabled(false);
    };

    labProgress = Place<TLabel>(this, this, "labProgress", Bounds(8, 8, 356, 16));
    labProgress->SetCaption("Progress");
    prgAdd = Place<TProgressBar>(this, this, "prgAdd", Bounds(8, 28, 356, 18));
    prgAdd->SetSmooth(true);
    labMsg = Place<TLabel>(this, this, "labMsg", Bounds(8, 54, 356, 16));
    labMsg->SetCaption("Message:");
    meoMsg = Place<TMemo>(this, this, "meoMsg", Bounds(8, 72, 356, 152));
    meoMsg->SetReadOnly(true);
    btnAction = PlaceButton("btnAction", "&Cancel", nullptr);
    btnAction->OnClick = [this](TObject* s) { btnActionClick(s); };
    btnCancel = PlaceButton("btnCancel", "&Cancel", "ADD_CANCEL");
    btnOK = PlaceButton("btnOK", kOK, "ADD_OK");

    Timer = NewComponent<TTimer>(this, "Timer");
    Timer->SetEnabled(false);
    // The delay lets the dialog paint before the blocking loop starts.
    Timer->SetInterval(500);
    Timer->SetOnTimer([this](TObject* s) { TimerTimer(s); });
}

// ---- Adding ----

void TfrmAdd::SetAction(TBitBtn* look)
{
    btnAction->SetGlyph(&look->Glyph());
    btnAction->SetCaption(look->Caption());
}

void TfrmAdd::Log(const std::string& line)
{
    meoMsg->AppendLine(line);
}

void TfrmAdd::FormShow(TObject*)
{
    // Centres the dialog over the main window: with the main window 800 wide and this one 380, the
    // left edge is 210 pixels in.
    if (frmMain)
        SetBounds(frmMain->Left() + (frmMain->Width() - Width()) / 2,
                  frmMain->Top() + (frmMain->Height() - Height()) / 2, Width(), Height());
    // Resets the dialog so each showing starts with no cancel, an empty log and a zeroed bar.
    FCancelled = false;
    meoMsg->Lines()->Clear();
    // A null list counts as zero files.
    const int files = FSourceFiles ? FSourceFiles->GetCount() : 0;
    labProgress->SetCaption("Adding: Current 0 --- Total " + IntToStr(files));
    prgAdd->SetPosition(0);
    SetAction(btnCancel);
    Timer->SetEnabled(true);
}

bool TfrmAdd::AddFile(const std::string& file)
{
    TkvnTavelomaticTaskItem task;
    // A source that fails to load counts as a failed file.
    if (!task.LoadSource(file, "", TkvnTargetFileFormat(0), 2, 0, 0)) return false;
    task.Settings.TargetFileFormatPreset = kNewTaskPreset;
    task.Settings.VideoSettings.WaterMarkText = kNewTaskWatermark;
    TStringList lines;
    TfrmMain::BuildTaskLines(task, lines);
    const TkvnFlashFileInfo& info = task.Settings.FileInfo;
    // The preview is sized to the source's width and height before the thumbnail is rendered from
    // it.
    frmMain->SetPreviewSize(FThumbnailPreview, info.Width, info.Height, -1);
    std::unique_ptr<TBitmap> thumbnail =
        frmMain->RenderTaskThumbnail(FThumbnailPreview, task.SourceFileName, task.SourceFileVars, task.Settings.WMode);
    const int row = FTargetListBox->AddTaskRow(lines, thumbnail.get(), task);
    // AddTaskRow returns -1 only when the lines are empty.
    if (row < 0) return false;
    FTargetListBox->SetChecked(row, true);
    frmMain->FProjectModified = true;
    return true;
}

void TfrmAdd::TimerTimer(TObject*)
{
    // The timer fires once: it is disabled first so a tick can't re-enter the loop while messages
    // are pumped.
    Timer->SetEnabled(false);
    const int files = FSourceFiles ? FSourceFiles->GetCount() : 0;
    prgAdd->SetRange(0, files);
    // One preview serves the whole run. It is also published as frmMain's FTaskPreview, and both
    // pointers are cleared after it is deleted.
    FThumbnailPreview = frmMain->CreateTaskPreview(frmMain->panPreview);
    frmMain->FTaskPreview = FThumbnailPreview;
    int errors = 0;
    // While this is set, OnCloseQuery refuses to close the dialog.
    adding_ = true;
    for (int i = 0; i < files && !CancelAsked(); ++i) {
        Application->ProcessMessages();
        // A Cancel met just now stops before this file, not after it.
        if (CancelAsked()) break;
        const std::string file = FSourceFiles->Get(i);
        labProgress->SetCaption("Adding: Current: " + IntToStr(i + 1) + " --- Total: " + IntToStr(files));
        Log(">Adding source file...");
        Log(">>" + file);
        bool added = false;
        try {
            added = AddFile(file);
        } catch (...) {
            // Whatever was raised, the file is not added: logged as failed,
            // and the next is added.
        }
        if (added) {
            Log(">>>Successful!");
        } else {
            Log(">>>Failed!");
            ++errors;
        }
        // A blank line between file entries in the log.
        Log("\r");
        prgAdd->SetPosition(i + 1);
        Application->ProcessMessages();
    }
    adding_ = false;
    // The last row is selected and shown whenever the list has any rows, even if none were added
    // in this run.
    if (const int rows = FTargetListBox->Items()->GetCount(); rows > 0) {
        FTargetListBox->SetItemIndex(rows - 1);
        if (FThumbnailPreview) {
            FThumbnailPreview->Stop();
            FThumbnailPreview->SetMute(false);
        }
        frmMain->ShowTaskInfo(FTargetListBox->GetTaskItem(rows - 1));
    }
    delete FThumbnailPreview;
    FThumbnailPreview = nullptr;
    frmMain->FTaskPreview = nullptr;
    FinishAdding(errors);
}

void TfrmAdd::FinishAdding(int errors)
{
    // A cancel closes the dialog with mrCancel, whatever errors came before.
    if (FCancelled) {
        Log(">Cancel adding source files!");
        SetModalResult(mrCancel);
        return;
    }
    prgAdd->SetPosition(prgAdd->Max());
    Log(">Finished adding files!");
    // With no errors the dialog closes by itself. With errors it stays open, and btnAction turns
    // into OK so the log can be read.
    if (errors == 0) {
        Log(">> No errors!");
        SetModalResult(mrOk);
        return;
    }
    Log(">>" + IntToStr(errors) + " errors!");
    SetAction(btnOK);
}

bool TfrmAdd::CancelAsked()
{
    // The window's close button asks a modal window to end; while files are
    // added that is a Cancel, or the add would go on to the last file and
    // the window would close over its summary.
    if (ModalResult() != mrNone) FCancelled = true;
    return FCancelled;
}

void TfrmAdd::btnActionClick(TObject*)
{
    // OK closes the dialog. Cancel only sets FCancelled, which the loop reads at its next
    // CancelAsked check.
    if (btnAction->Caption() == kOK) SetModalResult(mrOk);
    else FCancelled = true;
}
