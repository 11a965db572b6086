/*
 * Models conversion tasks and the batch list that orders them. A task item gets its settings in
 * one of two ways. The first is from a source movie, read by the readers the program registers
 * through SetSourceFileReaders and completed with InitSettings' defaults. The second is from one
 * task's sections of a project file. A successful load of either kind ends in TakeLoadedState.
 * Saving writes the identifier, raises the task count and writes the same four sections that
 * loading reads. The list owns copies of the items it is given, routes their events through its
 * own handlers and keeps them in ascending Priority through Place, reporting each move through
 * OnTaskPositionChanged.
 */
#include "kvnTavelomaticTask.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Controls.h"
#include "Forms.h"
#include "MclApi.h"
#include "Streams.h"
#include "SysUtils.h"
#include "kvnTools.h"
#include "kvnVersionPatches.h"

namespace {

// Indexed by format code 0-11, so the entries must stay in the order of the code table in
// kvnTavelomaticType.h.
constexpr const char* kTargetExtensions[kTargetFormatCount] = {".avi", ".mpg", ".mpeg", ".mp4", ".wmv", ".ogv",
                                                              ".flv", ".mov", ".3gp", ".3g2", ".gif", ".img"};
// No extension is looked up to reach these two codes: the picture extensions lead to the image
// sequence instead, and no extension leads to the animated GIF.
constexpr TkvnTargetFileFormat kAnimatedGif = 10;
constexpr TkvnTargetFileFormat kImageSequence = 11;
constexpr const char* kImageExtensions[] = {".jpg", ".bmp", ".gif", ".pcx", ".tif", ".tga", ".png"};

TkvnTargetFileFormat FormatOfExtension(const std::string& extension)
{
    // ".gif" names an image sequence here: animated GIFs are only ever chosen
    // by code. ".img" only marks the stem the sequence writer numbers its
    // pictures under: it names no picture format.
    for (const char* image : kImageExtensions)
        if (extension == image) return kImageSequence;
    // Only codes 0-9 are searched, so ".img" falls through: "out.img" with code 12 answers 12, and
    // AdjustTargetFileExt then clears the name.
    for (TkvnTargetFileFormat code = 0; code < kAnimatedGif; ++code)
        if (extension == kTargetExtensions[code]) return code;
    return kTargetFormatByExtension;
}

bool IsBareMovie(uint8_t fileFormat)
{
    // The projector (EXE) formats and FLV are left out, so PatchSWFVersion only touches files of
    // these three formats.
    return fileFormat == fmtFWS || fileFormat == fmtCWS || fileFormat == fmtZWS;
}

// The task whose file info the section holds, as the project file names
// it; -1 for any other section.
int TaskOfFileInfoSection(const std::string& section)
{
    constexpr size_t kDigitsFrom = 4;   // after "Task"
    constexpr size_t kMostDigits = 10;  // as many as the largest int has
    // The first four characters are skipped unchecked; the name comparison at the end confirms
    // them.
    size_t end = kDigitsFrom;
    while (end < section.size() && end - kDigitsFrom < kMostDigits && section[end] >= '0' && section[end] <= '9') ++end;
    if (end == kDigitsFrom) return -1;
    const long long number = std::stoll(section.substr(kDigitsFrom, end - kDigitsFrom));
    // Ten digits can exceed INT32_MAX (9999999999, for one), so such numbers are rejected before
    // the cast.
    if (number > INT32_MAX) return -1;
    const int index = static_cast<int>(number);
    // A case-insensitive comparison with the name TTaskSections gives for that index confirms the
    // prefix and everything after the digits; any mismatch answers -1.
    return AnsiSameText(section, TTaskSections(index).FileInfo) ? index : -1;
}

TSourceFileReaders& SourceFileReaders()
{
    // Built on first call, so the readers set at program start reach every later
    // ReadSourceFileInfo.
    static TSourceFileReaders readers;
    return readers;
}

}

// ---- The task ----

void TkvnTavelomaticTaskItem::FireSettingsChanged()
{
    if (OnSettingsChanged) OnSettingsChanged(this);
}

void TkvnTavelomaticTaskItem::TakeLoadedState()
{
    // The shared end of a successful load from a source or from a project: Status restarts at 0,
    // and the source name and vars come from the file info just read.
    IsLoaded = true;
    Status = 0;
    SourceFileName = Settings.FileInfo.FileName;
    SourceFileVars = Settings.FileInfo.FileVars;
}

