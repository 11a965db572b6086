#pragma once
// 32-bit images with per-pixel alpha that draw onto each other with angle,
// scale, opacity, alpha mask or key colour, stream their pixels, and turn
// into window regions. TWinDIB keeps its pixels in a DIB section with a DC
// and a canvas; TMemoryDIB keeps them in plain memory.
//
// Pixels are 0xAARRGGBB (blue, green, red, alpha in memory); rows are
// stored bottom-up without gaps, so the first pixel of the buffer is the
// bottom-left one.
#include "Canvas.h"
#include "Colors.h"
#include "Exceptions.h"
#include "Geometry.h"
#include "Graphics.h"
#include "Persistent.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

TVM_DECLARE_EXCEPTION(EDIBError, Exception);

// A colour as a pixel value 0x00RRGGBB (system colours resolved), and back.
uint32_t ColorToPixel(TColor color);
TColor PixelToColor(uint32_t pixel);

// Lines of Pixels pixels from Source to Dest; each step leads from a row to
// the one below it in the picture.
struct TBlitSpan {
    const uint32_t* Source;
    uint32_t* Dest;
    int Lines;
    int Pixels;
    ptrdiff_t SourceStep;
    ptrdiff_t DestStep;
};

// A 3 x 3 convolution: weights top row first, biases added per channel, the
// sum divided by Divisor (the sum of the weights when 0 or less), the
// result drawn back over the image with Opacity.
struct TDIBFilter {
    uint32_t Unused = 0;
    int16_t RedBias = 0;
    int16_t GreenBias = 0;
    int16_t BlueBias = 0;
    uint8_t Opacity = 255;
    int32_t Divisor = 0;
    int16_t Weights[9] = {};
};

// What Render8Bit maps through: a palette whose first 235 entries are the
// colours, and a 64 x 64 x 64 table from (blue / 4) + (green / 4) * 64 +
// (red / 4) * 4096 to an entry.
struct TDIBPalette {
    HPALETTE Handle = nullptr;
    bool HasLookup = false;
    const uint8_t* Lookup = nullptr;
};
constexpr size_t kDIBPaletteLookupSize = 64 * 64 * 64;

class TAbstractSuperDIB;
using TBlitRoutine = void (TAbstractSuperDIB::*)(const TBlitSpan&) const;

class TAbstractSuperDIB : public TPersistent {
public:
    TAbstractSuperDIB();
    ~TAbstractSuperDIB() override = default;
    TAbstractSuperDIB(const TAbstractSuperDIB&) = delete;
    TAbstractSuperDIB& operator=(const TAbstractSuperDIB&) = delete;
    std::string ClassName() const override { return "TAbstractSuperDIB"; }

    // ---- Properties: each writer ignores an unchanged value, else Changed.
    int Angle() const { return angle_; }
    // Normalised into 0..359.
    void SetAngle(int angle);
    // A rotated or scaled draw sizes its intermediate image to the bounding box.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    // Draw through the alpha channel; excludes Transparent.
    bool Masked() const { return masked_; }
    void SetMasked(bool masked);
    uint8_t Opacity() const { return opacity_; }
    void SetOpacity(uint8_t opacity);
    // Percent; Scale reads the horizontal one and sets both.
    double Scale() const { return scaleX_; }
    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }
    void SetScale(double scale);
    void SetScaleX(double scale);
    void SetScaleY(double scale);
    // Leave out the key colour; excludes Masked.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool transparent);
    // The stored key with tmFixed, the bottom-left pixel with tmAuto.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor color);
    TTransparentMode TransparentMode() const { return transparentMode_; }
    void SetTransparentMode(TTransparentMode mode);
    // Where this image may be drawn on, edges included; kept inside the
    // image, and the whole image until one is set.
    TRect ClipRect() const { return clip_; }
    void SetClipRect(const TRect& clip);

    TNotifyEvent OnChange;

    // ---- Size and pixels
    // A side of 0 or less becomes 1; more than 65535 raises EDIBError. The
    // pixels are made anew (contents undefined); Changed is not called.
    void SetSize(int width, int height);
    bool HasPixels() const { return pixels_ != nullptr || !ownsPixels_; }
    bool OwnsPixels() const { return ownsPixels_; }
    // Row counted from the top.
    uint32_t* GetRow(int row) const { return pixels_ + static_cast<ptrdiff_t>(height_ - row - 1) * width_; }
    uint32_t GetPixel(int column, int row) const { return GetRow(row)[column]; }
    // A view on Source's pixels with Source's properties; it never frees them
    // and must not outlive Source.
    void ShareFrom(TAbstractSuperDIB& source);

    // OnChange held back until the outermost EndUpdate.
    void BeginUpdate() { ++updateCount_; }
    // EDIBError "EndUpdate without BeginUpdate" when none is open.
    void EndUpdate();
    virtual void Changed();
    // Angle, scales, opacity, mask and key settings and the blend routine;
    // the size too when Dest does not own its pixels. EDIBError for a
    // destination that is no DIB.
    void AssignProperties(TPersistent* dest) const;
    void ResetProperties();

    // ---- Drawing onto another image
    // The Width x Height part at (SourceColumn, SourceRow) onto Dest at
    // (X, Y), through this image's blend, rotated and scaled when set;
    // clipped to both images and Dest's clip rectangle.
    void Draw(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn, int sourceRow);
    // The same, untransformed, as a plain copy, as alpha only, or as the
    // alpha drawn in grey.
    void DrawOpaque(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn, int sourceRow);
    void DrawAlpha(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn, int sourceRow);
    void DrawAlphaAsGrey(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn,
                         int sourceRow);
    // All of Dest from this image rotated and scaled about both centres.
    void RenderTransformed(TAbstractSuperDIB& dest) const;

    // ---- Changing the pixels
    void Clear(TColor color);
    // No Changed.
    void FillRect(TColor color, int x, int y, int width, int height);
    void SetAlpha(uint8_t alpha);
    void Filter(const TDIBFilter& filter);
    // Onto an 8-bit device through Palette's lookup table.
    void Render8Bit(HDC dc, int x, int y, const TDIBPalette& palette, const TRect& source) const;

    // ---- Files and streams
    virtual void LoadPicture(const std::string& fileName);
    // The file's picture, stretched to this image, becomes its alpha.
    virtual void ImportMask(const std::string& fileName);
    // The streamed "Data": width, height and the pixels, in the envelope.
    virtual bool DataStored() const { return HasPixels(); }
    virtual void LoadData(TStream& stream);
    virtual void SaveData(TStream& stream) const;

    // The region of every pixel whose colour differs from Color (low 24
    // bits), in rows of one pixel; null when there is none. The caller owns it.
    HRGN BuildRegionFromColor(TColor color) const;

