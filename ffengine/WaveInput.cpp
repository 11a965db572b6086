/*
 * Feeds PCM audio from a program-side adapter into the engine. Each TWaveInputAdapter adds itself
 * to a process-wide set when built and leaves it when destroyed, so an address read from options,
 * and the adapter a reader holds, is checked against that set before use. ReadHeader parses the
 * options, links the reader's info to the adapter and calls OnReadHeader. Each ReadFrame asks
 * OnReadWaveData for up to one packet of bytes and turns its whole samples into an AVFrame.
 * ReadClose unlinks the adapter and calls OnReadClose.
 */
#include "WaveInput.h"

#include "SysUtils.h"
#include "Threads.h"

#include <vector>

namespace {

TLiveAdapters<TWaveInputAdapter>& LiveAdapters()
{
    // Built on first use, so even an adapter made during static initialisation finds it.
    static TLiveAdapters<TWaveInputAdapter> adapters;
    return adapters;
}

}

TWaveInputAdapter::TWaveInputAdapter(TComponent* owner) : TFFBaseComponent(owner)
{
    LiveAdapters().Add(this);
}

TWaveInputAdapter::~TWaveInputAdapter()
{
    LiveAdapters().Remove(this);
}

TWaveInputAdapter* TWaveInputAdapter::Find(int64_t address)
{
    return LiveAdapters().Find(address);
}

int TWaveInputReader::ReadHeader(const std::string& optionString)
{
    // Closing first unlinks any adapter that an earlier header linked.
    ReadClose();
    info_ = TInputWaveInfo();
    bool adapterGiven = false;
    for (const auto& [key, value] : SplitInputOptions(optionString)) {
        int64_t number = 0;
        // A value that is not a number in int range makes the adapter count as not given, and
        // gives the others their defaults of 44100, 2 and 16. When a key is repeated, the last one
        // wins; unknown keys are ignored.
        bool isNumber = ParseDecimal(value, number) && number >= INT_MIN && number <= INT_MAX;
        if (key == "adapter" || key == "a") {
            adapterGiven = isNumber;
            info_.Adapter = isNumber ? TWaveInputAdapter::Find(number) : nullptr;
        } else if (key == "samplerate" || key == "r") {
            info_.SampleRate = isNumber ? static_cast<int>(number) : 44100;
        } else if (key == "channels" || key == "c") {
            info_.Channels = isNumber ? static_cast<int>(number) : 2;
        } else if (key == "sampleformat" || key == "f") {
            info_.BitsPerSample = isNumber ? static_cast<int>(number) : 16;
        }
    }
    if (!adapterGiven || !info_.Adapter) return InputError(AVERROR(EINVAL), "Invalid WaveInputAdapter\n");
    if (info_.SampleRate <= 0) return InputError(AVERROR(EINVAL), Format("Invalid sample rate %d\n", info_.SampleRate));
    if (info_.Channels <= 0 || info_.Channels > 64)
        return InputError(AVERROR(EINVAL), Format("Invalid channels number %d\n", info_.Channels));
    switch (info_.BitsPerSample) {
    case 8: info_.CodecID = AV_CODEC_ID_PCM_U8, info_.SampleFormat = AV_SAMPLE_FMT_U8; break;
    case 16: info_.CodecID = AV_CODEC_ID_PCM_S16LE, info_.SampleFormat = AV_SAMPLE_FMT_S16; break;
    // 24-bit samples are delivered as S32 and widened by StoreSamples.
    case 24: info_.CodecID = AV_CODEC_ID_PCM_S24LE, info_.SampleFormat = AV_SAMPLE_FMT_S32; break;
    case 32: info_.CodecID = AV_CODEC_ID_PCM_S32LE, info_.SampleFormat = AV_SAMPLE_FMT_S32; break;
    default: return InputError(AVERROR(EINVAL), Format("Invalid sample format %d\n", info_.BitsPerSample));
    }
    info_.PacketSize = BlockAlign() * 1024;
    // Through WaveInfo the adapter sees this reader's info until ReadClose clears it.
    info_.Adapter->WaveInfo = &info_;
    open_ = true;
    if (info_.Adapter->OnReadHeader) info_.Adapter->OnReadHeader(info_.Adapter);
    return 0;
}

