/*
 * Fits captured frames to a chosen display aspect and lays watermarks over them, with the media
 * library doing the pixel work. AspectFitPlacement turns an aspect code and a frame size into the
 * centred rectangle the picture should fill. The two FitFrameToAspect overloads use that rectangle
 * to resample the picture into it and paint the rest black. The remaining functions make the
 * watermark: GetOverlayPosition places it, ReadOverlayPicture and MakeTextImage give its picture
 * and its text image, and OverlayFrame draws both into a frame. Each step answers True on success;
 * on failure it answers False and puts a message in Error.
 */
#include "kvnFrameImages.h"

#include <cmath>
#include <memory>

#include "Canvas.h"
#include "MclImageHandle.h"
#include "SysUtils.h"
#include "kvnFlashAVCapture.h"

namespace {

// Only codes 1, 2 and 3 have a ratio; any other code answers False, and the frame is then left at
// its own size.
bool AspectRatio(int aspect, int& n, int& d)
{
    switch (aspect) {
    case 1: n = 1; d = 1; return true;
    case 2: n = 4; d = 3; return true;
    case 3: n = 16; d = 9; return true;
    default: return false;
    }
}

// Rounds halves to even, as the bar widths always have.
int RoundEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

std::string FitFailure(int width, int height, int32_t status)
{
    return Format("A %dx%d frame could not be fitted to its display aspect (media library error %d)", width, height,
                  status);
}

}

TkvnPlacement AspectFitPlacement(int aspect, int width, int height)
{
    int n = 0, d = 0;
    // An unknown aspect or an empty frame gives the whole frame, which the callers read as nothing
    // to change.
    if (!AspectRatio(aspect, n, d) || width <= 0 || height <= 0) return {0, 0, width, height};
    int newWidth = width, newHeight = height;
    // The side that is too long for the ratio shrinks, and the bars total an even number so both
    // sides get the same. For 641x480 at 16:9, 480 - 360.5625 rounds to 119, which is cut to 118,
    // giving height 362 at top 59. For 1920x1080 at 4:3, the width becomes 1440 at left 240.
    if (static_cast<double>(n) / d > static_cast<double>(width) / height)
        newHeight = height - 2 * (RoundEven(height - static_cast<double>(width) * d / n) / 2);
    else
        newWidth = width - 2 * (RoundEven(width - static_cast<double>(height) * n / d) / 2);
    return {(width - newWidth) / 2, (height - newHeight) / 2, newWidth, newHeight};
}

bool FitFrameToAspect(MclImage frame, int aspect, std::string& error)
{
    int32_t width = 0, height = 0;
    // If this fails, width and height stay 0 and the message reports a 0x0 frame.
    int32_t status = MclImgGetInfo(frame, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status == MCL_OK) {
        const TkvnPlacement place = AspectFitPlacement(aspect, width, height);
        // A frame that already has the aspect is left untouched.
        if (place.Width == width && place.Height == height) return true;
        // The picture is resampled before the frame is cleared: a failure
        // never leaves bars around the wrong picture.
        TMclImageHandle picture;
        status = MclImgCopy(picture, frame);
        if (status == MCL_OK) status = MclImgResample(picture, place.Width, place.Height);
        if (status == MCL_OK) status = MclImgClear(frame, MclRGB(0, 0, 0));
        if (status == MCL_OK) status = MclImgInsert(frame, picture, place.Left, place.Top);
        if (status == MCL_OK) return true;
    }
    error = FitFailure(width, height, status);
    return false;
}

bool FitFrameToAspect(TBitmap& frame, int aspect, std::string& error)
{
    const int width = frame.Width(), height = frame.Height();
    const TkvnPlacement place = AspectFitPlacement(aspect, width, height);
    // The picture is first copied out of the bitmap, resampled, and then drawn back at the
    // placement onto the bitmap's own canvas. The bitmap keeps its size throughout.
    if (place.Width == width && place.Height == height) return true;
    TMclImageHandle picture;
    if (!picture.TakeFrame(frame, error)) return false;
    int32_t status = MclImgResample(picture, place.Width, place.Height);
    if (status == MCL_OK) {
        TCanvas& canvas = frame.Canvas();
        canvas.Brush().SetColor(clBlack);
        canvas.FillRect(Rect(0, 0, width, height));
        status = MclImgShow(picture, canvas.Handle(), place.Left, place.Top);
    }
    if (status == MCL_OK) return true;
    error = FitFailure(width, height, status);
    return false;
}

