#include "FFEncode.h"

#include "FFLoad.h"
#include "FFPresets.h"
#include "SysUtils.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>
#include <utility>

namespace {

// Keys of ExtOptions that name streams to add or filters: never applied as plain options.
bool IsStreamKey(const std::string& key)
{
    for (const char* name : {"newvideo", "newaudio", "newsubtitle", "newdata", "vfilters", "vf"})
        if (key == name) return true;
    return false;
}

bool IsCodecKey(const std::string& key)
{
    for (const char* name : {"acodec", "vcodec", "scodec", "dcodec", "s"})
        if (key == name) return true;
    return false;
}

void SetNumber(TFFmpeg& task, const char* name, int64_t value, bool when)
{
    if (when) task.SetOption(name, std::to_string(value));
}

void SetText(TFFmpeg& task, const char* name, const std::string& value)
{
    if (!value.empty()) task.SetOption(name, value);
}

}

void InitInputOptions(TInputOptions& options)
{
    options = TInputOptions();
}

void InitOutputOptions(TOutputOptions& options)
{
    options = TOutputOptions();
}

std::vector<std::pair<std::string, std::string>> ParseExtOptions(const std::string& text)
{
    std::string unified = Trim(text);
    for (const char* from : {"<CRLF>", "\r\n", "\r"}) {
        size_t at = 0;
        while ((at = unified.find(from, at)) != std::string::npos) {
            unified.replace(at, strlen(from), "\n");
            ++at;
        }
    }
    std::vector<std::pair<std::string, std::string>> lines;
    while (!unified.empty()) {
        std::string line = SplitAt(unified, '\n');
        if (Trim(line).empty()) continue;
        size_t equals = line.find('=');
        lines.emplace_back(LowerCase(Trim(line.substr(0, equals))),
                           equals == std::string::npos ? "" : line.substr(equals + 1));
    }
    return lines;
}

std::string UtcTimestamp(double localDateTime)
{
    FILETIME utc;
    if (localDateTime == 0) {
        GetSystemTimeAsFileTime(&utc);
    } else {
        // Days since 1899-12-30 to a local calendar time, then to UTC with the
        // bias (daylight saving included) in force at that date.
        double days = std::floor(localDateTime);
        int64_t ms = std::llround((localDateTime - days) * 86400000.0);
        ULARGE_INTEGER ticks;
        ticks.QuadPart = (static_cast<uint64_t>(days - 109205) * 86400000ull + static_cast<uint64_t>(ms)) * 10000ull +
                         116444736000000000ull;
        FILETIME local = {ticks.LowPart, ticks.HighPart};
        SYSTEMTIME localTime, utcTime;
        FileTimeToSystemTime(&local, &localTime);
        TzSpecificLocalTimeToSystemTime(nullptr, &localTime, &utcTime);
        SystemTimeToFileTime(&utcTime, &utc);
    }
    SYSTEMTIME t;
    FileTimeToSystemTime(&utc, &t);
    return Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.000000Z", int(t.wYear), int(t.wMonth), int(t.wDay), int(t.wHour),
                  int(t.wMinute), int(t.wSecond));
}

TFFEncoder::TFFEncoder(TComponent* owner) : TFFBaseComponent(owner) {}

TFFEncoder::~TFFEncoder()
{
    // From here on no handler runs and no task starts: a call a task's
    // thread hands over while the tasks stop finds the encoder going, and a
    // thread started before is known to its task, which the stop reaches. A
    // handler a task's thread runs itself lives on until that thread has ended.
    {
        TCriticalSectionGuard guard(terminateLock_);
        link_->Encoder = nullptr;
    }
    TThread::RemoveQueuedEvents(this);
    for (auto& task : tasks_) task->Stop(true);
    // A task whose run waits for the handler that frees the encoder, or
    // runs it, outlives the encoder, reaching it no more.
    for (auto& task : tasks_) TCustomFFmpeg::Release(std::move(task));
    tasks_.clear();
    // The notifications the tasks' threads queued as they ended.
    TThread::RemoveQueuedEvents(this);
}

