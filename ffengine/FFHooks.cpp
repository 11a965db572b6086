/*
 * Runs one engine's hooks on its sound and pictures. AudioIn hands samples to the audio hook
 * interleaved, and copies any changes back into planar buffers. VideoIn runs the frame-input hook,
 * then the video-input hook through a bitmap conversion, or the plug-ins when there is no such
 * hook. VideoOut does the same on the output side and then hands the picture to DeliverPreview,
 * which is throttled by PreviewInterval under a lock shared by all engines. A hook whose
 * conversion fails is cleared for the rest of the run.
 */
#include "FFHooks.h"

#include "FFLog.h"
#include "FFmpeg.h"
#include "Threads.h"

#include <climits>
#include <cstring>

namespace {

// One preview picture made at a time across the engines. It is handed over
// outside the lock: the handover may wait for the GUI thread, where an engine
// running there may be waiting for the lock.
TCriticalSection& PreviewLock()
{
    static TCriticalSection lock;
    return lock;
}

}

bool MakeHookWritable(AVFrame* picture)
{
    // av_frame_make_writable copies the planes only when their buffers are shared.
    if (ff::av_frame_make_writable(picture) >= 0) return true;
    FFLogger().Log(nullptr, llError, "hook buf malloc error.");
    return false;
}

TEngineHooks::~TEngineHooks()
{
    Clear();
}

void TEngineHooks::Clear()
{
    ReleaseFrameHooks(Plugins);
    // The previewer is this engine's own and only its run shows pictures in
    // it: freeing it takes no lock.
    previewer_.reset();
}

void TEngineHooks::SetHookBitsPerPixel(int bits)
{
    hookConverter_.SetBitsPixel(bits);
    previewConverter_.SetBitsPixel(bits);
}

bool TEngineHooks::OutputSideActive() const
{
    // The window needs no handler, but the bitmap switch counts only when OnPreviewBitmap is set.
    return OnFrameOutputHook || OnVideoOutputHook || ((Preview & pvBitmap) && OnPreviewBitmap) || (Preview & pvWindow);
}

void TEngineHooks::AudioIn(AVFrame* samples)
{
    if (!OnAudioHook) return;
    auto format = static_cast<AVSampleFormat>(samples->format);
    int channels = samples->ch_layout.nb_channels;
    int bytes = ff::av_get_bytes_per_sample(format);
    // For example, 1024 samples of 2-byte sound in 2 channels give 4096 bytes.
    int size = samples->nb_samples * bytes * channels;
    // av_get_packed_sample_fmt gives the packed counterpart of a planar format and leaves a packed
    // one unchanged.
    if (!ff::av_sample_fmt_is_planar(format) || channels == 1) {
        // One plane of one channel is already interleaved.
        OnAudioHook(engine_, samples->data[0], samples->pts, size, samples->sample_rate, channels,
                    ff::av_get_packed_sample_fmt(format));
        return;
    }
    // Planar sound goes to the hook interleaved, and what it made of it back.
    interleaved_.resize(size);
    // Sample i of channel c goes to (i*channels+c)*bytes. For stereo 16-bit sound, sample 3 of
    // channel 1 lands at byte (3*2+1)*2 = 14.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples->nb_samples; ++i)
            std::memcpy(&interleaved_[(size_t(i) * channels + c) * bytes], samples->extended_data[c] + size_t(i) * bytes, bytes);
    OnAudioHook(engine_, interleaved_.data(), samples->pts, size, samples->sample_rate, channels,
                ff::av_get_packed_sample_fmt(format));
    // Copied back so the hook's changes reach the planes that are encoded.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples->nb_samples; ++i)
            std::memcpy(samples->extended_data[c] + size_t(i) * bytes, &interleaved_[(size_t(i) * channels + c) * bytes], bytes);
}

bool TEngineHooks::ToBitmap(TFormatConverter& converter, const AVFrame* picture)
{
    return converter.ToRGB(picture->data, picture->linesize, static_cast<AVPixelFormat>(picture->format), true,
                           picture->height, picture->width);
}

