/*
 * Turns the command-line transcoder's option names and text values into engine state. Each name in
 * Table maps to a handler that parses the value and stores it in the engine's options, settings or
 * hooks, or that only logs or throws. FindOption searches Table in order. The parsing helpers for
 * times, sizes, rates, aspect ratios, bit rates, matrices and codec tags are shared with other
 * parts of the engine. Handlers throw FFmpegException on values they cannot read. Options with no
 * counterpart in the FFmpeg used here are logged, and their value is then kept or dropped.
 */
#include "FFOptions.h"

#include "FFMaps.h"
#include "FFPresets.h"
#include "FFmpeg.h"
#include "FrameHook.h"
#include "MyUtils.h"
#include "SysUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using TEngine = TCustomFFmpeg;

// Short accessors, so that each handler fits on one line.
TEngineOptions& Opts(TEngine& engine)
{
    return engine.Options();
}

TEngineSettings& Sets(TEngine& engine)
{
    return engine.Settings();
}

void Log(TLogLevel level, const std::string& message)
{
    FFLogger().Log(nullptr, level, message);
}

// A text or a number the engine cannot read as asked.
[[noreturn]] void Refuse(const std::string& name, const std::string& value)
{
    // For example, value "abc" for "vtag" reads: Invalid value "abc" for option "vtag".
    throw FFmpegException(Format("Invalid value \"%s\" for option \"%s\"", value, name));
}

// ---- Informational and plain values ----

void DoNothing(TEngine&, const std::string& n, const std::string&) { Log(llInfo, "Do nothing: option - " + n); }
void TimeLimit(TEngine&, const std::string&, const std::string&)
{
    // The value is accepted and ignored; only a warning is logged.
    Log(llWarning, "Warning: -timelimit not implemented on Windows");
}
void SetLogLevel(TEngine&, const std::string&, const std::string& v) { FFLogger().SetLogLevelByName(v); }
// Verbose decides whether SetThreads below logs its warning.
void SetVerbose(TEngine& e, const std::string&, const std::string& v) { e.Verbose = StrToInt(v); }

void SetFormat(TEngine& e, const std::string&, const std::string& v)
{
    // An empty value keeps the format chosen earlier.
    if (!v.empty()) Opts(e).FormatName = v;
}

// Flag handlers store FlagValue, so any text except "0" turns them on.
void SetDump(TEngine& e, const std::string&, const std::string& v) { Sets(e).Dump = FlagValue(v); }
void SetHexDump(TEngine& e, const std::string&, const std::string& v) { Sets(e).HexDump = FlagValue(v); }
void SetRealTime(TEngine& e, const std::string&, const std::string& v) { Sets(e).RealTime = FlagValue(v); }
void SetCopyTs(TEngine& e, const std::string&, const std::string& v) { Sets(e).CopyTimestamps = FlagValue(v); }
void SetCopyTb(TEngine& e, const std::string&, const std::string& v) { Sets(e).CopyTimeBase = FlagValue(v); }
void SetShortest(TEngine& e, const std::string&, const std::string& v) { Sets(e).Shortest = FlagValue(v); }
void SetExitOnError(TEngine& e, const std::string&, const std::string& v) { Sets(e).ExitOnError = FlagValue(v); }
void SetInputSync(TEngine& e, const std::string&, const std::string& v) { Sets(e).InputSync = FlagValue(v); }
void SetQpHistogram(TEngine& e, const std::string&, const std::string& v) { Sets(e).QpHistogram = FlagValue(v); }
// A count read as an integer, not a flag.
void SetCopyInKf(TEngine& e, const std::string&, const std::string& v) { Sets(e).CopyInitialNonKey = StrToInt(v); }
void SetDtsDelta(TEngine& e, const std::string&, const std::string& v) { Sets(e).DtsDeltaThreshold = StrToFloat(v); }

void SetIntra(TEngine& e, const std::string&, const std::string& v) { Opts(e).Intra = FlagValue(v); }
void SetVideoOff(TEngine& e, const std::string&, const std::string& v) { Opts(e).VideoDisable = FlagValue(v); }
void SetAudioOff(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioDisable = FlagValue(v); }
void SetSubtitleOff(TEngine& e, const std::string&, const std::string& v) { Opts(e).SubtitleDisable = FlagValue(v); }
void SetPsnr(TEngine& e, const std::string&, const std::string& v) { Opts(e).Psnr = FlagValue(v); }
void SetForceFps(TEngine& e, const std::string&, const std::string& v) { Opts(e).ForceFps = FlagValue(v); }