void TFFEncoder::CheckWorking(const char* operation) const
{
    if (working_) throw Exception(Format("Cannot %s while working.", operation));
}

bool TFFEncoder::LoadLibraries(const std::wstring& folder)
{
    FFLoader().SetLibraryPath(folder);
    if (FFLoader().LoadLibraries(EncoderLibraries)) return true;
    lastErrorText_ = FFLoader().LastErrorMessage();
    return false;
}

TFFmpeg* TFFEncoder::Task(int index) const
{
    if (index < 0 || index >= TaskCount()) throw EListError(Format("List index out of bounds (%d)", index));
    return tasks_[index].get();
}

bool TFFEncoder::OpenInput(TFFmpeg& task, const std::wstring& fileName, const TInputOptions* options)
{
    std::string format;
    std::wstring name = fileName;
    if (options) {
        if (!options->FileName.empty()) name = options->FileName;
        for (const auto& [key, value] : ParseExtOptions(options->ExtOptions))
            if (!IsStreamKey(key)) task.SetOption(key, value);
        format = options->FileFormat;
        if (options->StartTime != AV_NOPTS_VALUE) task.Options().StartTime = options->StartTime;
        if (options->ProgramID >= 0) task.Options().ProgramID = options->ProgramID;
    }
    task.IOTimeout = IOTimeout;
    if (task.OpenInputFile(name, format)) return true;
    lastErrorText_ = task.ErrorText();
    return false;
}

int TFFEncoder::TaskIndexOf(const TCustomFFmpeg* engine) const
{
    for (int i = 0; i < TaskCount(); ++i)
        if (tasks_[i].get() == engine) return i;
    return -1;
}

template <typename TCall>
auto TFFEncoder::Linked(TCall call) const
{
    return [link = link_, call](auto&&... args) {
        if (TFFEncoder* encoder = link->Encoder) std::invoke(call, *encoder, std::forward<decltype(args)>(args)...);
    };
}

template <typename TCall>
void TFFEncoder::RunEvent(TCriticalSection TLink::*lock, bool onMainThread, const TCall& call)
{
    const std::shared_ptr<TLink> link = link_;
    auto unlessGoing = [&] {
        if (link->Encoder) call();
    };
    if (onMainThread) {
        // The GUI thread runs these calls one at a time by itself. No lock
        // is held while waiting for it: a handler there may stop the tasks,
        // which would wait for one another at the lock, or free the encoder,
        // the lock with it; nothing of the encoder is touched after the call.
        RunInMainThread(unlessGoing);
        return;
    }
    TCriticalSectionGuard guard((*link).*lock);
    unlessGoing();
}

void TFFEncoder::ApplyPreview(TFFmpeg& task) const
{
    task.Hooks().Preview = (preview_ ? pvWindow : 0) | (previewBitmap_ ? pvBitmap : 0);
}

void TFFEncoder::SetPreview(bool preview)
{
    preview_ = preview;
    for (auto& task : tasks_) ApplyPreview(*task);
}

void TFFEncoder::SetPreviewBitmap(bool preview)
{
    previewBitmap_ = preview;
    for (auto& task : tasks_) ApplyPreview(*task);
}

void TFFEncoder::DoBeforeFindStreamInfo(TCustomFFmpeg* engine, AVFormatContext* context)
{
    RunEvent(&TLink::FindStreamInfo, TriggerEventInMainThread, [&] {
        if (OnBeforeFindStreamInfo) OnBeforeFindStreamInfo(engine, context);
    });
}

void TFFEncoder::DoPreviewBitmap(TCustomFFmpeg* engine, TBitmap* bitmap, int frameNumber, int64_t pts)
{
    RunEvent(&TLink::Preview, TriggerEventInMainThread, [&] {
        // A copy: the handler may free the encoder.
        if (TPreviewBitmapEvent handler = OnPreviewBitmap) handler(this, {TaskIndexOf(engine), bitmap, frameNumber, pts});
    });
}

