// The coverage mask: text rendered large and averaged down, and the pixel
// work done on it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "GdiHandle.h"
#include "SmoothFont.h"

namespace {

// Indexed by quality_, so the quality values must run high, normal, low, none from zero:
// AverageDown reads 4 x 4, 3 x 3, 2 x 2 and single-sample blocks for those four, and each block
// must fit inside one mask pixel's share of the work bitmap.
constexpr int ScaleOf[] = {4, 3, 2, 1};

// Rows of an 8-bit DIB end on four-byte boundaries, so the width rounds up to a multiple of four:
// 5 gives 8, and 8 stays 8. The mask uses the same padded stride.
int RowSizeOf(int width) { return (width + 3) & ~3; }

// Halves go to the even neighbour, as the rest of the library rounds.
int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// The run-time library's generator: 0..N - 1, and 0 for N below 1.
int Random(int n) { return n > 0 ? std::rand() % n : 0; }

// Font at Scale times its size, drawn without the system's own smoothing:
// the mask does the smoothing, and system smoothing underneath would blur
// what the lower qualities promise to keep hard.
HFONT CreateScaledFont(LOGFONTA font, int scale)
{
    // lfHeight may be negative (character height) or positive (cell height); multiplying keeps the
    // sign and so its meaning, and a zero width stays zero.
    font.lfHeight *= scale;
    font.lfWidth *= scale;
    font.lfQuality = NONANTIALIASED_QUALITY;
    return CreateFontIndirectA(&font);
}

// An 8-bit top-down DIB section with a grey ramp as colours: index i is
// the grey i, black (no ink) to start with.
class TGreyWork {
public:
    TGreyWork(int width, int height) : rowSize_(RowSizeOf(width))
    {
        struct {
            BITMAPINFOHEADER header;
            RGBQUAD colors[256];
        } info{};
        info.header.biSize = sizeof(info.header);
        info.header.biWidth = width;
        // A negative height makes the DIB top-down, so row y starts at Bits() + y * RowSize(),
        // which is how AverageDown reads it.
        info.header.biHeight = -height;
        info.header.biPlanes = 1;
        info.header.biBitCount = 8;
        info.header.biClrUsed = 256;
        for (int i = 0; i < 256; ++i) {
            const auto grey = static_cast<BYTE>(i);
            info.colors[i] = RGBQUAD{grey, grey, grey, 0};
        }
        void* bits = nullptr;
        bitmap_.Reset(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0));
        if (!bitmap_) throw EOutOfMemory("Out of system resources");
        bits_ = static_cast<uint8_t*>(bits);
        dc_.Reset(CreateCompatibleDC(nullptr));
        // previous_ keeps the DC's own bitmap so that the destructor can put it back.
        previous_ = SelectObject(dc_.Get(), bitmap_.Get());
    }
    // The DIB section must leave the DC before either handle is released; dc_ is declared after
    // bitmap_, so it goes first, and both go after this body has run.
    ~TGreyWork() { SelectObject(dc_.Get(), previous_); }
    TGreyWork(const TGreyWork&) = delete;
    TGreyWork& operator=(const TGreyWork&) = delete;

    HDC DC() const { return dc_.Get(); }
    const uint8_t* Bits() const { return bits_; }
    int RowSize() const { return rowSize_; }

private:
    int rowSize_;
    TBitmapHandle bitmap_;
    TMemoryDCHandle dc_;
    HGDIOBJ previous_ = nullptr;
    uint8_t* bits_ = nullptr;
};

// Sums of the five taps round each index of a row of N values: taps that
// would fall outside the row take its nearest end instead.
void FiveTapSums(const int* in, int n, int stride, int* out)
{
    // Stride lets one routine walk a row (stride 1) or a column (stride = row length). With n = 3,
    // index 0 reads taps 0, 0, 0, 1 and 2, so in[0] counts three times; with n = 1 the sum is five
    // times in[0].
    for (int i = 0; i < n; ++i) {
        int sum = 0;
        for (int d = -2; d <= 2; ++d) sum += in[std::clamp(i + d, 0, n - 1) * stride];
        out[i * stride] = sum;
    }
}

}

int TSmoothMask::Scale() const
{
    return ScaleOf[quality_];
}

void TSmoothMask::Assign(const TPersistent* source)
{
    const auto* other = dynamic_cast<const TSmoothMask*>(source);
    // Any source that is not a TSmoothMask goes to the base Assign.
    if (!other) return TPersistent::Assign(source);
    quality_ = other->quality_;
    width_ = other->width_;
    height_ = other->height_;
    rowSize_ = other->rowSize_;
    data_ = other->data_;
}

void TSmoothMask::SetSize(int width, int height)
{
    // Negative sizes become 0, and the buffer is refilled with zeros, so earlier content is lost
    // even when the size stays the same.
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    rowSize_ = RowSizeOf(width_);
    data_.assign(static_cast<size_t>(rowSize_) * height_, 0);
}

uint8_t* TSmoothMask::Line(int y)
{
    // Each returned row holds width_ meaningful bytes, followed by padding up to rowSize_.
    if (y < 0 || y >= height_) throw EInvalidLine("Invalid line!");
    return data_.data() + static_cast<size_t>(y) * rowSize_;
}