void SetDeinterlace(TEngine& e, const std::string&, const std::string& v)
{
    Opts(e).Deinterlace = FlagValue(v);
    // Logged only when the option is turned on.
    if (Opts(e).Deinterlace) Log(llVerbose, "Option \"deinterlace\" deinterlaces through the yadif filter");
}

void SetSameQuant(TEngine& e, const std::string&, const std::string& v)
{
    Opts(e).SameQuant = FlagValue(v);
    // The flag is stored, but the warning is its only effect here.
    if (Opts(e).SameQuant)
        Log(llWarning, "Option \"sameq\" has no equivalent in this FFmpeg: the encoder keeps its own quality");
}

void SetLoopInput(TEngine& e, const std::string&, const std::string& v)
{
    Opts(e).LoopInput = FlagValue(v);
    // The flag is stored and logged only when on.
    if (Opts(e).LoopInput) Log(llVerbose, "Option \"loop_input\" is given to the next input as its \"loop\" option");
}

void SetLoopOutput(TEngine& e, const std::string&, const std::string& v)
{
    // The count is logged every time, 0 included.
    Opts(e).LoopOutput = StrToInt(v);
    Log(llVerbose, "Option \"loop_output\" is given to the muxer as its \"loop\" option");
}

int FrameLimit(const std::string& v)
{
    int limit = StrToInt(v);
    // A negative count means no limit: -1 gives INT_MAX, and 0 stays 0.
    return limit < 0 ? INT_MAX : limit;
}
// FrameLimits is indexed 0 for video, 1 for audio and 2 for data.
void SetVideoFrames(TEngine& e, const std::string&, const std::string& v) { Opts(e).FrameLimits[0] = FrameLimit(v); }
void SetAudioFrames(TEngine& e, const std::string&, const std::string& v) { Opts(e).FrameLimits[1] = FrameLimit(v); }
void SetDataFrames(TEngine& e, const std::string&, const std::string& v) { Opts(e).FrameLimits[2] = FrameLimit(v); }

void SetVideoSync(TEngine& e, const std::string&, const std::string& v) { Opts(e).VideoSyncMethod = StrToInt(v); }
void SetAudioSync(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioSyncMethod = StrToInt(v); }
void SetDrift(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioDriftThreshold = StrToFloat(v); }
void SetProgramID(TEngine& e, const std::string&, const std::string& v) { Opts(e).ProgramID = StrToInt(v); }
void SetRawBits(TEngine& e, const std::string&, const std::string& v) { Opts(e).BitsPerRawSample = StrToInt(v); }
void SetVideoDiscard(TEngine& e, const std::string&, const std::string& v) { Opts(e).VideoDiscard = StrToInt(v); }
void SetDC(TEngine& e, const std::string&, const std::string& v) { Opts(e).DCPrecision = StrToInt(v); }
void SetVolume(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioVolume = StrToInt(v); }
void SetChannels(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioChannels = StrToInt(v); }
void SetSampleRate(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioSampleRate = StrToInt(v); }
void SetAudioQuality(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioQuality = StrToFloat(v); }
void SetMuxDelay(TEngine& e, const std::string&, const std::string& v) { Opts(e).MuxDelay = StrToFloat(v); }
void SetMuxPreload(TEngine& e, const std::string&, const std::string& v) { Opts(e).MuxPreload = StrToFloat(v); }

void SetMeThreshold(TEngine& e, const std::string&, const std::string& v)
{
    Opts(e).MeThreshold = StrToInt(v);
    // The value is stored only so that it can be read back.
    Log(llVerbose, "Option \"me_threshold\" has no equivalent in this FFmpeg and is kept without effect");
}

// Read as 64 bits, because file sizes may exceed int.
void SetFileSize(TEngine& e, const std::string&, const std::string& v) { Opts(e).FileSizeLimit = StrToInt64(v); }

// ---- Times ----