protected:
    void AssignTo(TPersistent* dest) const override;
    // "Data" (LoadData and SaveData) while DataStored.
    void DefineProperties(TFiler& filer) override;
    virtual void AllocPixels() = 0;
    virtual void FreePixels() = 0;
    // Picks the routine for the mask, key and opacity settings, owned by this image.
    virtual void ChooseBlend();
    // Derived classes free their pixels in their destructor through this.
    void ReleasePixels();

    virtual void BlitAlphaAsGrey(const TBlitSpan& span) const;
    virtual void BlitAlpha(const TBlitSpan& span) const;
    virtual void BlitCopy(const TBlitSpan& span) const;
    virtual void BlitOpacity(const TBlitSpan& span) const;
    virtual void BlitMasked(const TBlitSpan& span) const;
    virtual void BlitMaskedOpacity(const TBlitSpan& span) const;
    virtual void BlitKeyed(const TBlitSpan& span) const;
    virtual void BlitKeyedOpacity(const TBlitSpan& span) const;

    uint32_t* pixels_ = nullptr;

private:
    void DrawUntransformed(int x, int y, int width, int height, TAbstractSuperDIB& dest, int sourceColumn,
                           int sourceRow);
    void DrawTransformed(int x, int y, int width, int height, TAbstractSuperDIB& dest);
    void DrawWith(TBlitRoutine routine, int x, int y, int width, int height, TAbstractSuperDIB& dest,
                  int sourceColumn, int sourceRow);
    uint32_t KeyPixel() const { return ColorToPixel(TransparentColor()) & 0xFFFFFF; }
    bool Transformed() const { return angle_ != 0 || scaleX_ != 100 || scaleY_ != 100; }

    int angle_ = 0;
    bool autoSize_ = false;
    TRect clip_{};
    int height_ = 0;
    bool masked_ = false;
    uint8_t opacity_ = 255;
    bool ownsPixels_ = true;
    double scaleX_ = 100;
    double scaleY_ = 100;
    bool transparent_ = false;
    TColor transparentColor_ = clBlack;
    TTransparentMode transparentMode_ = tmAuto;
    int updateCount_ = 0;
    int width_ = 0;
    TBlitRoutine blend_ = &TAbstractSuperDIB::BlitCopy;
    const TAbstractSuperDIB* blendOwner_ = this;
};

// Pixels in a DIB section selected into a DC of its own.
class TCustomWinDIB : public TAbstractSuperDIB {
public:
    TCustomWinDIB();
    TCustomWinDIB(int width, int height);
    ~TCustomWinDIB() override;
    std::string ClassName() const override { return "TCustomWinDIB"; }

    HDC Handle() const { return dc_; }
    // Draws on the pixels; every change of it is a Changed of the image.
    TCanvas& Canvas() { return canvas_; }

protected:
    // "Windows error (<code>) <system message>" when the section cannot be made.
    void AllocPixels() override;
    void FreePixels() override;

private:
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    TCanvas canvas_;
};

// Pixels in plain memory, streamed with a form, or loaded from the files it names.
class TCustomMemoryDIB : public TAbstractSuperDIB {
public:
    TCustomMemoryDIB();
    TCustomMemoryDIB(int width, int height);
    ~TCustomMemoryDIB() override;
    std::string ClassName() const override { return "TCustomMemoryDIB"; }

    std::string ImageFilename;
    std::string MaskFilename;
    // Whether "Data" is written at all.
    bool StorePixels = true;

    bool DataStored() const override { return StorePixels && HasPixels(); }
    // An empty stream leaves the image as it is.
    void LoadData(TStream& stream) override;
    void SaveData(TStream& stream) const override;
    // These also keep the file's name.
    void LoadPicture(const std::string& fileName) override;
    void ImportMask(const std::string& fileName) override;

protected:
    void AssignTo(TPersistent* dest) const override;
    // Also "ImageFilename" and "MaskFilename" when not empty.
    void DefineProperties(TFiler& filer) override;
    void AllocPixels() override;
    void FreePixels() override;

private:
    std::vector<uint32_t> memory_;
};

class TWinDIB : public TCustomWinDIB {
public:
    using TCustomWinDIB::TCustomWinDIB;
    std::string ClassName() const override { return "TWinDIB"; }
};

class TMemoryDIB : public TCustomMemoryDIB {
public:
    using TCustomMemoryDIB::TCustomMemoryDIB;
    std::string ClassName() const override { return "TMemoryDIB"; }

    // A view on Source's pixels (see ShareFrom).
    static std::unique_ptr<TMemoryDIB> CreateShared(TAbstractSuperDIB& source);
};
