/*
 * Decodes filter records from a reader into Filter values and applies a list of them, in order, to
 * a premultiplied ARGB surface. ApplyFilters finds the box of drawn pixels and grows it by each
 * filter's Reach. It copies that rectangle into a Region of float pixels, runs each filter over
 * it, and stores it back once. Shadows, glows and bevels blur the alpha plane with BoxBlur and
 * read it shifted by whole pixels through ShiftedPlane. The colour matrix and convolution work on
 * straight colour and premultiply their results again.
 */
#include "Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvmplayer {
namespace {

// The filter record's first byte; ReadFilter switches on it, and any other value ends the read
// with SwfFormatError.
enum FilterId : uint8_t {
    IdDropShadow = 0,
    IdBlur = 1,
    IdGlow = 2,
    IdBevel = 3,
    IdGradientGlow = 4,
    IdConvolution = 5,
    IdColourMatrix = 6,
    IdGradientBevel = 7,
};

// A signed 16.16 fixed-point number; for example, 0x00018000 reads as 1.5.
double Fixed(SwfReader& reader)
{
    return static_cast<int32_t>(reader.U32()) / 65536.0;
}

// A signed 8.8 fixed-point number; for example, 0x0180 reads as 1.5.
double Fixed8(SwfReader& reader)
{
    return static_cast<int16_t>(reader.U16()) / 256.0;
}

// The 32 bits are reinterpreted as an IEEE float. NaN and infinity read as 0, so they cannot
// spread through the sums of later filters.
double Float(SwfReader& reader)
{
    uint32_t bits = reader.U32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? value : 0;
}

void ReadBlur(SwfReader& reader, Filter& filter)
{
    // Negative values become 0, and large ones are held to MaxBlur.
    filter.BlurX = std::clamp(Fixed(reader), 0.0, MaxBlur);
    filter.BlurY = std::clamp(Fixed(reader), 0.0, MaxBlur);
}

// The flags byte of shadows, glows and bevels; bevels and gradient kinds
// give one bit of the passes to OnTop.
void ReadShadowFlags(SwfReader& reader, Filter& filter, bool withOnTop)
{
    uint8_t flags = reader.U8();
    filter.Inner = flags & 0x80;
    filter.Knockout = flags & 0x40;
    filter.CompositeSource = flags & 0x20;
    filter.OnTop = withOnTop && (flags & 0x10);
    // The passes come from the low five bits, or the low four when bit 0x10 is OnTop. The count is
    // capped at 15, so 0x1F without OnTop gives 31, then 15.
    filter.Passes = std::min(flags & (withOnTop ? 0x0F : 0x1F), 15);
}

// What shadows, glows and bevels share after their colours; glows have no
// angle or distance.
void ReadLighting(SwfReader& reader, Filter& filter, bool withAngle, bool withOnTop)
{
    ReadBlur(reader, filter);
    if (withAngle) {
        filter.Angle = Fixed(reader);
        filter.Distance = Fixed(reader);
    }
    filter.Strength = Fixed8(reader);
    ReadShadowFlags(reader, filter, withOnTop);
}

Filter ReadFilter(SwfReader& reader)
{
    Filter f;
    uint8_t id = reader.U8();
    switch (id) {
    case IdDropShadow:
    case IdGlow:
        f.Kind = id == IdGlow ? FilterKind::Glow : FilterKind::DropShadow;
        f.Argb = ReadRgba(reader);
        ReadLighting(reader, f, id == IdDropShadow, false);
        break;
    case IdBlur: {
        f.Kind = FilterKind::Blur;
        ReadBlur(reader, f);
        // The blur's passes are the byte's top five bits; the low three are dropped.
        f.Passes = reader.U8() >> 3;
        break;
    }
    case IdBevel:
        // The record's first colour lights the edges that face the light.
        f.Kind = FilterKind::Bevel;
        f.Highlight = ReadRgba(reader);
        // The second colour shades the edges facing away from the light, and Bevel uses it as its
        // shadow.
        f.Argb = ReadRgba(reader);
        ReadLighting(reader, f, true, true);
        break;
    case IdGradientGlow:
    case IdGradientBevel: {
        f.Kind = id == IdGradientGlow ? FilterKind::GradientGlow : FilterKind::GradientBevel;
        uint8_t count = reader.U8();
        // The record gives all the colours before all the offsets, so the stops are filled in two
        // loops. Each offset byte 0..255 maps to 0..1.
        for (uint8_t i = 0; i < count; ++i) f.Stops.push_back({0, ReadRgba(reader)});
        for (uint8_t i = 0; i < count; ++i) f.Stops[i].Offset = reader.U8() / 255.0;
        ReadLighting(reader, f, true, true);
        break;
    }
    case IdConvolution: {
        f.Kind = FilterKind::Convolution;
        f.MatrixX = reader.U8();
        f.MatrixY = reader.U8();
        f.Divisor = Float(reader);
        f.Bias = Float(reader);
        // The MatrixX × MatrixY floats are read row by row, matching Convolve's j * MatrixX + i.
        // Their size is checked only later, in Convolve.
        for (int i = f.MatrixX * f.MatrixY; i > 0; --i) f.Matrix.push_back(Float(reader));
        f.Default = ReadRgba(reader);
        uint8_t flags = reader.U8();
        f.Clamp = flags & 0x02;
        f.PreserveAlpha = flags & 0x01;
        break;
    }
    case IdColourMatrix:
        f.Kind = FilterKind::ColourMatrix;
        // Twenty floats, four rows of five, which ColourMatrix reads as one row per output
        // channel.
        for (double& value : f.Colours) value = Float(reader);
        break;
    default:
        // ReadFilters catches this and keeps the filters read before it.
        throw SwfFormatError("unknown filter");
    }
    return f;
}

// Premultiplied colour, each channel 0..1.
struct Rgba {
    float A = 0, R = 0, G = 0, B = 0;
};

Rgba FromPixel(uint32_t p)
{
    // No unpremultiplying is done here: surface pixels are already premultiplied.
    return {(p >> 24) / 255.f, (p >> 16 & 0xFF) / 255.f, (p >> 8 & 0xFF) / 255.f, (p & 0xFF) / 255.f};
}

uint32_t ToPixel(Rgba c)
{
    // Each channel is clamped to 0..1 and rounded to 0..255. Colour channels are then capped at
    // alpha so the pixel stays premultiplied: A 0.5 gives 128, and R 0.6 gives 153, which becomes
    // 128.
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    uint32_t a = byte(c.A);
    auto channel = [&](float v) { return std::min(byte(v), a); };
    return a << 24 | channel(c.R) << 16 | channel(c.G) << 8 | channel(c.B);
}

Rgba operator*(Rgba c, float k)
{
    return {c.A * k, c.R * k, c.G * k, c.B * k};
}

Rgba operator+(Rgba a, Rgba b)
{
    return {a.A + b.A, a.R + b.R, a.G + b.G, a.B + b.B};
}

// Premultiplied source-over: bottom shows through by whatever top's alpha leaves.
Rgba Over(Rgba top, Rgba bottom)
{
    float k = 1 - top.A;
    return {top.A + bottom.A * k, top.R + bottom.R * k, top.G + bottom.G * k, top.B + bottom.B * k};
}

// Turns a straight ARGB colour from a record into premultiplied floats.
Rgba Premultiplied(Colour argb)
{
    Rgba c = FromPixel(argb);
    return {c.A, c.R * c.A, c.G * c.A, c.B * c.A};
}

// The gradient's colour at t (0..1), premultiplied.
Rgba GradientAt(const std::vector<GradientStop>& stops, float t)
{
    if (stops.empty())
        return {};
    if (t <= stops.front().Offset)
        return Premultiplied(stops.front().Argb);
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].Offset) {
            double span = stops[i].Offset - stops[i - 1].Offset;
            // With stops at 0.2 and 0.6, t = 0.4 blends halfway. BlendColour works on straight
            // colours, and the result is premultiplied afterwards. Two stops at one offset give
            // the later one.
            return Premultiplied(BlendColour(stops[i - 1].Argb, stops[i].Argb, span > 0 ? (t - stops[i - 1].Offset) / span : 1));
        }
    return Premultiplied(stops.back().Argb);
}