const uint8_t* TSmoothMask::Line(int y) const
{
    return const_cast<TSmoothMask*>(this)->Line(y);
}

SIZE TSmoothMask::MeasureText(const LOGFONTA& font, const std::string& text, POINT* origin) const
{
    const int scale = Scale();
    HDC screen = GetDC(nullptr);
    TFontHandle scaled(CreateScaledFont(font, scale));
    HGDIOBJ previous = SelectObject(screen, scaled.Get());
    SIZE size{};
    GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);

    // The scaled extent is divided back down, rounding up: a width of 101 at scale 4 gives (101 +
    // 3) / 4 = 26.
    int width = (size.cx + scale - 1) / scale;
    int height = (size.cy + scale - 1) / scale;
    // Italic text leans past its extent, so 30 percent of the mean character width is added: 26
    // pixels over 4 characters gives 1.95, which rounds to 2, for a width of 28.
    if (font.lfItalic && !text.empty()) width += RoundEven(static_cast<double>(width) / text.size() * 0.3);
    if (origin) *origin = POINT{0, 0};
    if (font.lfEscapement == 0) return SIZE{width, height};

    // The text's box turned about its centre: its bounding box, and where
    // the text's own top left corner lands in it.
    const double angle = font.lfEscapement * std::numbers::pi / 1800;
    // lfEscapement is in tenths of a degree, hence the division by 1800.
    const double s = std::sin(-angle), c = std::cos(-angle);
    const double w2 = width / 2.0, h2 = height / 2.0;
    // Relative to the centre, the four corners are the text's top left, top right, bottom left and
    // bottom right; with no turn they are (-w2, -h2), (w2, -h2), (-w2, h2) and (w2, h2).
    const POINT corners[] = {
        {RoundEven(h2 * s - w2 * c), RoundEven(-w2 * s - h2 * c)},
        {RoundEven(w2 * c + h2 * s), RoundEven(w2 * s - h2 * c)},
        {RoundEven(-w2 * c - h2 * s), RoundEven(h2 * c - w2 * s)},
        {RoundEven(w2 * c - h2 * s), RoundEven(w2 * s + h2 * c)},
    };
    auto [minX, maxX] = std::minmax({corners[0].x, corners[1].x, corners[2].x, corners[3].x});
    auto [minY, maxY] = std::minmax({corners[0].y, corners[1].y, corners[2].y, corners[3].y});
    const SIZE box{maxX - minX, maxY - minY};
    // Worked at 900 for a 20 x 10 text: corners[0] is (-5, 10), and the corners span -5..5 by
    // -10..10. That gives a 10 x 20 box and an origin of (5 - 5, 10 + 10) = (0, 20), the bottom
    // left corner.
    if (origin) *origin = POINT{box.cx / 2 + corners[0].x, box.cy / 2 + corners[0].y};
    return box;
}

void TSmoothMask::RenderText(const LOGFONTA& font, const std::string& text)
{
    POINT origin{};
    const SIZE size = MeasureText(font, text, &origin);
    SetSize(size.cx, size.cy);
    // An empty text or a zero-size box leaves an empty, zeroed mask and makes no GDI calls.
    if (width_ == 0 || height_ == 0) return;

    const int scale = Scale();
    // The work bitmap is Scale times the mask in each direction, so every mask pixel has a full
    // block of samples.
    TGreyWork work(width_ * scale, height_ * scale);
    TFontHandle scaled(CreateScaledFont(font, scale));
    HGDIOBJ previous = SelectObject(work.DC(), scaled.Get());
    // White ink matches palette index 255 exactly, and the transparent background leaves
    // everything else at 0, so the bytes read as coverage.
    SetTextColor(work.DC(), RGB(255, 255, 255));
    SetBkMode(work.DC(), TRANSPARENT);
    // origin is in mask pixels, so it is scaled just as the font is.
    TextOutA(work.DC(), origin.x * scale, origin.y * scale, text.data(), static_cast<int>(text.size()));
    // GDI may batch its drawing; the flush puts the text into the DIB's memory before AverageDown
    // reads that memory directly.
    GdiFlush();
    // The font leaves the DC before scaled releases it at the end of the scope.
    SelectObject(work.DC(), previous);
    AverageDown(work.Bits(), work.RowSize());
}

void TSmoothMask::AverageDown(const uint8_t* work, int workRowSize)
{
    const int scale = Scale();
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = Line(y);
        // Mask row y starts at work row y * scale, and mask column x starts at work column x *
        // scale.
        const uint8_t* row = work + static_cast<size_t>(y) * scale * workRowSize;
        for (int x = 0; x < width_; ++x) {
            const uint8_t* p = row + x * scale;
            int sum = 0;
            switch (quality_) {
            case aqHigh:
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) sum += p[j * workRowSize + i];
                // 16 samples shifted right by 4: full ink gives 255 * 16 >> 4 = 255.
                out[x] = static_cast<uint8_t>(sum >> 4);
                break;
            case aqNormal:
                // Nine samples, two of them at half weight: eight in all.
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) sum += p[j * workRowSize + i];
                // p[2] is the block's top right sample and p[2 * workRowSize] its bottom left.
                // Full ink gives 9 * 255 - 127 - 127 = 2041, and 2041 >> 3 = 255.
                sum -= p[2] / 2 + p[2 * workRowSize] / 2;
                out[x] = static_cast<uint8_t>(sum >> 3);
                break;
            case aqLow:
                sum = p[0] + p[1] + p[workRowSize] + p[workRowSize + 1];
                out[x] = static_cast<uint8_t>(sum >> 2);
                break;
            case aqNone:
                // Only the top left sample is used, so edges stay hard.
                out[x] = p[0];
                break;
            }
        }
    }
}