void TFFEncoder::DoAudioHook(TCustomFFmpeg* engine, uint8_t* samples, int64_t pts, int size, int sampleRate,
                             int channels, int sampleFormat)
{
    RunEvent(&TLink::AudioHook, false, [&] {
        if (OnAudioHook) OnAudioHook(this, TaskIndexOf(engine), pts, samples, size, sampleRate, channels, sampleFormat);
    });
}

void TFFEncoder::DoVideoHook(TVideoHookEvent& event, TCustomFFmpeg* engine, TBitmap* bitmap, int frameNumber,
                             int64_t pts, bool& update, bool& disable)
{
    RunEvent(&TLink::VideoHook, false, [&] {
        if (!event) return;
        THookInfo info;
        info.TaskIndex = TaskIndexOf(engine);
        info.Bitmap = bitmap;
        info.FrameNumber = frameNumber;
        info.PTS = pts;
        info.Update = update;
        info.StopHook = disable;
        {
            TCanvasLock lock(bitmap->Canvas());
            event(this, &info);
        }
        update = info.Update;
        disable = info.StopHook;
    });
}

void TFFEncoder::DoFrameHook(TFrameHookEvent& event, TCustomFFmpeg* engine, AVFrame* picture, int frameNumber,
                             int64_t pts)
{
    RunEvent(&TLink::FrameHook, false, [&] {
        if (!event) return;
        TFrameHookInfo info{TaskIndexOf(engine), frameNumber, picture, picture->format, picture->width, picture->height, pts};
        event(this, &info);
    });
}

void TFFEncoder::ConnectHooks(TFFmpeg& task, const TOutputOptions& options)
{
    TEngineHooks& hooks = task.Hooks();
    if (options.AudioHook) hooks.OnAudioHook = Linked(&TFFEncoder::DoAudioHook);
    auto videoHook = [this](TVideoHookEvent TFFEncoder::*event) {
        return Linked([event](TFFEncoder& encoder, TCustomFFmpeg* engine, TBitmap* bitmap, int number, int64_t pts,
                              bool& update, bool& disable) {
            encoder.DoVideoHook(encoder.*event, engine, bitmap, number, pts, update, disable);
        });
    };
    auto frameHook = [this](TFrameHookEvent TFFEncoder::*event) {
        return Linked([event](TFFEncoder& encoder, TCustomFFmpeg* engine, AVFrame* picture, int number, int64_t pts) {
            encoder.DoFrameHook(encoder.*event, engine, picture, number, pts);
        });
    };
    if (options.VideoInputHook) hooks.OnVideoInputHook = videoHook(&TFFEncoder::OnVideoInputHook);
    if (options.VideoOutputHook) hooks.OnVideoOutputHook = videoHook(&TFFEncoder::OnVideoOutputHook);
    hooks.SetHookBitsPerPixel(options.HookBitsPerPixel);
    if (options.FrameInputHook) hooks.OnFrameInputHook = frameHook(&TFFEncoder::OnFrameInputHook);
    if (options.FrameOutputHook) hooks.OnFrameOutputHook = frameHook(&TFFEncoder::OnFrameOutputHook);
}

int TFFEncoder::AddTask(const std::wstring& fileName, const TInputOptions* options)
{
    CheckWorking("AddTask");
    auto task = std::make_unique<TFFmpeg>(MaxFiles);
    try {
        task->StrictOptions = StrictOptions;
        task->Verbose = 1;
        ApplyPreview(*task);
        task->OnBeforeFindStreamInfo = Linked(&TFFEncoder::DoBeforeFindStreamInfo);
        task->Hooks().OnPreviewBitmap = Linked(&TFFEncoder::DoPreviewBitmap);
        if (!OpenInput(*task, fileName, options)) return -1;
    } catch (const Exception& e) {
        lastErrorText_ = e.Message();
        return -1;
    }
    task->OnProgress = Linked(&TFFEncoder::DoProgress);
    task->OnFinish = Linked(&TFFEncoder::DoTaskTerminate);
    tasks_.push_back(std::move(task));
    return TaskCount() - 1;
}