// A rectangle of the surface, worked on as floats.
struct Region {
    // Copies the rectangle x0..x1, y0..y1 into floats. The Region keeps a reference to the
    // surface, so it must not outlive it, and nothing reaches the surface until Store.
    Region(const Surface& surface, int x0, int y0, int x1, int y1)
        : Target(surface), X0(x0), Y0(y0), W(x1 - x0), H(y1 - y0), Pixels(static_cast<size_t>(W) * H)
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Pixels[Index(x, y)] = FromPixel(Row(y)[X0 + x]);
    }

    void Store() const
    {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) Row(y)[X0 + x] = ToPixel(Pixels[Index(x, y)]);
    }

    size_t Index(int x, int y) const { return static_cast<size_t>(y) * W + x; }
    // Stride is added to a uint32_t pointer, so it counts pixels, not bytes.
    uint32_t* Row(int y) const { return Target.Pixels + static_cast<ptrdiff_t>(Y0 + y) * Target.Stride; }

    // A copy of the alpha channel, taken before a filter changes Pixels.
    std::vector<float> Alpha() const
    {
        std::vector<float> alpha(Pixels.size());
        for (size_t i = 0; i < Pixels.size(); ++i) alpha[i] = Pixels[i].A;
        return alpha;
    }

    const Surface& Target;
    const int X0, Y0, W, H;
    std::vector<Rgba> Pixels;
};