bool TkvnTavelomaticTaskItem::CopyFrom(const TkvnTavelomaticTaskItem& source)
{
    bool copied = true;
    // A step that throws ends the copy; fields assigned before it keep their new values.
    try {
        CopyTavelomaticSettings(Settings, source.Settings);
        IsLoaded = source.IsLoaded;
        IsChecked = source.IsChecked;
        Priority = source.Priority;
        Status = source.Status;
        SourceFileName = source.SourceFileName;
        SourceFileVars = source.SourceFileVars;
    } catch (...) {
        copied = false;
    }
    // Fires whether or not the copy succeeded.
    FireSettingsChanged();
    return copied;
}

bool TkvnTavelomaticTaskItem::LoadSource(const std::string& sourceFile, const std::string& targetFile,
                                         TkvnTargetFileFormat formatCode, int videoCodecIndex, int audioCodecIndex,
                                         int32_t priority)
{
    // Cleared first, so every failure below leaves the item unloaded.
    IsLoaded = false;
    // Returns before any event fires.
    if (!ReadSourceFileInfo(sourceFile, Settings.FileInfo)) return false;
    // A refused format leaves IsLoaded false, yet the event below still fires.
    if (InitSettings(Settings.FileInfo, targetFile, formatCode, videoCodecIndex, audioCodecIndex, Settings)) {
        TakeLoadedState();
        IsChecked = true;
        // A negative priority becomes 0: -5 loads as 0.
        Priority = std::max(priority, 0);
    }
    FireSettingsChanged();
    return IsLoaded;
}

