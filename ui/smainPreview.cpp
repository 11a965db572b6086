// The main window's preview page: play, pause, resume, rewind and stop the
// selected task's movie, seek it with the slider (SWF movies by frame,
// FLV/F4V videos by time through the FLV-player movie), mute it, fit it to
// the window and save its current frame as a picture.
#include <cmath>

#include "Forms.h"
#include "MclImageHandle.h"
#include "SysUtils.h"
#include "smain.h"

namespace {

// The picture formats of the snapshot dialog's filter, in its order.
const char* const kSnapshotExtensions[] = {".jpg", ".bmp", ".gif", ".pcx", ".tif", ".tga", ".png"};

std::string SnapshotExtension(int filterIndex)
{
    if (filterIndex < 1 || filterIndex > 7) return ".jpg";
    return kSnapshotExtensions[filterIndex - 1];
}

}

void TfrmMain::SetSeekThumb(TImage* picture)
{
    trkSeek->SetImage(TepBMPSlider::imHThumb, picture->Picture()->Graphic());
}

void StopAndFreePreview(TkvnFlashPreview*& preview)
{
    if (!preview) return;
    try {
        preview->Stop();
    } catch (const Exception&) {
    }
    delete preview;
    preview = nullptr;
}

void TfrmMain::FreeTaskPreview()
{
    StopAndFreePreview(FTaskPreview);
    // A seek waits for the time of that preview's movie: it goes with it.
    FSeeking = false;
    FSeekTargetTime = -1.0;
}

bool TfrmMain::SeekingAVideo() const
{
    return FTaskPreview && FTaskPreview->IsFLVReady();
}

void TfrmMain::btnPlayClick(TObject*)
{
    TkvnTavelomaticTaskItem* task = SelectedTask();
    if (!task) return;
    TBusyCursor hourglass;
    // A preview left playing goes first: only one may exist.
    FreeTaskPreview();
    FTaskPreview = CreateTaskPreview(panPreview);
    if (!FTaskPreview) return;
    FTaskPreview->OnTimer = [this](TObject* s, int frame, double time) { UpdatePreviewProgress(s, frame, time); };
    FTaskPreview->OnFLVComplete = [this](TObject* s) { PreviewVideoEnded(s); };
    try {
        ShowPage(1);
        FTaskPreview->LoadMovie(task->SourceFileName, task->SourceFileVars, -1.0, task->Settings.WMode);
        FTaskPreview->Play();
        FTaskPreview->SetMute(btnMute->Tag == 1);
        sbPreviewFit->Tag = 0;
        sbPreviewFitClick(this);
        SetPreviewButtons(false, true, true, true, false, true);
        SetSeekThumb(imgHThumb2);
        trkSeek->SetValue(0);
        trkSeek->SetEnabled(FSeekable);
    } catch (const Exception&) {
    }
}

void TfrmMain::btnStopClick(TObject*)
{
    if (!FTaskPreview) return;
    FreeTaskPreview();
    SetPreviewButtons(true, false, false, false, false, false);
    labPreviewProgress->SetCaption("Playing progress");
    SetSeekThumb(imgHThumb1);
    trkSeek->SetValue(0);
    trkSeek->SetEnabled(false);
    ShowPage(0);
}

void TfrmMain::btnRewindClick(TObject* sender)
{
    if (!FTaskPreview) return;
    FreeTaskPreview();
    btnPlayClick(sender);
}

void TfrmMain::SetPreviewPaused(bool paused)
{
    if (!FTaskPreview) return;
    try {
        if (paused) FTaskPreview->Pause();
        else FTaskPreview->Resume();
        SetLabelButtonState(btnPause, !paused);
        SetLabelButtonState(btnResume, paused);
    } catch (const Exception&) {
    }
}

void TfrmMain::btnPauseClick(TObject*)
{
    SetPreviewPaused(true);
}

void TfrmMain::btnResumeClick(TObject*)
{
    SetPreviewPaused(false);
}

void TfrmMain::btnMuteClick(TObject*)
{
    if (!SelectedTask() || !FTaskPreview) return;
    const bool mute = btnMute->Tag != 1;
    TBitmap glyph;
    ImageList->GetBitmap(mute ? 3 : 2, glyph);
    btnMute->SetGlyph(&glyph);
    FTaskPreview->SetMute(mute);
    btnMute->Tag = mute ? 1 : 0;
}

void TfrmMain::sbPreviewFitClick(TObject*)
{
    TkvnTavelomaticTaskItem* task = SelectedTask();
    if (!task || !FTaskPreview) return;
    const bool fit = sbPreviewFit->Tag != 1;
    TBitmap glyph;
    ImageList->GetBitmap(fit ? 5 : 4, glyph);
    sbPreviewFit->SetGlyph(&glyph);
    const int width = fit ? scbPreview->ClientWidth() : task->Settings.FileInfo.Width;
    const int height = fit ? scbPreview->ClientHeight() : task->Settings.FileInfo.Height;
    for (int i = 0; i < 2; ++i) SetPreviewSize(FTaskPreview, width, height, -1);
    sbPreviewFit->Tag = fit ? 1 : 0;
}

