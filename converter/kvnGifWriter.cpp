/*
 * Flattens frames with alpha onto the stage colour and appends GIF frames to a stream one at a
 * time. PrepareGifFrame replaces the bitmap in place, WriteFrame writes the opening stage only
 * before the first frame and a frame stage for each one, and Finish writes the closing stage. A
 * single TGIFImage is cleared before each frame, so the stream, not the image, holds the
 * animation.
 */
#include "kvnGifWriter.h"

#include "Canvas.h"
#include "MclImageHandle.h"
#include "SysUtils.h"

bool PrepareGifFrame(TBitmap& bitmap, TColor background, std::string& error)
{
    int width = bitmap.Width(), height = bitmap.Height();
    TMclImageHandle frame, flat;
    if (!frame.TakeFrame(bitmap, error)) return false;
    TBitmap result;
    result.SetPixelFormat(pf24bit);
    result.SetSize(width, height);
    result.SetTransparent(true);
    result.SetTransparentMode(tmFixed);
    result.SetTransparentColor(0xFFFFFF);
    // Each step runs only if the one before succeeded, so status holds the first failure's code,
    // which the message reports.
    int32_t status = MclImgRedim(flat, width, height, 24);
    if (status == MCL_OK) status = MclImgClear(flat, static_cast<MclColor>(background) & 0xFFFFFF);
    if (status == MCL_OK) status = MclImgInsert(flat, frame, 0, 0);
    if (status == MCL_OK) status = MclImgShow(flat, result.Canvas().Handle(), 0, 0);
    if (status != MCL_OK) {
        error = Format("A %dx%d frame could not be flattened onto the GIF's background (media library error %d)",
                       width, height, status);
        return false;
    }
    // The bitmap is replaced only after every step has succeeded, which leaves it as it was on
    // failure.
    result.FreeContext();
    bitmap.Assign(&result);
    return true;
}

TkvnGifWriter::TkvnGifWriter(std::unique_ptr<TStream> file, TColor background, bool transparent)
    : stream_(std::move(file)), background_(background), transparent_(transparent)
{
}

TkvnGifWriter::~TkvnGifWriter() = default;

void TkvnGifWriter::WriteFrame(TBitmap& frame, int delay)
{
    // One frame at a time: the file already holds the ones before.
    image_.Clear();
    TGIFFrame& gifFrame = image_.GetFrame(image_.AddFrame(&frame));
    gifFrame.SetOrigin(TPoint{0, 0});
    gifFrame.SetDelayTime(static_cast<uint16_t>(delay));
    if (transparent_) {
        gifFrame.SetTransparentColor(background_);
        gifFrame.SetDisposal(3);
    }
    // Looping, repeat count and background go into the opening stage, written once before the
    // first frame's own stage.
    if (written_ == 0) {
        image_.SetLooping(true);
        image_.SetRepeatCount(30000);
        image_.SetBackgroundColor(background_);
        image_.SaveToFileStreamStage(*stream_, 0);
    }
    image_.SaveToFileStreamStage(*stream_, 1);
    ++written_;
}

void TkvnGifWriter::Finish()
{
    image_.SaveToFileStreamStage(*stream_, 2);
}