// Info and TargetFile are taken by value. LoadSource passes Settings.FileInfo and Settings
// together, so the copy keeps Info stable while Settings is overwritten, and the target name can
// be rewritten locally.
bool TkvnTavelomaticTaskItem::InitSettings(TkvnFlashFileInfo info, std::string targetFile,
                                           TkvnTargetFileFormat formatCode, int videoCodecIndex,
                                           int audioCodecIndex, TkvnTavelomaticSettings& settings)
{
    try {
        settings.FileInfo = info;
        settings.IsTaskChecked = true;
        settings.TaskPriority = 0;
        settings.TargetFileFormatPreset.clear();
        settings.FlashInterpreter = 0;
        settings.SlowSpeedPlayback = -1.0;
        // Movies made for players above 12 draw only in direct mode.
        settings.WMode = info.Version > 12 ? "direct" : "window";
        settings.CaptureMode = cmSafe;
        settings.SequenceMode = smInteractive;
        settings.DurationOfWaitingForward = 1.0;
        settings.StartConvertingMode = 0;
        settings.FrameNumberOfStartConverting = 1;
        settings.DurationBeforeStartConverting = 0.0;
        settings.IsStopConvertingByFrameNumber = true;
        settings.IsStopConvertingByDuration = true;
        // The stop marks start at the movie's own frame count and duration, which may be
        // kUnknownFrameCount or 0 when the movie does not tell.
        settings.FrameNumberOfStopConverting = info.FrameCount;
        settings.DurationOfConverting = info.Duration;
        settings.IsFSCommandEnabled = false;
        settings.FSCommand_Capture_Start = "kvn_cmd_capture_start";
        settings.FSCommand_Capture_Stop = "kvn_cmd_capture_stop";
        settings.FSCommand_Capture_Pause = "kvn_cmd_capture_pause";
        settings.FSCommand_Capture_Resume = "kvn_cmd_capture_resume";
        settings.FSCommand_Capture_PauseSaving = "kvn_cmd_capture_pausesaving";
        settings.FSCommand_Capture_ResumeSaving = "kvn_cmd_capture_resumesaving";

        TkvnVideoSettings& video = settings.VideoSettings;
        video.IsVideoIncluded = true;
        video.StageBackgroundColor = 0x0FFFFFFF;  // the movie's own background
        video.StageWidth = video.CropWidth = video.Width = info.Width;
        video.StageHeight = video.CropHeight = video.Height = info.Height;
        video.IsFrameCropped = false;
        video.CropLeft = video.CropTop = 0;
        video.IsWaterMarkIncluded = false;
        video.WaterMarkImageFileName.clear();
        video.WaterMarkImagePosition = 0;
        video.WaterMarkImageLeft = video.WaterMarkImageTop = 0;
        video.WaterMarkText = "Created by Tavelomatic Command Line";
        video.WaterMarkTextPosition = 5;
        video.WaterMarkTextLeft = video.WaterMarkTextTop = 0;
        video.WaterMarkTextFontName = "Arial";
        video.WaterMarkTextFontSize = 18;
        video.WaterMarkTextFontStyle = 1;
        video.WaterMarkTextFontColor = static_cast<int32_t>(MclRGB(192, 192, 192));
        video.CodecPreset.clear();
        video.AspectRatioMode = 0;
        video.FPS = info.FPS;
        video.VideoEffects = TkvnVideoEffects{};

        TkvnAudioSettings& audio = settings.AudioSettings;
        audio.IsAudioIncluded = true;
        audio.IsAudioReplaced = false;
        audio.ReplacedAudioFileName.clear();
        audio.IsAudioRipped = false;
        audio.RippedAudioFileName =
            ExtractFilePath(info.FileName) + ChangeFileExt("Audio_" + ExtractFileName(info.FileName), ".mp3");
        audio.IsMuteWhileConverting = true;
        audio.CodecPreset.clear();
        audio.SampleBits = 16;
        audio.SampleRate = 44100;
        audio.Channels = 2;
        audio.BitRate = 128000;

        // May rewrite TargetFile: it gets a new extension for codes 0-11, or is emptied when code
        // 12 meets an unknown extension.
        const TkvnTargetFileFormat code = AdjustTargetFileExt(targetFile, formatCode);
        // A code no extension could settle sets no target at all: the task
        // would count as loaded with an empty output name, or keep the output
        // file and format of whatever this record held before, and converting
        // it would write there. Such a task is refused instead.
        if (code >= kTargetFormatCount) return false;
        // Its answer is not checked, because the free function always answers True.
        ApplyTargetFormatDefaults(info, code, videoCodecIndex, audioCodecIndex, settings);
        // Only an explicit name overrides whatever the format defaults left in TargetFilePath and
        // TargetFileName.
        if (!targetFile.empty()) {
            settings.TargetFilePath = ExtractFilePath(targetFile);
            settings.TargetFileName = ExtractFileName(targetFile);
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TkvnTavelomaticTaskItem::ApplyTargetFormatDefaults(const TkvnFlashFileInfo& info,
                                                        TkvnTargetFileFormat formatCode, int videoCodecIndex,
                                                        int audioCodecIndex, TkvnTavelomaticSettings& settings)
{
    // The :: reaches the free function of the same name; without it the call would resolve to this
    // member and recurse.
    return ::ApplyTargetFormatDefaults(info, formatCode, videoCodecIndex, audioCodecIndex, settings);
}

// ---- The project file ----

bool TkvnTavelomaticTaskItem::ReadFileInfoSection(TFastIniFileEx& ini, const std::string& section)
{
    try {
        // ReadProjectFileInfo reports failure by throwing; the throw becomes False here.
        ReadProjectFileInfo(ini, section, Settings.FileInfo);
        return true;
    } catch (...) {
        return false;
    }
}

bool TkvnTavelomaticTaskItem::ReadSettingsSections(TFastIniFileEx& ini, const std::string& fileInfoSection,
                                                   const std::string& generalSection,
                                                   const std::string& videoSection, const std::string& audioSection)
{
    // Without the file info, the other three sections are not read.
    if (!ReadFileInfoSection(ini, fileInfoSection)) return false;
    try {
        // FileExists is handed in as the test of whether the task's source movie still exists.
        return ReadProjectSettings(ini, generalSection, videoSection, audioSection, Settings,
                                   [](const std::string& name) { return FileExists(name); });
    } catch (...) {
        return false;
    }
}

void TkvnTavelomaticTaskItem::WriteFileInfoSection(TFastIniFileEx& ini, const std::string& section)
{
    VisitFileInfo(Settings.FileInfo, TSectionWriter<TFastIniFileEx>(ini, section));
}

void TkvnTavelomaticTaskItem::WriteSettingsSections(TFastIniFileEx& ini, const std::string& generalSection,
                                                    const std::string& videoSection, const std::string& audioSection)
{
    // General, video and audio settings each go to their own section, matching the three that
    // ReadSettingsSections reads.
    VisitGeneral(Settings, TSectionWriter<TFastIniFileEx>(ini, generalSection));
    VisitVideo(Settings.VideoSettings, TSectionWriter<TFastIniFileEx>(ini, videoSection));
    VisitAudio(Settings.AudioSettings, TSectionWriter<TFastIniFileEx>(ini, audioSection));
}

bool TkvnTavelomaticTaskItem::ReadTask(TFastIniFileEx& project, int32_t priority, int index)
{
    // All four section names derive from Index alone.
    const TTaskSections sections(index);
    if (!ReadSettingsSections(project, sections.FileInfo, sections.General, sections.Video, sections.Audio))
        return false;
    TakeLoadedState();
    IsChecked = Settings.IsTaskChecked;
    // A priority of -1 keeps the stored TaskPriority; 0 or more replaces it.
    Priority = priority >= 0 ? priority : Settings.TaskPriority;
    return true;
}

int TkvnTavelomaticTaskItem::LoadFromProjectFile(const std::string& fileName, int32_t priority, int index)
{
    IsLoaded = false;
    // A missing file answers 0 without firing OnSettingsChanged.
    if (!FileExists(fileName)) return 0;
    try {
        // A load never writes the file back, whatever reading it tidied.
        TReplacedIniFile project(fileName);
        // The identifier is checked first, so the task of a foreign file is never read.
        IsLoaded = IsProjectFile(project) && ReadTask(project, priority, index);
    } catch (...) {
        IsLoaded = false;
    }
    FireSettingsChanged();
    return IsLoaded ? 1 : 0;
}

int TkvnTavelomaticTaskItem::LoadFromProjectFile(TFastIniFileEx& project, int32_t priority, int index)
{
    IsLoaded = false;
    try {
        // No identifier check here: the caller's reader did it once for the whole project.
        IsLoaded = ReadTask(project, priority, index);
    } catch (...) {
        IsLoaded = false;
    }
    FireSettingsChanged();
    return IsLoaded ? 1 : 0;
}

int TkvnTavelomaticTaskItem::SaveToProjectFile(const std::string& fileName, int index, bool deleteFirst,
                                               bool clearAll)
{
    try {
        // A failed delete answers -1 before anything is written.
        if (deleteFirst && FileExists(fileName) && !DeleteFile(fileName)) return -1;
        TFastIniFileEx project(fileName);
        // Empties the sections held in memory, so the written file keeps only what this call adds.
        if (clearAll) project.ClearSections();
        SaveToProjectFile(project, index);
        // The file is written only here.
        project.UpdateFile();
        return 1;
    } catch (...) {
        return -1;
    }
}

void TkvnTavelomaticTaskItem::SaveToProjectFile(TFastIniFileEx& project, int index)
{
    project.WriteString(kIdentifierSection, kProjectFileIDKey, kProjectFileID);
    // TasksCount grows by one per call: three saves into an emptied project give 1, then 2, then
    // 3.
    project.WriteInteger(kIdentifierSection, kTasksCountKey,
                         project.ReadInteger(kIdentifierSection, kTasksCountKey, 0) + 1);
    const TTaskSections sections(index);
    WriteFileInfoSection(project, sections.FileInfo);
    WriteSettingsSections(project, sections.General, sections.Video, sections.Audio);
}

// ---- Unit routines ----

std::vector<int> StoredTasks(TFastIniFile& project)
{
    // Indexes at or above this count are ignored even when their section exists.
    const int count = project.ReadInteger(kIdentifierSection, kTasksCountKey, 0);
    TStringList sections;
    project.ReadSections(sections);
    std::vector<int> tasks;
    for (int i = 0; i < sections.GetCount(); ++i) {
        // Sections that name no task's file info answer -1 and are skipped.
        const int index = TaskOfFileInfoSection(sections.Get(i));
        if (index >= 0 && index < count) tasks.push_back(index);
    }
    std::sort(tasks.begin(), tasks.end());
    // Sorted and deduplicated, so each task is walked once, in ascending order.
    tasks.erase(std::unique(tasks.begin(), tasks.end()), tasks.end());
    return tasks;
}

void SetSourceFileReaders(TSourceFileReaders readers)
{
    // Replaces both readers at once; a field left empty makes its kind unreadable.
    SourceFileReaders() = std::move(readers);
}

bool ReadSourceFileInfo(const std::string& reference, TkvnFlashFileInfo& info)
{
    // The file-name part of the reference is what must exist, and its extension picks the reader.
    const std::string name = ExtractMovieFileName(reference);
    if (!FileExists(name)) return false;
    // Lowercased, so "MOVIE.SWF" matches as well.
    const std::string extension = AnsiLowerCase(ExtractFileExt(name));
    const TSourceFileReaders& readers = SourceFileReaders();
    // The movie reader gets the full reference with its FlashVars; the video reader gets only the
    // file name.
    if (extension == ".swf" || extension == ".exe") return readers.ReadMovie && readers.ReadMovie(reference, info);
    if (extension == ".flv" || extension == ".f4v") return readers.ReadVideo && readers.ReadVideo(name, info);
    return false;
}

void SetVideoTiming(TkvnFlashFileInfo& info, int64_t streamDurationUs, int64_t containerDurationUs,
                    int32_t frameRateNum, int32_t frameRateDen)
{
    // The stream's duration wins; the container's is used only when the stream says
    // kUnknownDuration.
    const int64_t durationUs = streamDurationUs != kUnknownDuration ? streamDurationUs : containerDurationUs;
    // With the stream unknown, a container of 2,500,000 microseconds gives 2.5 s; when both are
    // unknown (INT64_MIN), or the duration is negative, the result is 0.
    info.Duration = durationUs > 0 ? static_cast<double>(durationUs) / 1000000.0 : 0.0;
    info.FPS = frameRateDen != 0 ? static_cast<float>(frameRateNum) / static_cast<float>(frameRateDen) : 0.0f;
    // At 2.5 s and 30000/1001 fps the product is 74.93, rounded to 75 frames; the clamp keeps the
    // cast in range for oversized or negative products.
    const double frames = std::round(info.Duration * info.FPS);
    info.FrameCount = static_cast<int32_t>(std::clamp(frames, 0.0, static_cast<double>(INT32_MAX)));
}

TkvnTargetFileFormat AdjustTargetFileExt(std::string& fileName, TkvnTargetFileFormat formatCode)
{
    // Codes 0-11 only swap an existing extension: "out.avi" with code 3 becomes "out.mp4", while
    // "out" stays as it is.
    if (formatCode < kTargetFormatCount) {
        if (!ExtractFileExt(fileName).empty()) fileName = ChangeFileExt(fileName, kTargetExtensions[formatCode]);
        return formatCode;
    }
    // Codes above 12 come back unchanged, and InitSettings then refuses them; an empty name leaves
    // code 12 unsettled.
    if (formatCode != kTargetFormatByExtension || fileName.empty()) return formatCode;
    const TkvnTargetFileFormat code = FormatOfExtension(AnsiLowerCase(ExtractFileExt(fileName)));
    // An unknown extension clears the name: "clip.xyz" becomes empty, and 12 is answered.
    if (code == kTargetFormatByExtension) fileName.clear();
    return code;
}

bool PatchSWFVersion(const std::string& fileName, uint8_t version, const TVersionPatchGate& beforeWrite)
{
    try {
        if (!FileExists(fileName)) return false;
        TkvnFlashFileInfo info;
        // Projectors, videos and a movie already at Version are left alone.
        if (!ReadSourceFileInfo(fileName, info) || !IsBareMovie(info.FileFormat) || info.Version == version)
            return false;
        // The gate sees the byte the movie holds now and can still stop the write.
        if (beforeWrite && !beforeWrite(info.Version)) return false;
        WriteSwfVersionByte(fileName, version);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- The task list ----

TkvnTavelomaticTaskList::~TkvnTavelomaticTaskList()
{
    // Frees the items from the back, one at a time, processing window messages between them;
    // unlike Clear, this never fires OnRemoveTask.
    while (!items_.empty()) {
        items_.pop_back();
        Application->ProcessMessages();
    }
}

TkvnTavelomaticTaskItem* TkvnTavelomaticTaskList::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

TkvnTavelomaticTaskItem* TkvnTavelomaticTaskList::Add(const TkvnTavelomaticTaskItem& item, int& code)
{
    TkvnTavelomaticTaskItem* added = nullptr;
    try {
        // The list owns its own copy. The copy's CopyFrom event fires before the handlers below
        // are attached, so the list sees no settings change for it.
        auto copy = std::make_unique<TkvnTavelomaticTaskItem>();
        if (!copy->CopyFrom(item)) {
            code = -1;
            return nullptr;
        }
        added = copy.get();
        // Each handler captures this list, which owns the item; OnPriorityChanged re-sorts the
        // item through Reposition.
        added->OnStatusChanged = [this](TkvnTavelomaticTaskItem* changed) { TaskStatusChanged(changed); };
        added->OnSettingsChanged = [this](TkvnTavelomaticTaskItem* changed) { TaskSettingsChanged(changed); };
        added->OnPriorityChanged = [this](TkvnTavelomaticTaskItem* changed) { Reposition(changed); };
        items_.push_back(std::move(copy));
        // OnAddTask sees the item at the end; Place then moves it into priority order and reports
        // the move.
        if (OnAddTask) OnAddTask(added);
        Place(GetCount() - 1);
        code = 1;
        return added;
    } catch (...) {
        // An exception after the push takes the item back out. One thrown before the push makes
        // IndexOf find nothing, and the unique_ptr frees the copy.
        if (const int at = IndexOf(added); at >= 0) items_.erase(items_.begin() + at);
        code = 0;
        return nullptr;
    }
}

int TkvnTavelomaticTaskList::Delete(int index)
{
    TkvnTavelomaticTaskItem* item = GetItem(index);
    if (!item) return -1;
    // Fires while the item still exists; the erase then destroys it.
    if (OnRemoveTask) OnRemoveTask(item);
    items_.erase(items_.begin() + index);
    return 1;
}

int TkvnTavelomaticTaskList::Clear()
{
    TBusyCursor busy;
    try {
        // Always deletes the first item, letting the windows repaint between removals; each
        // deletion fires OnRemoveTask.
        while (!items_.empty()) {
            Delete(0);
            Application->ProcessMessages();
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

int TkvnTavelomaticTaskList::IndexOf(const TkvnTavelomaticTaskItem* item) const
{
    TBusyCursor busy;
    for (int i = 0; i < GetCount(); ++i)
        if (items_[static_cast<size_t>(i)].get() == item) return i;
    return -1;
}

void TkvnTavelomaticTaskList::TaskStatusChanged(TkvnTavelomaticTaskItem* item)
{
    if (OnTaskStatusChanged) OnTaskStatusChanged(item);
}

void TkvnTavelomaticTaskList::TaskSettingsChanged(TkvnTavelomaticTaskItem* item)
{
    if (OnTaskSettingsChanged) OnTaskSettingsChanged(item);
}

void TkvnTavelomaticTaskList::Reposition(TkvnTavelomaticTaskItem* item)
{
    // An item not in the list is ignored.
    if (const int from = IndexOf(item); from >= 0) Place(from);
}

void TkvnTavelomaticTaskList::Place(int from)
{
    // With fewer than two tasks nothing moves, and OnTaskPositionChanged does not fire.
    if (GetCount() < 2) return;
    TBusyCursor busy;
    TkvnTavelomaticTaskItem* item = GetItem(from);
    // Standing last, the item leaves the others together and in their order,
    // where its place behind every task of its priority or lower is found
    // by halving: a batch filled in its order puts each task there at once.
    const auto others = items_.begin();
    // The rotations only reorder and never reallocate, so these iterators stay valid, and last
    // keeps marking the final slot, where the item then sits.
    const auto last = items_.end() - 1;
    std::rotate(others + from, others + from + 1, items_.end());
    // Others with priorities 1, 2, 2, 5 and an item of priority 2 give the slot of the 5, so the
    // item lands after both 2s.
    const auto place = std::upper_bound(others, last, item->Priority,
                                        [](int32_t priority, const auto& other) { return priority < other->Priority; });
    // The task that will follow the item, or null when the item stays last.
    TkvnTavelomaticTaskItem* after = place != last ? place->get() : nullptr;
    // Moves the item from the end into the found slot, shifting the higher-priority tasks back by
    // one.
    std::rotate(place, last, items_.end());
    if (OnTaskPositionChanged) OnTaskPositionChanged(item, after);
}