bool TFFEncoder::AddInputFile(int taskIndex, const std::wstring& fileName, const TInputOptions* options)
{
    CheckWorking("AddInputFile");
    TFFmpeg* task = Task(taskIndex);
    if (task->InputCount() >= MaxFiles) {
        lastErrorText_ = Format("max input files %d reached", MaxFiles);
        return false;
    }
    try {
        return OpenInput(*task, fileName, options);
    } catch (const Exception& e) {
        lastErrorText_ = e.Message();
        task->ResetFileOptions();
        return false;
    }
}

void TFFEncoder::ApplyOutputOptions(TFFmpeg& task, const TOutputOptions& o, TPendingOptions& pending)
{
    auto ext = ParseExtOptions(o.ExtOptions);
    pending.Defaults = {{"acodec", o.AudioCodec}, {"vcodec", o.VideoCodec}, {"scodec", o.SubtitleCodec},
                        {"dcodec", o.DataCodec},  {"fpre", o.PresetFile}, {"s", o.FrameSize},
                        {"vf", o.VideoFilters}};
    for (const auto& [key, value] : ext) {
        std::string name = key == "vfilters" ? "vf" : key;
        if (value.empty() || !pending.Defaults.count(name) || name == "fpre") continue;
        if (pending.Defaults[name].empty()) pending.Defaults[name] = value;
        pending.Lines.emplace_back(name, value);
    }
    if (o.Target >= 1 && o.Target <= 3) {
        const char* kinds[] = {"vcd", "svcd", "dvd"};
        std::string norm = o.TVNorm == 1 ? "pal-" : o.TVNorm == 2 ? "ntsc-" : "";
        ApplyTarget(task, norm + kinds[o.Target - 1], o.FallbackTVNorm == 1 ? "pal" : "ntsc");
    }
    for (const char* key : {"acodec", "vcodec", "scodec", "dcodec"}) SetText(task, key, pending.Defaults[key]);
    SetText(task, "fpre", pending.Defaults["fpre"]);
    for (const auto& [key, value] : ext)
        if (!IsStreamKey(key) && !IsCodecKey(key)) task.SetOption(key, value);
    SetText(task, "f", o.FileFormat);
    SetNumber(task, "packetsize", o.PacketSize, o.PacketSize > 0);
    SetNumber(task, "muxrate", o.MuxRate, o.MuxRate > 0);
    if (o.MuxDelay > 0) task.SetOption("muxdelay", FloatToStr(o.MuxDelay));
    if (o.MuxPreload > 0) task.SetOption("muxpreload", FloatToStr(o.MuxPreload));
    if (o.AudioDisable) task.SetOption("an", "");
    SetNumber(task, "vol", o.AudioVolume, o.AudioVolume >= 0);
    SetNumber(task, "ac", o.AudioChannels, o.AudioChannels > 0);
    SetNumber(task, "ar", o.AudioSampleRate, o.AudioSampleRate > 0);
    SetNumber(task, "ab", o.AudioBitrate, o.AudioBitrate > 0 && o.Target == 0);
    SetNumber(task, "abt", o.AudioBitrateTolerance, o.AudioBitrateTolerance > 0);
    SetText(task, "alang", o.AudioLanguage);
    SetNumber(task, "async", o.AudioSyncMethod, true);
    SetText(task, "atag", o.AudioTag);
    if (o.VideoDisable) task.SetOption("vn", "");
    SetText(task, "r", o.FrameRate);
    SetText(task, "aspect", o.AspectRatio);
    SetNumber(task, "g", o.GOPSize, o.GOPSize > 0);
    SetNumber(task, "vb", o.VideoBitrate, o.VideoBitrate > 0 && o.Target == 0);
    SetNumber(task, "maxrate", o.VideoMaxRate, o.VideoMaxRate > 0);
    SetNumber(task, "minrate", o.VideoMinRate, o.VideoMinRate > 0);
    SetNumber(task, "bt", o.VideoBitrateTolerance, o.VideoBitrateTolerance > 0);
    SetNumber(task, "bufsize", o.VideoBufferSize, o.VideoBufferSize > 0);
    SetNumber(task, "vsync", o.VideoSyncMethod, true);
    SetText(task, "vtag", o.VideoTag);
    SetText(task, "vlang", o.VideoLanguage);
    if (o.SubtitleDisable) task.SetOption("sn", "");
    SetText(task, "slang", o.SubtitleLanguage);
    task.SetOption("isync", o.InputSync ? "1" : "0");
    if (o.CopyTimestamps) task.SetOption("copyts", "");
    if (o.StartTime != AV_NOPTS_VALUE) task.Options().StartTime = o.StartTime;
    if (o.RecordingTime != AV_NOPTS_VALUE) task.Options().RecordingTime = o.RecordingTime;
    if (o.Info.Timestamp >= 0) task.Options().Metadata.emplace_back("creation_time", UtcTimestamp(o.Info.Timestamp));
    if (o.Info.Year > 0) task.Options().Metadata.emplace_back("year", std::to_string(o.Info.Year));
    if (o.Info.Track > 0) task.Options().Metadata.emplace_back("track", std::to_string(o.Info.Track));
    const std::pair<const char*, const std::string*> texts[] = {{"title", &o.Info.Title},         {"author", &o.Info.Author},
                                                                {"copyright", &o.Info.Copyright}, {"comment", &o.Info.Comment},
                                                                {"album", &o.Info.Album},         {"genre", &o.Info.Genre}};
    for (const auto& [key, value] : texts)
        if (!value->empty()) task.Options().Metadata.emplace_back(key, *value);
    SetText(task, "s", pending.Defaults["s"]);
    SetText(task, "vf", pending.Defaults["vf"]);
}

