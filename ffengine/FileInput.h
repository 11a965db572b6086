#pragma once
// An input file on disk (or a named pipe): its demuxer opened with the
// options given for it, every stream described, the packets left to the
// engine to read and decode.
#include "AVFormatStubs.h"
#include "ProgramInput.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using TBeforeStreamInfo = std::function<void(AVFormatContext* context)>;

class TFileInput : public TEngineInput {
public:
    TFileInput() = default;
    ~TFileInput() override { ReadClose(); }
    TFileInput(const TFileInput&) = delete;
    TFileInput& operator=(const TFileInput&) = delete;

    // How to open: the file's format (empty: found from the file), the
    // demuxer's options, the position to start at in microseconds from the
    // file's start, the one program to keep (-1: any), whether video
    // packets below a discard level are dropped ("vdt"), and the check of
    // blocking reads.
    struct TChoice {
        std::string Format;
        AVDictionary* Options = nullptr;
        // Options that may be the demuxer's own ("sample_rate" of raw
        // sound, which a codec knows too): each one the general format
        // options lack is handed to the demuxer.
        std::vector<std::pair<std::string, std::string>> DemuxerOptions;
        int64_t StartTime = AV_NOPTS_VALUE;
        int ProgramID = -1;
        int VideoDiscard = 0;
        AVIOInterruptCB Interrupt = {nullptr, nullptr};
    };

    // Opens the file: 0 or a negative FFmpeg code with ErrorText. Before
    // runs between the opening and the reading of the streams' parameters.
    // A failed seek is logged and reading starts at the beginning.
    int Open(const std::wstring& fileName, const TChoice& choice, const TBeforeStreamInfo& before);
    const std::string& ErrorText() const { return errorText_; }
    // Microseconds to add to the file's times so that they count from where
    // reading started (0 with copied time stamps).
    int64_t StartOffset(bool copyTimestamps) const;
    // Where a seek landed: decoded data before this (microseconds from the
    // start) belongs to the skipped part.
    bool Seeked() const { return seeked_; }

    std::vector<TProgramStreamInfo> Streams() const override;
    AVFormatContext* Context() const override { return context_; }
    int ReadNextFrame(AVFrame*, int&) override { return AVERROR_EOF; }
    void ReadClose() override;
    int64_t Duration() const override;

private:
    int Fail(int code, const std::string& message);
    int KeepProgram(int programId);
    void SeekTo(const std::string& name, int64_t position);

    AVFormatContext* context_ = nullptr;
    AVIOContext* pipe_ = nullptr;  // our own reader of a named pipe
    int64_t startTime_ = 0;  // microseconds of the file's clock
    bool seeked_ = false;
    std::string errorText_;
};