void GetOverlayPosition(int position, int margin, int frameWidth, int frameHeight, int overlayWidth,
                        int overlayHeight, int x, int y, int& left, int& top)
{
    // Integer halves: a 100x50 overlay on a 640x480 frame centres at 270, 215. At position 6 with
    // margin 10 it goes to 530, 420.
    const int centreX = (frameWidth - overlayWidth) / 2, centreY = (frameHeight - overlayHeight) / 2;
    const int right = frameWidth - overlayWidth - margin, bottom = frameHeight - overlayHeight - margin;
    switch (position) {
    case 1: left = margin; top = margin; break;
    case 2: left = centreX; top = margin; break;
    case 3: left = right; top = margin; break;
    case 4: left = margin; top = bottom; break;
    case 5: left = centreX; top = bottom; break;
    case 6: left = right; top = bottom; break;
    // Position 7 takes X and Y exactly as given, without the margin.
    case 7: left = x; top = y; break;
    default: left = centreX; top = centreY; break;
    }
}

bool ReadOverlayPicture(const std::string& fileName, MclImage image, std::string& error)
{
    const int32_t status = MclSimpleReadFirstImage(fileName.c_str(), image);
    if (status == MCL_OK) return true;
    // The message tells a missing file apart from one the library cannot read.
    const std::string why = FileExists(fileName)
                                ? Format("the media library cannot read it (media library error %d)", status)
                                : std::string("there is no such file");
    error = Format("The watermark picture \"%s\" cannot be read: %s", fileName, why);
    return false;
}

bool MakeTextImage(const std::string& text, const std::string& fontName, int fontSize, int fontStyle, int fontColor,
                   MclImage image, std::string& error)
{
    const TMclTextHandle renderer;
    int32_t status = MclTextSetFont(renderer, fontName.c_str(), fontSize, fontStyle, 1);
    if (status != MCL_OK) {
        error = Format("The watermark's font \"%s\" of %d points cannot be used (media library error %d)", fontName,
                       fontSize, status);
        return false;
    }
    // Each later step runs only while the status is still OK, so the first failure is the one
    // reported. Width and height stay 0 in the message if it comes before the extents are known.
    status = MclTextShadow(renderer, 2, 1, 1);
    if (status == MCL_OK)
        status = MclTextSetColor(renderer, static_cast<MclColor>(fontColor), MclRGB(96, 96, 96), 0x808080, -1);
    int32_t width = 0, height = 0;
    if (status == MCL_OK) status = MclTextGetExtents(renderer, text.c_str(), &width, &height);
    TMclImageHandle canvas;
    // The canvas is sized to the text's extents, and both renderings reuse it.
    if (status == MCL_OK) status = MclImgRedim(canvas, width, height, 32);
    // The text over black and over white: their difference is its alpha.
    auto render = [&](MclColor background, std::unique_ptr<TBitmap>& bitmap) {
        int32_t result = MclImgClear(canvas, background);
        if (result == MCL_OK) result = MclImgText(canvas, renderer, 0, 0, text.c_str());
        if (result != MCL_OK) return result;
        bitmap = std::make_unique<TBitmap>();
        bitmap->SetPixelFormat(pf32bit);
        bitmap->SetSize(width, height);
        return MclImgShow(canvas, bitmap->Canvas().Handle(), 0, 0);
    };
    std::unique_ptr<TBitmap> overBlack, overWhite;
    if (status == MCL_OK) status = render(MclRGB(0, 0, 0), overBlack);
    if (status == MCL_OK) status = render(MclRGB(255, 255, 255), overWhite);
    if (status == MCL_OK) status = MclDIBToImg(image, AlphaFromTwoBackgrounds(*overBlack, *overWhite)->Handle());
    if (status == MCL_OK) return true;
    error = Format("The watermark text could not be made into a %dx%d picture (media library error %d)", width, height,
                   status);
    return false;
}

bool OverlayFrame(TBitmap& bitmap, MclImage pictureImage, MclImage textImage, int pictureX, int pictureY, int textX,
                  int textY, std::string& error)
{
    TMclImageHandle frame;
    if (!frame.TakeFrame(bitmap, error)) return false;
    int32_t status = MclImgInsert(frame, pictureImage, pictureX, pictureY);
    // The picture is drawn first and the text after, so where the two overlap the text lies on
    // top.
    if (status == MCL_OK) status = MclImgInsert(frame, textImage, textX, textY);
    if (status != MCL_OK) {
        error = Format("The watermark could not be drawn into a %dx%d frame (media library error %d)",
                       bitmap.Width(), bitmap.Height(), status);
        return false;
    }
    HBITMAP result = MclImgToDIB(frame);
    if (!result) {
        error = Format("A %dx%d frame with its watermark could not be made back into a bitmap", bitmap.Width(),
                       bitmap.Height());
        return false;
    }
    // The bitmap takes the new handle only when every step has worked; after any failure it keeps
    // its frame as it was.
    bitmap.SetHandle(result);
    return true;
}