void TFFEncoder::AddNewStreams(TFFmpeg& task, const TOutputOptions& o, TPendingOptions& pending)
{
    // Each new stream takes the first codec line of its kind not yet used,
    // else the output's default.
    auto take = [&](const std::string& key) {
        for (auto line = pending.Lines.begin(); line != pending.Lines.end(); ++line)
            if (line->first == key) {
                std::string value = line->second;
                pending.Lines.erase(line);
                return value;
            }
        return pending.Defaults[key];
    };
    for (const auto& [key, value] : ParseExtOptions(o.ExtOptions)) {
        if (key == "newaudio") SetText(task, "acodec", take("acodec"));
        if (key == "newsubtitle") SetText(task, "scodec", take("scodec"));
        if (key == "newdata") SetText(task, "dcodec", take("dcodec"));
        if (key == "newvideo")
            for (const char* videoKey : {"vcodec", "s", "vf"}) SetText(task, videoKey, take(videoKey));
        if (key == "newaudio" || key == "newvideo" || key == "newsubtitle" || key == "newdata") task.SetOption(key, value);
    }
}

bool TFFEncoder::SetOutputFile(int taskIndex, const std::wstring& fileName, const TOutputOptions* options)
{
    CheckWorking("SetOutputFile");
    TFFmpeg* task = Task(taskIndex);
    if (task->OutputCount() >= MaxFiles) {
        lastErrorText_ = Format("max output files %d reached", MaxFiles);
        return false;
    }
    task->StrictOptions = StrictOptions;
    try {
        std::wstring name = fileName;
        TPendingOptions pending;
        if (options) {
            if (!options->FileName.empty()) name = options->FileName;
            ApplyOutputOptions(*task, *options, pending);
            ConnectHooks(*task, *options);
        }
        task->IOTimeout = IOTimeout;
        if (task->OpenOutputFile(name, options && options->Join) < 0) {
            lastErrorText_ = task->ErrorText();
            return false;
        }
        if (options) AddNewStreams(*task, *options, pending);
        return true;
    } catch (const Exception& e) {
        lastErrorText_ = e.Message();
        task->ResetFileOptions();
        return false;
    }
}