bool TEngineHooks::CallVideoHook(TEngineVideoHook& hook, TFormatConverter& converter, AVFrame* picture,
                                 int frameNumber, int64_t pts)
{
    bool update = true, disable = false, ready = false;
    if (!ToBitmap(converter, picture)) {
        FFLogger().Log(engine_, llError, converter.LastError());
        disable = true;
    } else {
        try {
            hook(engine_, &converter.Bitmap(), frameNumber, pts, update, disable);
        } catch (const Exception& e) {
            FFLogger().Log(engine_, llError, "Error occurs VideoHook event: " + e.Message());
            // A hook that threw does not write its bitmap back. It stays on unless it set disable
            // before throwing.
            update = false;
        }
        if (update) {
            converter.CopyFromBitmap();
            if (!converter.FromRGB(picture->data, picture->linesize, static_cast<AVPixelFormat>(picture->format),
                                   picture->height, picture->width)) {
                FFLogger().Log(engine_, llError, converter.LastError());
                disable = true;
            } else {
                ready = true;
            }
        }
    }
    // The reference is this object's own member, so clearing it switches the hook off for every
    // later picture.
    if (disable) hook = nullptr;
    return ready;
}

void TEngineHooks::VideoIn(AVFrame* picture, int frameCount)
{
    // The frame hook runs first, so the video hook's bitmap shows its changes.
    if (OnFrameInputHook) OnFrameInputHook(engine_, picture, frameCount, picture->pts);
    if (OnVideoInputHook)
        CallVideoHook(OnVideoInputHook, hookConverter_, picture, frameCount, picture->pts);
    else if (!Plugins.empty()) {
        TFramePicture record;
        // The plug-ins get the picture's own plane pointers, so what they write lands in the
        // picture.
        for (int plane = 0; plane < 4; ++plane) {
            record.Data[plane] = picture->data[plane];
            record.LineSize[plane] = picture->linesize[plane];
        }
        ProcessFrameHooks(Plugins, &record, picture->format, picture->width, picture->height, picture->pts);
    }
}

void TEngineHooks::VideoOut(AVFrame* picture, int frameNumber, int64_t pts)
{
    bool bitmapReady = false;
    if (OnVideoOutputHook) bitmapReady = CallVideoHook(OnVideoOutputHook, previewConverter_, picture, frameNumber, pts);
    if (OnFrameOutputHook) {
        OnFrameOutputHook(engine_, picture, frameNumber, pts);
        // The frame hook may have changed the picture after the bitmap was made, so the preview
        // converts it again.
        bitmapReady = false;
    }
    if (Preview) DeliverPreview(picture, bitmapReady, frameNumber, pts);
}

void TEngineHooks::DeliverPreview(AVFrame* picture, bool bitmapReady, int frameNumber, int64_t pts)
{
    {
        TCriticalSectionGuard guard(PreviewLock());
        int64_t now = ff::av_gettime();
        // INT64_MIN lets the first picture through. With the default 100000, a picture 50 ms after
        // the last one shown is skipped.
        if (lastPreview_ != INT64_MIN && now - lastPreview_ <= PreviewInterval) return;
        if (!bitmapReady && !ToBitmap(previewConverter_, picture)) {
            FFLogger().Log(engine_, llError, previewConverter_.LastError());
            // Only the switch that wanted the picture goes off.
            Preview &= ~((Preview & pvBitmap) && OnPreviewBitmap ? pvBitmap : pvWindow);
            return;
        }
        lastPreview_ = now;
    }
    // The picture is this engine's own: only its run's thread changes it.
    if ((Preview & pvBitmap) && OnPreviewBitmap) {
        OnPreviewBitmap(engine_, &previewConverter_.Bitmap(), frameNumber, pts);
    } else if (Preview & pvWindow) {
        if (!previewer_) previewer_ = std::make_unique<TPreviewer>();
        // A window that fails to show a picture is switched off rather than tried again on every
        // picture.
        if (!previewer_->Show(previewConverter_.Bitmap(), frameNumber, pts)) Preview &= ~pvWindow;
    }
}