void TSmoothMask::ApplyOutline()
{
    // Differences come from a copy, so pixels already rewritten in this pass do not feed their
    // neighbours.
    const std::vector<uint8_t> copy = data_;
    auto at = [&](int x, int y) { return static_cast<int>(copy[static_cast<size_t>(y) * rowSize_ + x]); };
    // The outer rows and columns are left as they are; a mask narrower or shorter than 3 pixels is
    // unchanged.
    for (int y = 1; y < height_ - 1; ++y) {
        uint8_t* out = Line(y);
        for (int x = 1; x < width_ - 1; ++x) {
            // Four differences across opposite neighbours. At a hard vertical edge, dark on the
            // left and full on the right, three of them are 255 and the vertical one is 0, so 765
            // >> 2 gives 191.
            const int sum = std::abs(at(x + 1, y + 1) - at(x - 1, y - 1)) + std::abs(at(x, y + 1) - at(x, y - 1)) +
                            std::abs(at(x + 1, y) - at(x - 1, y)) + std::abs(at(x - 1, y + 1) - at(x + 1, y - 1));
            out[x] = sum >= 1024 ? 255 : static_cast<uint8_t>(sum >> 2);
        }
    }
}

void TSmoothMask::ApplyBlur(int amount)
{
    if (width_ == 0 || height_ == 0) return;
    // The percentage becomes a 0..255 weight: 50 gives 127.5, which rounds to the even 128.
    const int k = RoundEven(std::clamp(amount, 0, MaxPercent) * 255 / 100.0);
    // The 5 x 5 sums as a row pass, then a column pass over its results.
    const size_t count = static_cast<size_t>(width_) * height_;
    std::vector<int> values(count), rows(count), sums(count);
    // Values are gathered without the row padding, so the int buffers use width_ as their stride.
    for (int y = 0; y < height_; ++y) std::copy_n(Line(y), width_, &values[static_cast<size_t>(y) * width_]);
    for (int y = 0; y < height_; ++y)
        FiveTapSums(&values[static_cast<size_t>(y) * width_], width_, 1, &rows[static_cast<size_t>(y) * width_]);
    // Column pass: each column starts at its own x and steps a whole row at a time.
    for (int x = 0; x < width_; ++x) FiveTapSums(&rows[x], height_, width_, &sums[x]);
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = Line(y);
        for (int x = 0; x < width_; ++x) {
            // A 5 x 5 sum divided by 25 and rounded; at the edges the nearest edge pixel is
            // repeated.
            const int average = RoundEven(sums[static_cast<size_t>(y) * width_ + x] / 25.0);
            // A weight of 255 takes the average outright, where the >> 8 blend would fall short.
            // Otherwise out moves toward the average by k/256: out 100, average 0 and k 128 give
            // 100 + (-12800 >> 8) = 50.
            out[x] = k == 255 ? static_cast<uint8_t>(average)
                              : static_cast<uint8_t>(out[x] + (((average - out[x]) * k) >> 8));
        }
    }
}

void TSmoothMask::ApplySpray(int range)
{
    for (int y = 0; y < height_; ++y) {
        uint8_t* out = Line(y);
        for (int x = 0; x < width_; ++x) {
            // Each pixel gets its own radius b in 0..range. A range below 0 gives b 0, and b 0
            // makes Random(0) return 0, so the pixel keeps its own value.
            const int b = Random(range + 1);
            // The offset b - Random(2b) spans -(b - 1)..b; with b = 2 it runs from -1 to 2. Source
            // positions are clamped into the mask.
            const int sx = std::clamp(x + b - Random(2 * b), 0, width_ - 1);
            const int sy = std::clamp(y + b - Random(2 * b), 0, height_ - 1);
            // The source is read from the mask while it is being rewritten, so a source above or
            // to the left may already hold a sprayed value.
            out[x] = Line(sy)[sx];
        }
    }
}

void TSmoothMask::MirrorHorizontal()
{
    // Only the width_ meaningful bytes are reversed, so padding never moves into view.
    for (int y = 0; y < height_; ++y) std::reverse(Line(y), Line(y) + width_);
}

void TSmoothMask::MirrorVertical()
{
    // Whole rows, padding included, swap end for end; with an odd height the middle row stays in
    // place.
    for (int y = 0; y < height_ / 2; ++y) std::swap_ranges(Line(y), Line(y) + rowSize_, Line(height_ - 1 - y));
}