// Box blurs along rows (step 1) or columns (step W), passes times. The box
// is width pixels wide, centred on the pixel: whole pixels inside it count
// fully, the two it ends in by the part of them it covers.
template <typename T>
void BoxBlur(std::vector<T>& plane, int w, int h, double width, bool rows, int passes)
{
    // Widths of 1 or less, and NaN, leave the plane unchanged; this is how a blur of 0 or 1 comes
    // to nothing.
    if (!(width > 1))
        return;
    double half = width / 2;
    // Width 4 gives half 2, full 1 and edge 0.5. Pixels i-1..i+1 count fully and i±2 by half, a
    // weight of 4 that scale 1/4 evens out. Width 2 gives full 0 and edge 0.5.
    int full = static_cast<int>(std::floor(half - 0.5));
    float edge = static_cast<float>(half - 0.5 - full), scale = static_cast<float>(1 / width);
    int lines = rows ? h : w, length = rows ? w : h;
    size_t step = rows ? 1 : static_cast<size_t>(w);
    // Each line is copied first because results are written back into the plane as the line goes.
    // Reads beyond the line give zero, so edges fade toward transparent.
    std::vector<T> line(static_cast<size_t>(length));
    auto at = [&](int i) { return i >= 0 && i < length ? line[static_cast<size_t>(i)] : T{}; };
    for (int pass = 0; pass < passes; ++pass)
        for (int l = 0; l < lines; ++l) {
            size_t start = rows ? static_cast<size_t>(l) * w : static_cast<size_t>(l);
            for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = plane[start + i * step];
            T sum{};
            for (int i = -full; i <= full; ++i) sum = sum + at(i);
            for (int i = 0; i < length; ++i) {
                plane[start + i * step] = (sum + (at(i - full - 1) + at(i + full + 1)) * edge) * scale;
                // Slides the full-weight window on by one: pixel i+full+1 enters and i-full
                // leaves.
                sum = sum + at(i + full + 1) + at(i - full) * -1.f;
            }
        }
}

// The box's width on each axis, in surface pixels: a blur of one stage
// pixel leaves the pixels as they are at any scale, and each pixel more
// widens the box by the scale.
struct BoxWidths {
    double X, Y;
};

BoxWidths BlurWidths(const Filter& filter, double scaleX, double scaleY)
{
    // Blur 5 at scale 2 gives a box of 9 pixels.
    auto width = [](double blur, double scale) { return blur > 0 ? (blur - 1) * scale + 1 : 0; };
    return {width(filter.BlurX, scaleX), width(filter.BlurY, scaleY)};
}

template <typename T>
void Blur(std::vector<T>& plane, int w, int h, BoxWidths widths, int passes)
{
    // The box is separable, so rows then columns give the two-dimensional blur.
    BoxBlur(plane, w, h, widths.X, true, passes);
    BoxBlur(plane, w, h, widths.Y, false, passes);
}

// Whole surface pixels.
struct PixelOffset {
    int X = 0, Y = 0;
    PixelOffset operator-() const { return {-X, -Y}; }
};