void SetRecordingTime(TEngine& e, const std::string& n, const std::string& v)
{
    // Durations use av_parse_time's duration mode: "1:30" and "90" both give 90000000
    // microseconds.
    Opts(e).RecordingTime = ParseTimeOrFail(n, v, true);
}
void SetStartTime(TEngine& e, const std::string& n, const std::string& v)
{
    Opts(e).StartTime = ParseTimeOrFail(n, v, true);
}
void SetInputOffset(TEngine& e, const std::string& n, const std::string& v)
{
    Opts(e).InputTimeOffset = ParseTimeOrFail(n, v, true);
}

// The recording date: this FFmpeg keeps it as the metadata "creation_time".
void SetTimestamp(TEngine& e, const std::string& n, const std::string& v)
{
    // A date is parsed in microseconds since the epoch and rounded to whole seconds before it is
    // broken down.
    int64_t seconds = std::llround(ParseTimeOrFail(n, v, false) / 1e6);
    time_t t = static_cast<time_t>(seconds);
    tm utc = {};
    // Broken down in UTC and written in ISO 8601 form with zero microseconds.
    gmtime_s(&utc, &t);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    Log(llVerbose, "Option \"timestamp\" is written as the metadata \"creation_time\"");
    // Appended to the list of metadata, so any earlier creation_time entry stays in the list as
    // well.
    Opts(e).Metadata.emplace_back("creation_time", text);
}

void SetTimeScale(TEngine& e, const std::string&, const std::string& v)
{
    char* end = nullptr;
    // "stream:scale" is the stream number, any one character, then the scale: "1:0.5" gives stream
    // 1 with scale 0.5.
    long stream = std::strtol(v.c_str(), &end, 10);
    // Stream numbers above 1023 are refused.
    if (stream > 1023) throw FFmpegException(Format("stream index over MAX_STREAMS(%d)", 1024));
    // With nothing after the number, the scale is 0.
    double scale = *end ? std::strtod(end + 1, nullptr) : 0;
    Opts(e).TimeScales.emplace_back(static_cast<int>(stream), scale);
}

// ---- Threads, bit rates, pictures ----

void SetThreads(TEngine& e, const std::string&, const std::string& v)
{
    // Kept as text and passed on unparsed.
    Opts(e).Threads = v;
    if (e.Verbose >= 0)
        Log(llVerbose, "Warning: if the ffmpeg libraries were not compiled with thread support, it would be using thread emulation.");
}

void SetBitrate(TEngine& e, const std::string& n, const std::string& v)
{
    // Stored as a generic option first, then read back from the audio codec context for names
    // starting with 'a', else from the video one. A value like "128" reads as under 1000 bits/s
    // and triggers the warning.
    e.SetGenericOption(n, v);
    AVCodecContext* codec = e.OptionContext().CodecContext(n[0] == 'a' ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO);
    if (codec->bit_rate < 1000)
        Log(llWarning, "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
}

void SetFrameRate(TEngine& e, const std::string&, const std::string& v)
{
    // Both numerator and denominator must be positive, for example "25" or "30000/1001".
    if (!ParseFrameRate(v, Opts(e).FrameRate)) throw FFmpegException("Incorrect frame rate");
}

void SetFrameSize(TEngine& e, const std::string&, const std::string& v)
{
    // Accepts "640x480" or an abbreviation that av_parse_video_size knows; both sides must be at
    // least 1.
    if (!ParseFrameSize(v, Opts(e).FrameWidth, Opts(e).FrameHeight)) throw FFmpegException("Incorrect frame size");
}

void SetAspect(TEngine& e, const std::string&, const std::string& v)
{
    // "16:9" gives 1.777…; ParseAspectRatio returns 0 for anything it cannot read.
    double aspect = ParseAspectRatio(v);
    if (aspect <= 0) throw FFmpegException("Incorrect aspect ratio specification.");
    Opts(e).AspectRatio = aspect;
}

void SetPixelFormat(TEngine& e, const std::string&, const std::string& v)
{
    // "list" logs every pixel format and stores nothing. Starting from -1 makes
    // av_get_pix_fmt_string print its header line first.
    if (v == "list") {
        char line[128];
        for (int f = -1; f < AV_PIX_FMT_NB; ++f)
            if (ff::av_get_pix_fmt_string(line, sizeof line, static_cast<AVPixelFormat>(f))) Log(llInfo, line);
        return;
    }
    AVPixelFormat format = ff::av_get_pix_fmt(v.c_str());
    // An unknown name is refused rather than kept as AV_PIX_FMT_NONE.
    if (format == AV_PIX_FMT_NONE) throw FFmpegException("Unknown pixel format requested: " + v);
    Opts(e).PixelFormat = format;
}

void SetSampleFormat(TEngine& e, const std::string&, const std::string& v)
{
    // Same listing as for pixel formats, beginning with the header line for -1.
    if (v == "list") {
        char line[128];
        for (int f = -1; f < AV_SAMPLE_FMT_NB; ++f)
            if (ff::av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(f))) Log(llInfo, line);
        return;
    }
    AVSampleFormat format = ff::av_get_sample_fmt(v.c_str());
    if (format == AV_SAMPLE_FMT_NONE) throw FFmpegException(Format("Invalid sample format \"%s\"", v));
    Opts(e).SampleFormat = format;
}

