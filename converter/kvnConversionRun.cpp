#include "Exceptions.h"
#include "SysUtils.h"
#include "kvnBackEnds.h"
#include "kvnConverterFlags.h"
#include "kvnTaskCheck.h"
#include "kvnTavelomatic.h"

TkvnConversionRun::TkvnConversionRun(TkvnTavelomatic& converter, TkvnTavelomaticSettings& settings)
{
    std::string reason;
    ConverterFlags().LastStateCode = ValidateTask(settings, converter.KeptFiles, &reason);
    if (ConverterFlags().LastStateCode != kStateAccepted) {
        converter.LastErrorText = reason;
        return;
    }
    ConverterFlags().Running = true;
    try {
        context_ = NewMclUserData(&converter, &settings);
    } catch (const EkvnContextError& e) {
        // The side audio file or the watermark could not be made: no run,
        // and the task says why.
        ConverterFlags().Running = false;
        ConverterFlags().LastStateCode = kStateTargetNotWritten;
        converter.LastErrorText = e.Message();
    } catch (...) {
        ConverterFlags().Running = false;
        throw;
    }
}

TkvnConversionRun::~TkvnConversionRun()
{
    if (!context_) return;
    ConverterFlags().Running = false;
    if (!ended_) {
        try {
            RemoveOutput();
        } catch (...) {
            // The exception that ended the run is the one to report.
        }
    }
    FreeMclUserData(context_);
}

void TkvnConversionRun::RemoveOutput()
{
    // The task check deleted any file of these names: whatever is there now,
    // this run wrote.
    const TkvnTavelomaticSettings& settings = *context_->Settings;
    if (removeOutput_)
        removeOutput_();
    else
        DeleteFile(settings.TargetFilePath + settings.TargetFileName);
    if (context_->AudioEncoder) {
        const std::string side = context_->AudioEncoder->FileName();
        // Closed first; whether it could be finished no longer matters.
        context_->AudioEncoder.reset();
        if (!side.empty()) DeleteFile(side);
    }
}

int TkvnConversionRun::Refused(int state, const std::string& reason)
{
    ended_ = true;
    RemoveOutput();
    ConverterFlags().LastStateCode = state;
    if (context_->Owner) context_->Owner->LastErrorText = reason;
    return 0;
}

int TkvnConversionRun::Ended(int state, const std::string& reason)
{
    ended_ = true;
    TMclUserData& context = *context_;
    // A run whose movie never started took no time: its clock never started either.
    if (context.StartTick > 0)
        context.ElapsedSeconds = (static_cast<double>(GetTickCount64()) - context.StartTick) / 1000.0;
    std::string why = reason;
    std::string sideFailure;
    if (context.AudioEncoder) {
        try {
            context.AudioEncoder->Close();
        } catch (const Exception& e) {
            sideFailure = "The side audio file could not be finished: " + e.Message();
        }
    }
    if (!context.FailureText.empty()) {
        state = context.FailureState;
        why = context.FailureText;
    } else if (state == kStateAccepted && !sideFailure.empty()) {
        state = kStateTargetNotWritten;
        why = sideFailure;
    } else if (state == kStateAccepted && context.FramesSaved == 0) {
        state = kStateNothingCaptured;
        why = "No frame was kept: the run ended before anything was captured, so nothing was written.";
    }
    if (state != kStateAccepted) RemoveOutput();
    ConverterFlags().LastStateCode = state;
    // A converter freed during the run hears of its end no more.
    if (TkvnTavelomatic* converter = context.Owner) {
        converter->LastErrorText = state == kStateAccepted ? std::string() : why;
        converter->ConvertingEnd(state);
    }
    return state == kStateAccepted ? 1 : 0;
}