void TWaveInputReader::StoreSamples(AVFrame* frame, const uint8_t* data, int bytes) const
{
    if (info_.BitsPerSample != 24) {
        memcpy(frame->data[0], data, static_cast<size_t>(bytes));
        return;
    }
    auto* target = reinterpret_cast<int32_t*>(frame->data[0]);
    // Each group of three little-endian bytes goes to the top of a 32-bit sample with a zero low
    // byte, so 01 02 03 becomes 0x03020100.
    for (int i = 0; i + 2 < bytes; i += 3)
        *target++ = static_cast<int32_t>(uint32_t(data[i]) << 8 | uint32_t(data[i + 1]) << 16 |
                                         uint32_t(data[i + 2]) << 24);
}

int TWaveInputReader::ReadFrame(AVFrame* frame)
{
    if (!open_) return AVERROR_EOF;
    TWaveInputAdapter* adapter = info_.Adapter;
    // The adapter may have been destroyed since ReadHeader, so it is used only while the live set
    // still holds it.
    if (TWaveInputAdapter::Find(reinterpret_cast<intptr_t>(adapter)) != adapter)
        return InputError(AVERROR(EINVAL), "Invalid WaveInputAdapter\n");
    info_.PacketCount += 1;
    // The time comes from the bytes delivered before this piece. For 16-bit stereo at 44100,
    // 176400 bytes give 1000000 / 2 * 176400 / 88200 = 1000000 microseconds.
    info_.PTS = 1000000 / (info_.BitsPerSample / 8) * info_.TotalBytes / (int64_t(info_.SampleRate) * info_.Channels);
    std::vector<uint8_t> piece(static_cast<size_t>(info_.PacketSize));
    int result = adapter->OnReadWaveData ? adapter->OnReadWaveData(adapter, piece.data(), &info_) : -1;
    if (result < 0) {
        InputLog(AV_LOG_INFO, Format("reading wave data return %d\n", result));
        return result;
    }
    if (result > info_.PacketSize) {
        InputLog(AV_LOG_ERROR, Format("reading wave data return %d, more than %d\n", result, info_.PacketSize));
        result = info_.PacketSize;
    }
    // A trailing partial sample frame is dropped and not added to TotalBytes; zero whole samples
    // means "try again".
    int samples = result / BlockAlign();
    if (samples == 0) return AVERROR(EAGAIN);
    frame->format = info_.SampleFormat;
    frame->sample_rate = info_.SampleRate;
    frame->nb_samples = samples;
    ff::av_channel_layout_default(&frame->ch_layout, info_.Channels);
    int error = ff::av_frame_get_buffer(frame, 0);
    if (error < 0) {
        ff::av_frame_unref(frame);
        RaiseReadFailure(Format("Sound of the wave input could not be read: no buffer for %d samples", samples), error);
    }
    StoreSamples(frame, piece.data(), samples * BlockAlign());
    frame->pts = info_.PTS;
    info_.TotalBytes += samples * BlockAlign();
    return 0;
}

void TWaveInputReader::ReadClose()
{
    if (!open_) return;
    open_ = false;
    // The adapter may be gone by now. WaveInfo is cleared only while it still points here, because
    // another reader may have linked the same adapter since.
    TWaveInputAdapter* adapter = TWaveInputAdapter::Find(reinterpret_cast<intptr_t>(info_.Adapter));
    if (!adapter) return;
    if (adapter->WaveInfo == &info_) adapter->WaveInfo = nullptr;
    if (adapter->OnReadClose) adapter->OnReadClose(adapter);
}

TProgramStreamInfo TWaveInputReader::StreamInfo() const
{
    TProgramStreamInfo info;
    info.Type = AVMEDIA_TYPE_AUDIO;
    info.SampleRate = info_.SampleRate;
    info.Channels = info_.Channels;
    AVChannelLayout layout;
    ff::av_channel_layout_default(&layout, info_.Channels);
    info.ChannelMask = ChannelMaskOf(layout);
    info.SampleFormat = static_cast<AVSampleFormat>(info_.SampleFormat);
    return info;
}