void RemovedCrop(TEngine&, const std::string&, const std::string&)
{
    // The removed crop and pad options fail outright instead of being ignored.
    throw FFmpegException("Removed, use the crop filter instead");
}

void RemovedPad(TEngine&, const std::string&, const std::string&)
{
    throw FFmpegException("Removed, use the pad filter instead");
}

void SetQScale(TEngine& e, const std::string&, const std::string& v)
{
    double q = StrToFloat(v);
    // Accepted range is (0, 255]: 0 and 256 are refused, 255 is kept.
    if (q <= 0 || q > 255) throw FFmpegException("qscale must be > 0.0 and <= 255");
    Opts(e).QScale = q;
}

void SetRcOverride(TEngine& e, const std::string&, const std::string& v) { Opts(e).RcOverride = v; }
void SetVstatsFile(TEngine& e, const std::string&, const std::string& v) { Sets(e).VstatsFile = v; }
void SetForcedKeys(TEngine& e, const std::string&, const std::string& v) { Opts(e).ForcedKeyFrames = v; }

void SetTVStandard(TEngine&, const std::string&, const std::string&)
{
    Log(llVerbose, "Option \"tvstd\" belongs to capture devices, which this FFmpeg does not read here");
}

void SetChannel(TEngine&, const std::string&, const std::string& v)
{
    // The value is still read as a number before the option is dropped.
    StrToInt(v);
    Log(llVerbose, "Option \"vc\" belongs to capture devices, which this FFmpeg does not read here");
}

void SetPass(TEngine& e, const std::string&, const std::string& v)
{
    int pass = StrToInt(v);
    // Only passes 1 and 2 are accepted.
    if (pass != 1 && pass != 2) throw FFmpegException("pass number can be only 1 or 2");
    Opts(e).Pass = pass;
}

void SetPassLogFile(TEngine& e, const std::string&, const std::string& v) { Sets(e).PassLogFile = v; }

// "vstats_hhnnss.log" beside the program.
void SetVstats(TEngine& e, const std::string&, const std::string& v)
{
    // "0" clears the file name, so no statistics file is set.
    if (!FlagValue(v)) {
        Sets(e).VstatsFile.clear();
        return;
    }
    char module[MAX_PATH] = {};
    // The path's length is the count that GetModuleFileNameA returns, so only the written
    // characters are kept.
    std::string path(module, GetModuleFileNameA(nullptr, module, MAX_PATH));
    // Keeps the directory with its trailing backslash. With no backslash, npos + 1 is 0 and the
    // prefix is empty.
    path = path.substr(0, path.find_last_of('\\') + 1);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // For example, at 09:05:07 local time this gives vstats_090507.log in that directory.
    Sets(e).VstatsFile = Format("%svstats_%.2d%.2d%.2d.log", path, int(now.wHour), int(now.wMinute), int(now.wSecond));
}

// A plug-in and its arguments, split at vertical bars when there are any, else at blanks.
void AddVideoHook(TEngine& e, const std::string&, const std::string& v)
{
    // "a|b c|d" splits into "a", "b c" and "d"; without a bar, blanks split the text.
    char separator = v.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> args;
    std::string rest = v;
    // At most 254 words are taken, and empty words are not kept.
    while (!rest.empty() && args.size() < 254) {
        std::string word = SplitAt(rest, separator);
        if (!word.empty()) args.push_back(word);
    }
    // A negative result from AddFrameHook becomes an exception that quotes the whole value.
    if (AddFrameHook(e.Hooks().Plugins, args) < 0) throw FFmpegException("Failed to add video hook function: " + v);
}