// Shadows and bevels lie the distance along the angle from the object,
// rounded to whole pixels on each axis.
PixelOffset Offset(const Filter& f, double scaleX, double scaleY)
{
    auto whole = [](double pixels) {
        // Non-finite distances give no offset, and the clamp keeps the conversion to int in range.
        return std::isfinite(pixels) ? static_cast<int>(std::lround(std::clamp(pixels, -1e6, 1e6))) : 0;
    };
    return {whole(std::cos(f.Angle) * f.Distance * scaleX), whole(std::sin(f.Angle) * f.Distance * scaleY)};
}

// A plane read shifted by whole pixels; outside it reads outside.
class ShiftedPlane {
public:
    ShiftedPlane(const std::vector<float>& plane, int w, int h, PixelOffset by, float outside)
        : plane_(plane), w_(w), h_(h), by_(by), outside_(outside)
    {
    }

    // The value at (x - by.X, y - by.Y).
    float At(int x, int y) const
    {
        // Reading at (x - by) moves the plane's content by +by.
        x -= by_.X, y -= by_.Y;
        return x < 0 || y < 0 || x >= w_ || y >= h_ ? outside_ : plane_[static_cast<size_t>(y) * w_ + x];
    }

private:
    const std::vector<float>& plane_;
    int w_, h_;
    PixelOffset by_;
    float outside_;
};

void Shadow(const Filter& f, Region& region, double scaleX, double scaleY, bool gradient)
{
    int w = region.W, h = region.H;
    std::vector<float> alpha = region.Alpha(), base = alpha;
    // An inner shadow is cast by the space outside the object onto its inside, so the alpha is
    // inverted before blurring.
    if (f.Inner)
        for (float& a : base) a = 1 - a;
    Blur(base, w, h, BlurWidths(f, scaleX, scaleY), std::max(f.Passes, 1));
    // Beyond the region there is nothing drawn. That reads 0 for an outer shadow and 1 for the
    // inverted alpha of an inner one.
    ShiftedPlane shadow(base, w, h, Offset(f, scaleX, scaleY), f.Inner ? 1.f : 0.f);
    Rgba colour = Premultiplied(f.Argb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = region.Index(x, y);
            float a = alpha[i];
            // Strength scales the blurred, shifted alpha, capped at 1.
            float s = std::min(1.f, shadow.At(x, y) * static_cast<float>(f.Strength));
            // An inner shadow shows only where the object is, and a knockout only where it is not.
            float mask = f.Inner ? a : f.Knockout ? 1 - a : 1;
            // A gradient glow uses s as the place on its gradient, not as a weight on one colour.
            Rgba effect = (gradient ? GradientAt(f.Stops, s) : colour * s) * mask;
            Rgba& out = region.Pixels[i];
            // Knockout, or no CompositeSource, leaves only the effect. Otherwise an inner effect
            // lies over the object, and the object lies over an outer effect.
            if (f.Knockout || !f.CompositeSource)
                out = effect;
            else
                out = f.Inner ? Over(effect, out) : Over(out, effect);
        }
}

void Bevel(const Filter& f, Region& region, double scaleX, double scaleY, bool gradient)
{
    int w = region.W, h = region.H;
    std::vector<float> alpha = region.Alpha(), blurred = alpha;
    Blur(blurred, w, h, BlurWidths(f, scaleX, scaleY), std::max(f.Passes, 1));
    // The shadow lies the distance along the angle, as a drop shadow's does,
    // and the highlight the distance the other way: each edge's band of
    // light or shade is as wide as the distance.
    PixelOffset offset = Offset(f, scaleX, scaleY);
    // At.(x, y) of lit reads the blurred alpha moved by -offset, and shaded reads it moved by
    // +offset.
    ShiftedPlane lit(blurred, w, h, -offset, 0), shaded(blurred, w, h, offset, 0);
    Rgba shadow = Premultiplied(f.Argb), highlight = Premultiplied(f.Highlight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = region.Index(x, y);
            float a = alpha[i];
            // The difference is positive where the edge faces the light and negative where it
            // faces away. A flat area, fully inside or outside, gives 0.
            float difference = (lit.At(x, y) - shaded.At(x, y)) * static_cast<float>(f.Strength);
            difference = std::clamp(difference, -1.f, 1.f);
            // OnTop keeps the effect everywhere; otherwise it shows inside the object for inner
            // bevels and outside it for the rest.
            float mask = f.OnTop ? 1 : f.Inner ? a : 1 - a;
            // A gradient bevel maps -1..1 onto 0..1, so flat areas take the colour at 0.5. At most
            // one of the two plain colours is non-zero at a pixel.
            Rgba effect = gradient ? GradientAt(f.Stops, (difference + 1) / 2)
                                   : Over(highlight * std::max(difference, 0.f), shadow * std::max(-difference, 0.f));
            effect = effect * mask;
            Rgba& out = region.Pixels[i];
            if (f.Knockout || !f.CompositeSource)
                out = effect;
            else
                out = f.Inner || f.OnTop ? Over(effect, out) : Over(out, effect);
        }
}

