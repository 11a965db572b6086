#pragma once
// One stream of an input as the run sees it: whether an output takes it,
// its decoder, and its clock: the time of the data being decoded and the
// time predicted for the next.
#include "AVCodecStubs.h"
#include "AVFormatStubs.h"
#include "FFUtils.h"
#include "ProgramInput.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

struct TInputStream {
    int File = 0, Index = 0;  // input file number, stream number in it
    TProgramStreamInfo Info;
    AVStream* Stream = nullptr;  // a file's stream; null when the program feeds it
    AVCodecContext* Decoder = nullptr;
    // Not taken by any output: its packets are dropped unread.
    bool Discard = true;
    bool DecodingNeeded = false;
    int64_t Pts = 0;  // microseconds
    int64_t NextPts = AV_NOPTS_VALUE;
    bool PastRecordingTime = false;
    // Microseconds at which reading the stream ends; INT64_MAX none.
    int64_t RecordingLimit = INT64_MAX;
    int FrameCount = 0;  // decoded pictures
    // A packet that held more than one frame was reported.
    bool MultiPacketWarned = false;
    int64_t RealTimeStart = 0;  // av_gettime() when reading began ("re")

    TInputStream() = default;
    ~TInputStream();
    TInputStream(const TInputStream&) = delete;
    TInputStream& operator=(const TInputStream&) = delete;
};

// Opens the stream's decoder: the one named (ForcedName, from the input's
// "vcodec", "acodec", "scodec") or FFmpeg's for its codec, with the codec
// options given with the input (Codecs, may be null). Raises
// FFmpegException "Decoder (codec id %d) not found for input stream #%d.%d
// (%s)" or "Error while opening decoder for input stream #%d.%d (%s)".
void OpenDecoder(TInputStream& stream, const std::string& forcedName, const TOptionContext* codecs);

// A decoded picture or sound, with pts in microseconds; a subtitle as
// FFmpeg's record, with the packet's time in microseconds.
using TDecodedFrame = std::function<void(AVFrame* frame)>;
using TDecodedSubtitle = std::function<void(AVSubtitle* subtitle, int64_t pts)>;

// Decodes Packet (null drains the decoder at the end) and keeps the
// stream's clock; each result goes to Frame or Subtitle. 0, or -1 when the
// packet could not be decoded. A packet of several frames is reported once
// at Verbose 1, every time above.
int DecodePacket(TInputStream& stream, const AVPacket* packet, AVFrame* work, const TDecodedFrame& frame,
                 const TDecodedSubtitle& subtitle, int verbose);
// Advances the clock of a stream that is not decoded past Packet.
void SkipPacket(TInputStream& stream, const AVPacket* packet);