void SetVideoFilters(TEngine& e, const std::string&, const std::string& v)
{
    // An empty value keeps the filters chosen earlier.
    if (!v.empty()) Opts(e).VideoFilters = v;
}

void SetMatrix(std::vector<uint16_t>& target, const std::string& v)
{
    // ParseMatrix returns -1 when all 64 coefficients were read. Otherwise it returns the index of
    // the last one read, and the target keeps its old values.
    int missing = ParseMatrix(v, target);
    if (missing >= 0) throw FFmpegException(Format("Syntax error in matrix \"%s\" at coeff %d", v, missing));
}
void SetIntraMatrix(TEngine& e, const std::string&, const std::string& v) { SetMatrix(Opts(e).IntraMatrix, v); }
void SetInterMatrix(TEngine& e, const std::string&, const std::string& v) { SetMatrix(Opts(e).InterMatrix, v); }

void SetTop(TEngine& e, const std::string&, const std::string& v) { Opts(e).Top = StrToInt(v); }

void SetTag(uint32_t& tag, const std::string& n, const std::string& v)
{
    // An empty value keeps the tag set earlier.
    if (v.empty()) return;
    // A tag that is neither a whole number nor exactly four characters is refused.
    if (!ParseCodecTag(v, tag)) Refuse(n, v);
}
void SetVideoTag(TEngine& e, const std::string& n, const std::string& v) { SetTag(Opts(e).VideoTag, n, v); }
void SetAudioTag(TEngine& e, const std::string& n, const std::string& v) { SetTag(Opts(e).AudioTag, n, v); }
void SetSubtitleTag(TEngine& e, const std::string& n, const std::string& v) { SetTag(Opts(e).SubtitleTag, n, v); }

void SetVideoLanguage(TEngine& e, const std::string&, const std::string& v) { Opts(e).VideoLanguage = v; }
void SetAudioLanguage(TEngine& e, const std::string&, const std::string& v) { Opts(e).AudioLanguage = v; }
void SetSubtitleLanguage(TEngine& e, const std::string&, const std::string& v) { Opts(e).SubtitleLanguage = v; }

// An empty name keeps the codec chosen so far.
void SetVideoCodec(TEngine& e, const std::string&, const std::string& v)
{
    if (!v.empty()) Opts(e).VideoCodec = v;
}
void SetAudioCodec(TEngine& e, const std::string&, const std::string& v)
{
    if (!v.empty()) Opts(e).AudioCodec = v;
}
void SetSubtitleCodec(TEngine& e, const std::string&, const std::string& v)
{
    if (!v.empty()) Opts(e).SubtitleCodec = v;
}
void SetDataCodec(TEngine& e, const std::string&, const std::string& v)
{
    if (!v.empty()) Opts(e).DataCodec = v;
}

// ---- Maps, metadata, new streams, filters ----

void AddStreamMap(TEngine& e, const std::string&, const std::string& v) { Sets(e).StreamMaps.push_back(ParseStreamMap(v)); }

void AddMetadataMap(TEngine& e, const std::string&, const std::string& v)
{
    // A map that names a type turns off that type's automatic copying. For example, "0,s:0,0,s:1"
    // maps input 0 stream 1's metadata to output 0 stream 0 and stops the automatic copy of stream
    // metadata.
    TMetadataMap map = ParseMetadataMap(v);
    TEngineSettings& s = Sets(e);
    for (char type : {map.Output.Type, map.Input.Type}) {
        if (type == 'g') s.CopyGlobalMetadata = false;
        if (type == 's') s.CopyStreamMetadata = false;
        if (type == 'c') s.CopyChapterMetadata = false;
    }
    s.MetadataMaps.push_back(map);
}

void AddMetaDataMap(TEngine& e, const std::string& n, const std::string& v)
{
    // Old spelling, parsed the same way after a warning.
    Log(llWarning, "-map_meta_data is deprecated and will be removed soon. Use -map_metadata instead.");
    AddMetadataMap(e, n, v);
}

void AddChapterMap(TEngine& e, const std::string&, const std::string& v)
{
    Sets(e).ChapterMaps.push_back(ParseChapterMap(v));
}