void ColourMatrix(const Filter& f, Region& region)
{
    const std::array<double, 20>& m = f.Colours;
    for (Rgba& p : region.Pixels) {
        // The matrix works on straight channels in 0..255. A transparent pixel's colour reads as
        // 0.
        double straight[4] = {0, 0, 0, p.A * 255};
        if (p.A > 0) {
            straight[0] = p.R / p.A * 255;
            straight[1] = p.G / p.A * 255;
            straight[2] = p.B / p.A * 255;
        }
        double out[4];
        for (int row = 0; row < 4; ++row) {
            const double* k = &m[static_cast<size_t>(row) * 5];
            // Row r gives output channel R, G, B, then A. The fifth column is an offset in 0..255
            // units, and the sum is clamped before it is scaled back to 0..1.
            out[row] = std::clamp(k[0] * straight[0] + k[1] * straight[1] + k[2] * straight[2] + k[3] * straight[3] + k[4],
                                  0.0, 255.0) / 255;
        }
        float a = static_cast<float>(out[3]);
        p = {a, static_cast<float>(out[0]) * a, static_cast<float>(out[1]) * a, static_cast<float>(out[2]) * a};
    }
}

void Convolve(const Filter& f, Region& region)
{
    // Matrices that are empty or larger than MaxConvolution on either axis leave the pixels
    // unchanged.
    if (f.MatrixX <= 0 || f.MatrixY <= 0 || f.MatrixX > MaxConvolution || f.MatrixY > MaxConvolution)
        return;
    int w = region.W, h = region.H, cx = f.MatrixX / 2, cy = f.MatrixY / 2;
    // A divisor of 0 counts as 1.
    float divisor = f.Divisor == 0 ? 1.f : static_cast<float>(f.Divisor);
    // Convolution sums straight colours. Transparent pixels give all zeros.
    auto straight = [](Rgba p) {
        return p.A > 0 ? Rgba{p.A, p.R / p.A, p.G / p.A, p.B / p.A} : Rgba{};
    };
    Rgba fallback = straight(Premultiplied(f.Default));
    std::vector<Rgba> source(region.Pixels.size());
    // Samples come from this copy, so results already written never feed later pixels.
    std::transform(region.Pixels.begin(), region.Pixels.end(), source.begin(), straight);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba sum;
            for (int j = 0; j < f.MatrixY; ++j)
                for (int i = 0; i < f.MatrixX; ++i) {
                    int sx = x + i - cx, sy = y + j - cy;
                    bool inside = sx >= 0 && sy >= 0 && sx < w && sy < h;
                    // Outside here means outside the region. Clamp repeats its edge pixels;
                    // otherwise the record's Default colour is used.
                    if (!inside && f.Clamp) {
                        sx = std::clamp(sx, 0, w - 1);
                        sy = std::clamp(sy, 0, h - 1);
                        inside = true;
                    }
                    Rgba p = inside ? source[region.Index(sx, sy)] : fallback;
                    sum = sum + p * static_cast<float>(f.Matrix[static_cast<size_t>(j * f.MatrixX + i)]);
                }
            float bias = static_cast<float>(f.Bias) / 255;
            Rgba s = sum * (1 / divisor);
            // The bias is in 0..255 units and is added after dividing. PreserveAlpha keeps each
            // pixel's own alpha and ignores the matrix's.
            float a = f.PreserveAlpha ? source[region.Index(x, y)].A : std::clamp(s.A + bias, 0.f, 1.f);
            region.Pixels[region.Index(x, y)] = Rgba{a, std::clamp(s.R + bias, 0.f, 1.f) * a,
                                                     std::clamp(s.G + bias, 0.f, 1.f) * a,
                                                     std::clamp(s.B + bias, 0.f, 1.f) * a};
        }
}