void TFFEncoder::RemoveTask(int taskIndex)
{
    CheckWorking("RemoveTask");
    Task(taskIndex);
    tasks_.erase(tasks_.begin() + taskIndex);
}

void TFFEncoder::StartTask(int count)
{
    CheckWorking("StartTask");
    const bool threaded = count > 0, none = TaskCount() == 0;
    finishedCount_ = 0;
    nextTask_ = 0;
    leftToStart_ = TaskCount();
    threaded_ = threaded;
    stopped_ = false;
    working_ = true;
    // A handler run inside the call may free the encoder, and once the last
    // task has started, its end may: the loop keeps to its own variables.
    const std::shared_ptr<TLink> link = link_;
    for (bool more = true; more;) {
        more = StartNext();
        if (!link->Encoder) return;
        if (threaded && --count < 1) break;
    }
    if (threaded && !none) return;
    // Every task ran inside the call: the final notification comes last.
    NotifyFinal();
}

namespace {

// The StartNext loop that runs on this thread, for the encoder whose link
// it names, and whether a task it ended asked for the next start.
struct TStartLoop {
    const void* link;
    bool nextDue;
};
thread_local TStartLoop* startLoop = nullptr;

}

bool TFFEncoder::StartNext()
{
    // The tasks that end unrun end one after another here: each ended from
    // the last one's ending would nest the calls as deep as the tasks that
    // end so. The link outlives an encoder a handler frees: no other
    // encoder's is taken for it while the loop runs.
    const std::shared_ptr<TLink> link = link_;
    TStartLoop loop{link.get(), false};
    struct TLoopScope {
        TStartLoop* outer;
        ~TLoopScope() { startLoop = outer; }
    } const scope{std::exchange(startLoop, &loop)};
    for (;;) {
        TFFmpeg* task = nullptr;
        bool more = false, stopped = false;
        std::optional<std::string> noThread;
        {
            // Each task starts once, whichever threads end tasks meanwhile,
            // and none once the encoder goes. A thread starts under the
            // lock, so that the encoder's going finds it in its task and
            // stops it.
            TCriticalSectionGuard guard(terminateLock_);
            if (leftToStart_ <= 0 || !link->Encoder) return false;
            task = tasks_[nextTask_++].get();
            more = --leftToStart_ > 0;
            stopped = stopped_;
            if (!stopped && threaded_ && task->CanRun()) {
                try {
                    Launch(*task);
                    return more;
                } catch (...) {
                    noThread = CurrentExceptionMessage();
                }
            }
        }
        // None of these holds the lock while handlers run. A task a stop
        // left, or whose thread could not be made, ends unrun; one that
        // already ran is not run again: it counts as ended. One that cannot
        // run tells why as it ends; a synchronous run is the whole task.
        if (stopped)
            loop.nextDue = EndTask(task, false);
        else if (noThread)
            task->Refuse(*noThread);
        else if (task->Finished())
            DoTaskTerminate(task);
        else
            Launch(*task);
        // Its ending may have freed the encoder.
        if (!link->Encoder || !loop.nextDue) return more;
        loop.nextDue = false;
    }
}

void TFFEncoder::Launch(TFFmpeg& task)
{
    task.ProgressInterval = int64_t(progressInterval_) * 1000;
    if (TConvertThread* thread = task.Start(threaded_, ThreadPriority)) thread->Resume();
}

bool TFFEncoder::RunsATaskHere() const
{
    return std::any_of(tasks_.begin(), tasks_.end(), [](const auto& task) { return task->RunsHere(); });
}

void TFFEncoder::Stop(bool wait)
{
    {
        // Under the lock no task starts meanwhile, and none starts after.
        TCriticalSectionGuard guard(terminateLock_);
        stopped_ = true;
        // A handler on a task's own thread may hold the lock of its kind of
        // event, which another task waits for to end its run.
        wait = wait && !RunsATaskHere();
    }
    // A handler served while waiting may free the encoder: its link tells.
    const std::shared_ptr<TLink> link = link_;
    for (size_t i = 0; link->Encoder && i < tasks_.size(); ++i) tasks_[i]->Stop(wait);
}