// ---- Seeking ----

void TfrmMain::trkSeekMouseDown(TObject* sender, TMouseButton, TShiftState, int, int)
{
    trkSeekThumbMouseDown(sender);
}

void TfrmMain::trkSeekThumbMouseDown(TObject*)
{
    FSeeking = true;
    FSeekTargetTime = -1.0;
    btnPauseClick(this);
}

// Seconds of a slider value of a video, whose Tag holds its frame rate.
static double SliderSeconds(int value, intptr_t rateTag)
{
    return FrameSeconds(value, static_cast<double>(rateTag) / 1000.0);
}

void TfrmMain::trkSeekThumbMouseMove(TObject*)
{
    if (!FSeeking) return;
    if (SeekingAVideo())
        labPreviewProgress->SetCaption(FormatTenths(SliderSeconds(trkSeek->Value(), trkSeek->Tag)) + " seconds");
    else
        labPreviewProgress->SetCaption(IntToStr(trkSeek->Value()) + "/" + IntToStr(trkSeek->MaxValue()) + " frame");
}

void TfrmMain::trkSeekMouseUp(TObject* sender, TMouseButton, TShiftState, int, int)
{
    trkSeekThumbMouseUp(sender);
}

void TfrmMain::trkSeekThumbMouseUp(TObject*)
{
    if (!FSeeking || !FTaskPreview) return;
    if (SeekingAVideo()) {
        const double target = SliderSeconds(trkSeek->Value(), trkSeek->Tag);
        FSeekTargetTime = target;
        FTaskPreview->SeekTime(target);
        btnResumeClick(this);
        return;
    }
    FTaskPreview->PlayFromFrame(trkSeek->Value());
    btnResumeClick(this);
    FSeeking = false;
}

void TfrmMain::ShowSeekPosition(double seconds)
{
    trkSeek->SetValue(static_cast<int>(std::lround(seconds * static_cast<double>(trkSeek->Tag) / 1000)));
    labPreviewProgress->SetCaption(FormatTenths(seconds) + " seconds");
}

void TfrmMain::FinishVideoSeek()
{
    btnResumeClick(this);
    FSeeking = false;
}

void TfrmMain::UpdatePreviewProgress(TObject*, int frame, double time)
{
    if (time >= 0) {
        if (FSeeking) {
            // Until the seek is sent the slider is held; once it is, the
            // movie tells the time it went to at once, and the first report
            // at or past the time sent ends the seek.
            if (FSeekTargetTime < 0 || time < FSeekTargetTime) return;
            FinishVideoSeek();
        }
        ShowSeekPosition(time);
        return;
    }
    // The slider shows the frames counted from 1.
    if (FSeeking || frame < 0) return;
    trkSeek->SetValue(frame + 1);
    labPreviewProgress->SetCaption(IntToStr(frame + 1) + " frame");
}

void TfrmMain::PreviewVideoEnded(TObject*)
{
    // A seek sent to the video's end, or past it, gets no report at or past
    // its time: the end is where it went.
    if (FSeeking && FSeekTargetTime >= 0) FinishVideoSeek();
}

// ---- Snapshot ----

bool TfrmMain::WriteSnapshot(TBitmap& bitmap, const std::string& fileName)
{
    TMclImageHandle image;
    if (MclDIBToImg(image, bitmap.Handle()) != MCL_OK) return false;
    return MclSimpleWriteImage(image, fileName.c_str(), 2147483647, 2147483647.0) == MCL_OK;
}

void TfrmMain::btnSnapshotClick(TObject*)
{
    if (!FTaskPreview || busy_) return;
    std::unique_ptr<TBitmap> frame;
    {
        // A video is waited for until it shows: no command may free the
        // preview meanwhile.
        TCommandLock lock(*this);
        frame = FTaskPreview->GetFrameBitmap();
    }
    // A preview that shows no frame has nothing to save.
    if (!frame) {
        Application->MessageBox("The preview has no picture to take a snapshot of.", Application->Title(),
                                MB_OK | MB_ICONERROR);
        return;
    }
    const std::string& movie = FTaskPreview->FlashFileName;
    dlgSnapshot->ParentWindowHandle = Handle();
    dlgSnapshot->InitialDir = ExtractFilePath(movie);
    dlgSnapshot->FileName = movie.substr(0, movie.size() >= 4 ? movie.size() - 4 : 0) + "_snapshot";
    dlgSnapshot->DefaultExt = "jpg";
    if (!dlgSnapshot->Execute()) return;
    const std::string fileName = ChangeFileExt(dlgSnapshot->FileName, SnapshotExtension(dlgSnapshot->FilterIndex));
    if (!WriteSnapshot(*frame, fileName))
        Application->MessageBox("The snapshot could not be written to \"" + fileName + "\".", Application->Title(),
                                MB_OK | MB_ICONERROR);
}