void AddMetadata(TEngine& e, const std::string&, const std::string& v)
{
    size_t equals = v.find('=');
    // The value must be "key=value". "=x" is refused for its empty key, while "key=" stores an
    // empty value.
    if (equals == std::string::npos) throw FFmpegException("Missing =");
    if (equals == 0) throw FFmpegException("wrong parameter of metadata");
    Opts(e).Metadata.emplace_back(v.substr(0, equals), v.substr(equals + 1));
}

void AddStreamId(TEngine& e, const std::string& n, const std::string& v)
{
    size_t colon = v.find(':');
    int index = 0, id = 0;
    // Needs "index:value" with two integers and an index that is not negative; "0:257" gives
    // stream 0 the id 257.
    if (colon == std::string::npos || !TryStrToInt(v.substr(0, colon), index) || !TryStrToInt(v.substr(colon + 1), id) ||
        index < 0)
        throw FFmpegException(
            Format("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"", v, n));
    Opts(e).StreamIds.emplace_back(index, id);
}

// Each "new" option adds a stream of its type to the output opened last; the value is not read.
void NewVideo(TEngine& e, const std::string&, const std::string&) { e.AddStreamToLastOutput(AVMEDIA_TYPE_VIDEO); }
void NewAudio(TEngine& e, const std::string&, const std::string&) { e.AddStreamToLastOutput(AVMEDIA_TYPE_AUDIO); }
void NewSubtitle(TEngine& e, const std::string&, const std::string&) { e.AddStreamToLastOutput(AVMEDIA_TYPE_SUBTITLE); }
void NewData(TEngine& e, const std::string&, const std::string&) { e.AddStreamToLastOutput(AVMEDIA_TYPE_DATA); }

void AddBitstreamFilter(std::vector<std::string>& chain, const std::string& v)
{
    // The filter name is the part before '='; arguments after it stay in the stored text. An empty
    // name is ignored, and a name that av_bsf_get_by_name does not know throws.
    std::string name = v.substr(0, v.find('='));
    if (name.empty()) return;
    if (!ff::av_bsf_get_by_name(name.c_str())) throw FFmpegException("Unknown bitstream filter " + name);
    chain.push_back(v);
}
void AddAudioBsf(TEngine& e, const std::string&, const std::string& v) { AddBitstreamFilter(Opts(e).AudioBitstreamFilters, v); }
void AddVideoBsf(TEngine& e, const std::string&, const std::string& v) { AddBitstreamFilter(Opts(e).VideoBitstreamFilters, v); }
void AddSubtitleBsf(TEngine& e, const std::string&, const std::string& v)
{
    AddBitstreamFilter(Opts(e).SubtitleBitstreamFilters, v);
}

// ApplyTarget gets "ntsc" as its third argument.
void SetTarget(TEngine& e, const std::string&, const std::string& v) { ApplyTarget(e, v, "ntsc"); }

void ReadPreset(TEngine& e, const std::string& n, const std::string& v)
{
    // Needs both a name and a file name. apre, vpre, spre and fpre all read a preset file in the
    // same way.
    if (!n.empty() && !v.empty()) ApplyPresetFile(e, v);
}

// "+scan_offset" among the flags was the MPEG-2 encoder's; it is now its own option.
void SetFlags(TEngine& e, const std::string& n, const std::string& v)
{
    std::string flags = v;
    // Only the first "+scan_offset" is handled. Its 12 characters are cut from the text and set as
    // a private video option instead.
    size_t at = flags.find("+scan_offset");
    if (at != std::string::npos) {
        flags.erase(at, 12);
        Log(llVerbose, "Flag \"+scan_offset\" is set as the encoder's option \"scan_offset\"");
        Opts(e).PrivateVideoOptions.emplace_back("scan_offset", "1");
    }
    // Whatever remains goes through the generic option path; if nothing remains, no flags are set.
    if (!flags.empty()) e.SetGenericOption(n, flags);
}

// In the order the command-line transcoder looked its names up; "flags" is
// this engine's own, for the MPEG-2 flag FFmpeg moved.
const std::vector<TOptionDef> Table = {
    {"L", DoNothing}, {"h", DoNothing}, {"version", DoNothing}, {"formats", DoNothing}, {"codecs", DoNothing},
    {"bsfs", DoNothing}, {"protocols", DoNothing}, {"filters", DoNothing}, {"loglevel", SetLogLevel},
    {"f", SetFormat}, {"i", DoNothing}, {"y", DoNothing}, {"map", AddStreamMap}, {"map_meta_data", AddMetaDataMap},
    {"map_metadata", AddMetadataMap}, {"map_chapters", AddChapterMap}, {"t", SetRecordingTime}, {"fs", SetFileSize},
    {"ss", SetStartTime}, {"itsoffset", SetInputOffset}, {"itsscale", SetTimeScale}, {"timestamp", SetTimestamp},
    {"metadata", AddMetadata}, {"dframes", SetDataFrames}, {"benchmark", DoNothing}, {"timelimit", TimeLimit},
    {"dump", SetDump}, {"hex", SetHexDump}, {"re", SetRealTime}, {"loop_input", SetLoopInput},
    {"loop_output", SetLoopOutput}, {"v", SetVerbose}, {"target", SetTarget}, {"threads", SetThreads},
    {"vsync", SetVideoSync}, {"async", SetAudioSync}, {"adrift_threshold", SetDrift}, {"copyts", SetCopyTs},
    {"copytb", SetCopyTb}, {"shortest", SetShortest}, {"dts_delta_threshold", SetDtsDelta},
    {"programid", SetProgramID}, {"xerror", SetExitOnError}, {"copyinkf", SetCopyInKf}, {"b", SetBitrate},
    {"vb", SetBitrate}, {"vframes", SetVideoFrames}, {"r", SetFrameRate}, {"s", SetFrameSize}, {"aspect", SetAspect},
    {"pix_fmt", SetPixelFormat}, {"bits_per_raw_sample", SetRawBits}, {"croptop", RemovedCrop},
    {"cropbottom", RemovedCrop}, {"cropleft", RemovedCrop}, {"cropright", RemovedCrop}, {"padtop", RemovedPad},
    {"padbottom", RemovedPad}, {"padleft", RemovedPad}, {"padright", RemovedPad}, {"padcolor", RemovedPad},
    {"intra", SetIntra}, {"vn", SetVideoOff}, {"vdt", SetVideoDiscard}, {"qscale", SetQScale},
    {"rc_override", SetRcOverride}, {"vcodec", SetVideoCodec}, {"me_threshold", SetMeThreshold},
    {"sameq", SetSameQuant}, {"pass", SetPass}, {"passlogfile", SetPassLogFile}, {"deinterlace", SetDeinterlace},
    {"psnr", SetPsnr}, {"vstats", SetVstats}, {"vstats_file", SetVstatsFile}, {"vhook", AddVideoHook},
    {"vfilters", SetVideoFilters}, {"vf", SetVideoFilters}, {"intra_matrix", SetIntraMatrix},
    {"inter_matrix", SetInterMatrix}, {"top", SetTop}, {"dc", SetDC}, {"vtag", SetVideoTag}, {"newvideo", NewVideo},
    {"vlang", SetVideoLanguage}, {"qphist", SetQpHistogram}, {"force_fps", SetForceFps}, {"streamid", AddStreamId},
    {"force_key_frames", SetForcedKeys}, {"ab", SetBitrate}, {"aframes", SetAudioFrames}, {"aq", SetAudioQuality},
    {"ar", SetSampleRate}, {"ac", SetChannels}, {"an", SetAudioOff}, {"acodec", SetAudioCodec},
    {"atag", SetAudioTag}, {"vol", SetVolume}, {"newaudio", NewAudio}, {"alang", SetAudioLanguage},
    {"sample_fmt", SetSampleFormat}, {"sn", SetSubtitleOff}, {"scodec", SetSubtitleCodec},
    {"newsubtitle", NewSubtitle}, {"slang", SetSubtitleLanguage}, {"stag", SetSubtitleTag}, {"newdata", NewData},
    {"vc", SetChannel}, {"tvstd", SetTVStandard}, {"isync", SetInputSync}, {"muxdelay", SetMuxDelay},
    {"muxpreload", SetMuxPreload}, {"absf", AddAudioBsf}, {"vbsf", AddVideoBsf}, {"sbsf", AddSubtitleBsf},
    {"apre", ReadPreset}, {"vpre", ReadPreset}, {"spre", ReadPreset}, {"fpre", ReadPreset}, {"dcodec", SetDataCodec},
    {"flags", SetFlags},
};

}

const std::vector<TOptionDef>& OptionTable()
{
    // Handlers appear in the order of Table.
    return Table;
}

const TOptionDef* FindOption(const std::string& name)
{
    // Linear search; the first entry with the name wins, and nullptr means the name is not in the
    // table.
    for (const TOptionDef& def : Table)
        if (name == def.Name) return &def;
    return nullptr;
}

bool FlagValue(const std::string& value)
{
    // Only exactly "0" is false: empty text and "no" both count as true.
    return value != "0";
}

int64_t ParseTimeOrFail(const std::string& context, const std::string& text, bool isDuration)
{
    int64_t time = 0;
    // isDuration chooses the parser's duration mode over its date mode, and the message names
    // which one failed.
    if (ff::av_parse_time(&time, text.c_str(), isDuration ? 1 : 0) < 0)
        throw FFmpegException(
            Format("Invalid %s specification for %s: %s", isDuration ? "duration" : "date", context, text));
    return time;
}

bool ParseFrameSize(const std::string& text, int& width, int& height)
{
    int w = 0, h = 0;
    // Zero or negative sizes are refused, and width and height change only on success.
    if (ff::av_parse_video_size(&w, &h, text.c_str()) < 0 || w < 1 || h < 1) return false;
    width = w;
    height = h;
    return true;
}

bool ParseFrameRate(const std::string& text, AVRational& rate)
{
    AVRational parsed = {0, 1};
    // Both parts must be positive; the rate changes only on success.
    if (ff::av_parse_video_rate(&parsed, text.c_str()) < 0 || parsed.num <= 0 || parsed.den <= 0) return false;
    rate = parsed;
    return true;
}

double ParseAspectRatio(const std::string& text)
{
    // Either "w:h" or "w/h" with positive integers, where only the width's digits may come before
    // the separator. "4/3" gives 1.333…; text after the height is not checked.
    size_t split = text.find_first_of(":/");
    if (split != std::string::npos) {
        char* end = nullptr;
        long width = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str() + split) return 0;
        long height = std::strtol(end + 1, &end, 10);
        return width > 0 && height > 0 ? double(width) / height : 0;
    }
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // A plain number must be positive and fill the whole text: "1.5" gives 1.5, and "1.5x" gives
    // 0.
    return end && !*end && value > 0 ? value : 0;
}