void TFFEncoder::DoProgress(TCustomFFmpeg* engine, const TEngineProgressInfo& info)
{
    TProgressInfo progress;
    static_cast<TEngineProgressInfo&>(progress) = info;
    progress.TaskIndex = std::max(0, TaskIndexOf(engine));
    RunEvent(&TLink::Progress, TriggerEventInMainThread, [&] {
        // A copy: the handler may free the encoder.
        if (TProgressEvent handler = OnProgress) handler(this, progress);
    });
}

void TFFEncoder::Notify(const TTerminateInfo& info)
{
    // A copy: the handler may free the encoder.
    TTerminateEvent handler = link_->Encoder ? OnTerminate : nullptr;
    if (handler) handler(this, info);
}

void TFFEncoder::NotifyTask(TCustomFFmpeg* engine, const TTerminateInfo& info)
{
    // A failing handler fails its task; the other tasks still run and the
    // final notification still comes.
    try {
        Notify(info);
    } catch (...) {
        engine->FailWithCurrentException();
    }
}

void TFFEncoder::NotifyFinal()
{
    working_ = false;
    // The handler may free the encoder: nothing of it is touched after the
    // call, also when the call fails.
    try {
        Notify({-1, true, false, ""});
    } catch (...) {
        FFLogger().Log(nullptr, llError, CurrentExceptionMessage());
    }
}

void TFFEncoder::DeliverFinal()
{
    if (TriggerEventInMainThread) {
        // Behind every task's own, also when the last task ended on the GUI thread.
        TThread::ForceQueue(this, [this] { NotifyFinal(); });
        return;
    }
    // After every task's own notification, which other threads may still
    // deliver; a handler of one may free the encoder, which then waits for this thread.
    while (delivering_ > 0 && link_->Encoder) Sleep(10);
    NotifyFinal();
}

void TFFEncoder::DoTaskTerminate(TCustomFFmpeg* engine)
{
    if (!EndTask(engine, true)) return;
    // A task that StartNext's loop ended on this thread leaves the next
    // start to that loop.
    if (startLoop && startLoop->link == link_.get())
        startLoop->nextDue = true;
    else
        StartNext();
}

bool TFFEncoder::EndTask(TCustomFFmpeg* engine, bool ran)
{
    TTerminateInfo info;
    bool last = false;
    // A task's thread never waits for the GUI thread here: the handler may
    // free the task, whose going waits for that thread. A task that ends on
    // the GUI thread queues its notification too, behind those queued before.
    const bool queued = threaded_ && TriggerEventInMainThread;
    {
        // The count, the next start and the final notice cannot interleave
        // with another task's ending; the notification is queued or counted
        // here, so that the last task's ending sends the final one after it.
        TCriticalSectionGuard guard(terminateLock_);
        info.TaskIndex = TaskIndexOf(engine);
        // A task a stop left unstarted neither ran to its end nor failed,
        // as one stopped while it runs.
        if (ran) {
            info.Finished = engine->Completed() && !engine->Failed();
            info.Failed = engine->Failed();
            info.ErrorText = engine->ErrorText();
        }
        ++finishedCount_;
        last = leftToStart_ == 0 && finishedCount_ >= TaskCount();
        if (queued)
            TThread::ForceQueue(this, [this, engine, info] { NotifyTask(engine, info); });
        else
            ++delivering_;
    }
    if (!queued) {
        const std::shared_ptr<TLink> link = link_;
        NotifyTask(engine, info);
        if (!link->Encoder) return false;
        --delivering_;
    }
    if (!threaded_) return false;
    if (!last) return true;
    // The final notification may free the encoder and its tasks: nothing
    // of them is touched after it.
    DeliverFinal();
    return false;
}