// How far past the pixels it filters a filter's effect reaches, in surface
// pixels.
double EffectReach(const Filter& f, double scale)
{
    BoxWidths box = BlurWidths(f, scale, scale);
    // Each pass can spread by half the box again. Blur 5 at scale 2 with 3 passes gives 4.5 × 3 =
    // 13.5 pixels.
    double blur = std::max(box.X, box.Y) / 2 * std::max(f.Passes, 1);
    // The integer division makes a 3×3 matrix reach 1 pixel.
    double convolution = f.Kind == FilterKind::Convolution ? std::max(f.MatrixX, f.MatrixY) / 2 : 0;
    // The offset is rounded to whole pixels: half a pixel more at most.
    double offset = f.Distance != 0 ? std::fabs(f.Distance) * scale + 0.5 : 0;
    return blur + offset + convolution;
}

// The pixels worked on past the drawn ones, with room to spare.
int Reach(const Filter& f, double scale)
{
    // Rounded up, with MaxConvolution + 1 pixels more to spare.
    return static_cast<int>(std::ceil(EffectReach(f, scale))) + MaxConvolution + 1;
}

}

bool Blurs(const std::vector<Filter>& filters)
{
    // Any filter with a blur counts, shadows and bevels as well as plain blurs.
    return std::any_of(filters.begin(), filters.end(), [](const Filter& f) { return f.BlurX > 0 || f.BlurY > 0; });
}

double FilterReach(const std::vector<Filter>& filters, double scale)
{
    double reach = 0;
    // Each filter spreads from the previous one's output, so reaches add. This sum is unrounded
    // and has no spare margin.
    for (const Filter& f : filters) reach += EffectReach(f, scale);
    return reach;
}

std::vector<Filter> ReadFilters(SwfReader& reader)
{
    std::vector<Filter> filters;
    try {
        // The first byte is the number of filter records.
        for (uint8_t count = reader.U8(); count > 0; --count) filters.push_back(ReadFilter(reader));
    } catch (const SwfFormatError&) {
        // The filters read whole still apply.
    }
    return filters;
}

void ApplyFilters(const std::vector<Filter>& filters, const Surface& surface, double scaleX, double scaleY)
{
    // Only the drawn pixels and as far as the filters reach are worked on.
    int x0 = surface.Width, y0 = surface.Height, x1 = 0, y1 = 0;
    for (int y = 0; y < surface.Height; ++y) {
        const uint32_t* row = surface.Pixels + static_cast<ptrdiff_t>(y) * surface.Stride;
        for (int x = 0; x < surface.Width; ++x)
            if (row[x] >> 24) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y + 1);
            }
    }
    // Nothing drawn, or an empty surface: the surface is left as it is.
    if (x0 >= x1)
        return;
    int reach = 0;
    // The larger scale is used on both axes, so the region is never too small on either.
    for (const Filter& f : filters) reach += Reach(f, std::max(scaleX, scaleY));
    // The region is held to the surface, so effects are cut off at its edges.
    Region region(surface, std::max(0, x0 - reach), std::max(0, y0 - reach), std::min(surface.Width, x1 + reach),
                  std::min(surface.Height, y1 + reach));
    for (const Filter& f : filters) {
        switch (f.Kind) {
        case FilterKind::Blur:
            // The blur's passes are used as read, so 0 passes leaves the pixels as they are.
            // Shadows and bevels run at least one pass.
            Blur(region.Pixels, region.W, region.H, BlurWidths(f, scaleX, scaleY), f.Passes);
            break;
        case FilterKind::DropShadow:
        case FilterKind::Glow:
        case FilterKind::GradientGlow:
            Shadow(f, region, scaleX, scaleY, f.Kind == FilterKind::GradientGlow);
            break;
        case FilterKind::Bevel:
        case FilterKind::GradientBevel:
            Bevel(f, region, scaleX, scaleY, f.Kind == FilterKind::GradientBevel);
            break;
        case FilterKind::ColourMatrix:
            ColourMatrix(f, region);
            break;
        case FilterKind::Convolution:
            Convolve(f, region);
            break;
        }
    }
    // Results reach the surface only here, clamped and rounded by ToPixel.
    region.Store();
}

}