int64_t ParseBitrate(const std::string& text)
{
    if (text.empty()) return -1;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || value < 0) return -1;
    std::string suffix = end;
    // The suffix k or K, M or G scales by 1e3, 1e6 or 1e9, so "1.5M" gives 1500000. Any other
    // suffix, empty text, no number or a negative value gives -1.
    double scale = suffix.empty() ? 1 : suffix == "k" || suffix == "K" ? 1e3 : suffix == "M" ? 1e6 : suffix == "G" ? 1e9 : -1;
    if (scale < 0) return -1;
    return std::llround(value * scale);
}

int ParseMatrix(const std::string& text, std::vector<uint16_t>& matrix)
{
    // Reads into a copy, so the target stays unchanged on error.
    std::vector<uint16_t> values(64, 0);
    const char* p = text.c_str();
    for (int i = 0; i < 64; ++i) {
        // atoi stops at the comma, so "8,16,…" reads 8 and then 16.
        values[i] = static_cast<uint16_t>(std::atoi(p));
        if (i == 63) break;
        p = std::strchr(p, ',');
        // With too few numbers, returns the index of the last one read: ten numbers give 9.
        if (!p) return i;
        ++p;
    }
    matrix = values;
    return -1;
}

bool ParseCodecTag(const std::string& text, uint32_t& tag)
{
    char* end = nullptr;
    // A number in any C base that fills the whole text, such as "0x31", wins. Empty text falls
    // through to the length check and fails.
    unsigned long number = std::strtoul(text.c_str(), &end, 0);
    if (!text.empty() && end && !*end) {
        tag = static_cast<uint32_t>(number);
        return true;
    }
    if (text.size() != 4) return false;
    // Exactly four characters are packed with the first one in the lowest byte.
    tag = MKTAG(text[0], text[1], text[2], text[3]);
    return true;
}
