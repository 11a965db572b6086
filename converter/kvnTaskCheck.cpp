#include "kvnTaskCheck.h"

#include "SysUtils.h"
#include "kvnConverterFlags.h"
#include "kvnOutputSize.h"

namespace {

void FitToSource(TkvnTavelomaticSettings& settings)
{
    // A stop frame of 0 or below is one the task could not know (the movie's
    // header counts no frames): the start frame stands against it.
    if (settings.FrameNumberOfStopConverting > 0 &&
        settings.FrameNumberOfStartConverting > settings.FrameNumberOfStopConverting)
        settings.FrameNumberOfStartConverting = 1;
    const uint32_t frameCount = static_cast<uint32_t>(settings.FileInfo.FrameCount);
    if (settings.FrameNumberOfStopConverting >= 0 &&
        frameCount < static_cast<uint32_t>(settings.FrameNumberOfStopConverting))
        settings.FrameNumberOfStopConverting = static_cast<int32_t>(frameCount);
    TkvnVideoSettings& video = settings.VideoSettings;
    // The alpha of a transparent stage survives no reshaping.
    if (settings.IsTransparent) video.AspectRatioMode = 0;
    if (video.IsFrameCropped) FitCropToStage(video);
}

// Why the conversion would delete or overwrite a file it must keep: one the
// task reads, or one of Kept; empty when it would not.
std::string FileItWouldLose(const TkvnTavelomaticSettings& settings, const TkvnKeptFiles& kept)
{
    // The answer points into both lists.
    const TkvnTaskFiles written = TaskFilesWritten(settings), read = TaskInputFiles(settings);
    const auto [file, other] = FirstSameTaskFile(written, read, kept);
    if (!file) return {};
    return "Not converted: " + DescribeTaskFile(*file) + " would delete or overwrite " + DescribeTaskFile(*other) + ".";
}

}

int ValidateTask(TkvnTavelomaticSettings& settings, const TkvnKeptFiles& kept, std::string* reason)
{
    if (ConverterFlags().Running) return kStateAlreadyRunning;
    if (!FileExists(settings.FileInfo.FileName)) return kStateSourceMissing;
    // A task that can only fail deletes nothing.
    if (const TkvnSizeRefusal refused = FrameSizeRefusal(settings); refused.Field != sfNone) {
        if (reason) *reason = refused.Reason;
        return kStateFrameSizeInvalid;
    }
    if (const std::string lost = FileItWouldLose(settings, kept); !lost.empty()) {
        if (reason) *reason = lost;
        return kStateTargetNotDeletable;
    }
    const std::string target = settings.TargetFilePath + settings.TargetFileName;
    if (FileExists(target) && !DeleteFile(target)) {
        if (reason) *reason = "The target \"" + target + "\" exists and cannot be deleted.";
        return kStateTargetNotDeletable;
    }
    const std::string folder = ExtractFilePath(target);
    if (!folder.empty() && !DirectoryExists(folder) && !ForceDirectories(ExcludeTrailingPathDelimiter(folder)))
        return kStateFolderNotCreatable;
    FitToSource(settings);
    return kStateAccepted;
}
