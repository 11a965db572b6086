#pragma once
// The engine's options, taken by name as the command-line transcoder took
// them. Most belong to the next file opened (TEngineOptions: cleared once
// that file is open, so nothing leaks into the file after it); a few are the
// engine's own for the whole run (TEngineSettings). Names FFmpeg 5.1 no
// longer has are given their nearest meaning, each with a log line.
#include "AVUtilStubs.h"
#include "Exceptions.h"

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The engine's fatal errors; the message is the engine's text.
TVM_DECLARE_EXCEPTION(FFmpegException, Exception);

using TOptionPairs = std::vector<std::pair<std::string, std::string>>;

// The options of the next file, input or output.
struct TEngineOptions {
    std::string FormatName;  // "f"
    // "copy": the stream is copied, not encoded.
    std::string VideoCodec, AudioCodec, SubtitleCodec, DataCodec;
    uint32_t VideoTag = 0, AudioTag = 0, SubtitleTag = 0;
    int FrameWidth = 0, FrameHeight = 0;  // 0: the input's
    AVRational FrameRate = {0, 0};  // 0: the input's
    double AspectRatio = 0;  // of the frame; 0: the input's pixels
    AVPixelFormat PixelFormat = AV_PIX_FMT_NONE;
    AVSampleFormat SampleFormat = AV_SAMPLE_FMT_NONE;
    std::string VideoFilters;
    int AudioChannels = -1, AudioSampleRate = -1;
    int AudioVolume = 256;
    bool VideoDisable = false, AudioDisable = false, SubtitleDisable = false;
    int AudioSyncMethod = 0;
    double AudioDriftThreshold = 0.1;  // seconds
    int VideoSyncMethod = -1;
    // An input: where reading starts and the program kept. An output: what
    // comes before the start time is skipped, and times count from there.
    int64_t StartTime = AV_NOPTS_VALUE, RecordingTime = AV_NOPTS_VALUE;
    int ProgramID = -1;
    // An input: added to its times ("itsoffset"), and per stream a factor
    // ("itsscale").
    int64_t InputTimeOffset = 0;
    std::vector<std::pair<int, double>> TimeScales;
    bool LoopInput = false;
    int LoopOutput = -1;
    double MuxDelay = 0.7, MuxPreload = 0.5;
    // By media type: video, audio, data, subtitle.
    int FrameLimits[4] = {INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    int64_t FileSizeLimit = 0;  // bytes; 0 none
    double QScale = 0;  // 0: none
    double AudioQuality = -99999;  // "aq"; below -99999 none
    bool Intra = false, Deinterlace = false, Psnr = false, SameQuant = false, ForceFps = false;
    int Pass = 0;
    int Top = -1, DCPrecision = 0, MeThreshold = 0, BitsPerRawSample = 0, VideoDiscard = 0;
    std::string RcOverride, ForcedKeyFrames, Threads;
    std::vector<uint16_t> IntraMatrix, InterMatrix;
    std::string VideoLanguage, AudioLanguage, SubtitleLanguage;
    // (stream index, id) of "streamid".
    std::vector<std::pair<int, int>> StreamIds;
    // The bitstream filters of each kind's next stream.
    std::vector<std::string> VideoBitstreamFilters, AudioBitstreamFilters, SubtitleBitstreamFilters;
    // Written into the output file's metadata.
    TOptionPairs Metadata;
    // Options of the video encoder's own, handed over when it opens.
    TOptionPairs PrivateVideoOptions;
};

// Calls Visit with the matching fields of each of Options, for every option
// that holds for the whole run whichever file it was given with: the
// recording time, the frame and size limits, the sync methods.
template <typename TVisit, typename... TOptions>
void VisitRunOptions(TVisit visit, TOptions&... options)
{
    visit(options.RecordingTime...);
    for (int type = 0; type < 4; ++type) visit(options.FrameLimits[type]...);
    visit(options.FileSizeLimit...);
    visit(options.VideoSyncMethod...);
    visit(options.AudioSyncMethod...);
    visit(options.AudioDriftThreshold...);
}

// "map": an input stream for the next output stream, and the stream it syncs to.
struct TStreamMap {
    int File = 0, Stream = 0, SyncFile = 0, SyncStream = 0;
};

// One side of "map_metadata": 'g' a file's own, 's' a stream's, 'c' a
// chapter's, 'p' a program's metadata.
struct TMetadataSpec {
    int File = 0;
    char Type = 'g';
    int Index = 0;
};

struct TMetadataMap {
    TMetadataSpec Output, Input;
};

// What the engine keeps for the whole run, whichever file the option came with.
struct TEngineSettings {
    bool Dump = false, HexDump = false, RealTime = false, CopyTimestamps = false, CopyTimeBase = false;
    bool Shortest = false, ExitOnError = false, InputSync = false, QpHistogram = false;
    int CopyInitialNonKey = 0;
    double DtsDeltaThreshold = 10.0;  // seconds
    std::string VstatsFile;
    std::string PassLogFile;  // empty: "ffmpeg2pass"
    std::vector<TStreamMap> StreamMaps;
    std::vector<TMetadataMap> MetadataMaps;
    std::vector<std::pair<int, int>> ChapterMaps;  // (output, input)
    bool CopyGlobalMetadata = true, CopyStreamMetadata = true, CopyChapterMetadata = true;
};

class TCustomFFmpeg;

// One option the engine knows: its name and the handler that takes it.
struct TOptionDef {
    const char* Name;
    void (*Handler)(TCustomFFmpeg& engine, const std::string& name, const std::string& value);
};

// The engine's own options, in the order they are looked up.
const std::vector<TOptionDef>& OptionTable();
const TOptionDef* FindOption(const std::string& name);

// Flags are set unless the value is exactly "0".
bool FlagValue(const std::string& value);
// av_parse_time; Invalid ("Invalid duration specification for t: x") raises.
int64_t ParseTimeOrFail(const std::string& context, const std::string& text, bool isDuration);
// "<a>x<b>" or an abbreviation FFmpeg knows ("vga", "pal", ...).
bool ParseFrameSize(const std::string& text, int& width, int& height);
// "25", "30000/1001", "29.97", "ntsc"...
bool ParseFrameRate(const std::string& text, AVRational& rate);
// "4:3" (a height of 0 or less gives 0), "16/9" or a number; 0 when the text is none.
double ParseAspectRatio(const std::string& text);
// A bit rate with the suffixes k, M, G: "1150k" is 1150000; -1 for none.
int64_t ParseBitrate(const std::string& text);
// 64 comma-separated numbers; the index of the number after which a comma
// is missing, or -1 when all 64 are there.
int ParseMatrix(const std::string& text, std::vector<uint16_t>& matrix);
// A number, or exactly four characters read as a little-endian 32-bit
// value; False for anything else.
bool ParseCodecTag(const std::string& text, uint32_t& tag);
