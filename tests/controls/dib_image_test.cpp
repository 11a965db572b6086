// DIB images: their properties, drawing onto each other through each blend,
// rotation and scaling, filters, pictures from files and regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Graphics.h"
#include "Streams.h"
#include "formats/GifTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "cDIB.h"

using tvmtest::MessageOf;

namespace {

// Pixels hold alpha, red, green and blue from the high byte down; these constants carry alpha 0.
constexpr uint32_t Red = 0x00FF0000, Green = 0x0000FF00, Blue = 0x000000FF, White = 0x00FFFFFF;

// An image whose rows are given as pixel values, top row first.
void Fill(TAbstractSuperDIB& dib, const std::vector<std::vector<uint32_t>>& rows)
{
    // The width is taken from the first row only, so every row must be as long as the first or the
    // inner loop writes past the row GetRow returns.
    dib.SetSize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) dib.GetRow(static_cast<int>(y))[x] = rows[y][x];
}

std::vector<std::vector<uint32_t>> Rows(const TAbstractSuperDIB& dib)
{
    std::vector<std::vector<uint32_t>> rows;
    // GetRow gives a pointer to Width() contiguous pixels, so each row is copied as a range from
    // that pointer.
    for (int y = 0; y < dib.Height(); ++y) rows.emplace_back(dib.GetRow(y), dib.GetRow(y) + dib.Width());
    return rows;
}

// The rectangles of a region, in the order the system keeps them.
std::vector<RECT> RectsOf(HRGN region)
{
    std::vector<RECT> rects;
    if (!region) return rects;
    // Called with no buffer, GetRegionData returns the byte size it needs. The second call fills
    // the RGNDATA header and the rdh.nCount rectangles that follow it in Buffer.
    std::vector<char> data(GetRegionData(region, 0, nullptr));
    GetRegionData(region, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    const auto* header = reinterpret_cast<const RGNDATA*>(data.data());
    const auto* first = reinterpret_cast<const RECT*>(header->Buffer);
    rects.assign(first, first + header->rdh.nCount);
    return rects;
}

}  // namespace

TEST(DIBImage, PropertiesKeepTheirRules)
{
    TMemoryDIB dib(2, 2);
    int changes = 0;
    dib.OnChange = [&](TObject*) { ++changes; };
    // Angles wrap into 0 to 359, so -30 becomes 330 and 720 becomes 0, each firing OnChange once.
    // Setting 360 wraps to the current 0 and fires nothing.
    dib.SetAngle(-30);
    EXPECT_EQ(dib.Angle(), 330);
    dib.SetAngle(720);
    EXPECT_EQ(dib.Angle(), 0);
    EXPECT_EQ(changes, 2);
    dib.SetAngle(360);  // the same angle: no change
    EXPECT_EQ(changes, 2);

    // Transparent and Masked exclude each other: setting either one on turns the other off.
    dib.SetTransparent(true);
    dib.SetMasked(true);
    EXPECT_FALSE(dib.Transparent());
    dib.SetTransparent(true);
    EXPECT_FALSE(dib.Masked());

    // Changes wait for the outermost EndUpdate.
    changes = 0;
    // The two BeginUpdate calls nest; the opacity and scale changes made inside them are held and
    // merged into one OnChange.
    dib.BeginUpdate();
    dib.BeginUpdate();
    dib.SetOpacity(10);
    dib.SetScale(50);
    dib.EndUpdate();
    EXPECT_EQ(changes, 0);
    dib.EndUpdate();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dib.Scale(), 50);
    // Once the count is back at zero, an unmatched EndUpdate raises EDIBError.
    EXPECT_EQ(MessageOf<EDIBError>([&] { dib.EndUpdate(); }), "EndUpdate without BeginUpdate");

    // The key: the bottom-left pixel unless a fixed colour is set.
    Fill(dib, {{Red, Green}, {Blue, White}});
    EXPECT_EQ(dib.TransparentColor(), clBlue);
    // Fill put Blue at the bottom left, read back as clBlue. Under tmFixed the colour that was set
    // is the key instead.
    dib.SetTransparentMode(tmFixed);
    dib.SetTransparentColor(clLime);
    EXPECT_EQ(dib.TransparentColor(), clLime);
}

TEST(DIBImage, DrawingBlendsByTheImagesSettings)
{
    struct Case {
        const char* what;
        void (*setUp)(TAbstractSuperDIB&);
        uint32_t atKey, atOther;  // where the source is its bottom-left colour, and elsewhere
    };
    // With alpha 0x80 in the background, pixels a draw left untouched stay distinguishable from
    // written ones. Keyed draws skip key pixels and write the rest with alpha 0. A masked draw
    // skips alpha-0 pixels and copies alpha-0xFF ones whole.
    const uint32_t background = 0x80204060;
    const Case cases[] = {
        {"plain copy", [](TAbstractSuperDIB&) {}, 0x000000FF, 0xFFFF0000},
        {"keyed on the bottom-left pixel", [](TAbstractSuperDIB& d) { d.SetTransparent(true); }, background,
         0x00FF0000},
        {"keyed on a fixed colour",
         [](TAbstractSuperDIB& d) {
             d.SetTransparent(true);
             d.SetTransparentMode(tmFixed);
             d.SetTransparentColor(clRed);
         },
         0x000000FF, background},
        {"through the alpha", [](TAbstractSuperDIB& d) { d.SetMasked(true); }, background, 0xFFFF0000},
        {"at half opacity", [](TAbstractSuperDIB& d) { d.SetOpacity(128); }, 0x801020B0, 0xFF902030},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMemoryDIB source, dest(2, 2);
        // Opaque red above, transparent blue below.
        Fill(source, {{0xFFFF0000, 0xFFFF0000}, {0x000000FF, 0x000000FF}});
        c.setUp(source);
        Fill(dest, {{background, background}, {background, background}});
        // At opacity 128 each colour channel lands about halfway between source and background.
        // For example, red 0xFF over 0x20 gives 0x90 and blue 0xFF over 0x60 gives 0xB0.
        source.Draw(0, 0, 2, 2, dest, 0, 0);
        EXPECT_EQ(dest.GetPixel(0, 1), c.atKey);
        EXPECT_EQ(dest.GetPixel(1, 0), c.atOther);
    }
}

TEST(DIBImage, DrawingClipsInsteadOfFailing)
{
    TMemoryDIB source, dest(4, 4);
    Fill(source, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    dest.Clear(clBlack);
    // The first four arguments place the picture on the destination and the last two pick the
    // source origin. At (-1, -2), destination (0, 0) takes source (1, 2), which is 8. Destination
    // pixels that map outside the 3 x 3 source keep the black of Clear, read as 0.
    source.Draw(-1, -2, 3, 3, dest, 0, 0);
    EXPECT_EQ(dest.GetPixel(0, 0), 8u);
    EXPECT_EQ(dest.GetPixel(1, 0), 9u);
    EXPECT_EQ(dest.GetPixel(2, 0), 0u);
    EXPECT_EQ(dest.GetPixel(0, 1), 0u);
    // Off the far edges, and nothing at all.
    source.Draw(3, 3, 3, 3, dest, 0, 0);
    EXPECT_EQ(dest.GetPixel(3, 3), 1u);
    // Placed at x 10 the picture misses the 4 x 4 destination entirely; the call draws nothing and
    // does not throw.
    source.Draw(10, 0, 3, 3, dest, 0, 0);
    // The destination's clip rectangle bounds the draw.
    dest.Clear(clBlack);
    // Only destination pixels inside the clip rectangle take source pixels. Here (1, 1) and (2, 2)
    // are inside, while (0, 0) and (3, 3) keep their black.
    dest.SetClipRect(Rect(1, 1, 2, 2));
    source.Draw(0, 0, 3, 3, dest, 0, 0);
    EXPECT_EQ(dest.GetPixel(0, 0), 0u);
    EXPECT_EQ(dest.GetPixel(1, 1), 5u);
    EXPECT_EQ(dest.GetPixel(2, 2), 9u);
    EXPECT_EQ(dest.GetPixel(3, 3), 0u);
}

TEST(DIBImage, SpecialDrawsLeaveTheImagesOwnBlend)
{
    TMemoryDIB source, dest(1, 1);
    Fill(source, {{0x80123456}});
    source.SetTransparent(true);
    source.SetTransparentMode(tmFixed);
    source.SetTransparentColor(clBlack);
    dest.Clear(clWhite);
    // DrawAlphaAsGrey ignores the black key and writes the source alpha 0x80 into all four bytes.
    source.DrawAlphaAsGrey(0, 0, 1, 1, dest, 0, 0);
    EXPECT_EQ(dest.GetPixel(0, 0), 0x80808080u);
    Fill(dest, {{0x00FFFFFF}});
    // DrawAlpha replaces only the destination's alpha byte and keeps its white colour.
    source.DrawAlpha(0, 0, 1, 1, dest, 0, 0);
    EXPECT_EQ(dest.GetPixel(0, 0), 0x80FFFFFFu);
    // Keyed again: the key colour is skipped, the rest copied without alpha.
    source.Draw(0, 0, 1, 1, dest, 0, 0);
    EXPECT_EQ(dest.GetPixel(0, 0), 0x00123456u);
}

TEST(DIBImage, ScalingAndRotationSampleEveryPixel)
{
    TMemoryDIB source;
    Fill(source, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    TMemoryDIB doubled(8, 4);
    // Scale is a percentage. At 200 each source pixel becomes a 2 x 2 block, so the 4 x 2 source
    // fills 8 x 4.
    source.SetScale(200);
    source.RenderTransformed(doubled);
    EXPECT_EQ(Rows(doubled), (std::vector<std::vector<uint32_t>>{{1, 1, 2, 2, 3, 3, 4, 4},
                                                                 {1, 1, 2, 2, 3, 3, 4, 4},
                                                                 {5, 5, 6, 6, 7, 7, 8, 8},
                                                                 {5, 5, 6, 6, 7, 7, 8, 8}}));
    // A quarter turn, drawn through a box the turned picture fits.
    source.SetScale(100);
    source.SetAngle(90);
    source.SetAutoSize(true);
    TMemoryDIB turned(2, 4);
    turned.Clear(clBlack);
    // With AutoSize the 4 x 2 picture turned by 90 fits a 2 x 4 box. Row y of the result is source
    // column y read from the bottom up, so the first row is 5 then 1.
    source.Draw(0, 0, 4, 2, turned, 0, 0);
    // Clockwise, every pixel once.
    EXPECT_EQ(Rows(turned), (std::vector<std::vector<uint32_t>>{{5, 1}, {6, 2}, {7, 3}, {8, 4}}));
    // No area, turned or not, draws nothing.
    source.SetAutoSize(false);
    turned.Clear(clBlack);
    // A zero width and a negative height each return without drawing, so every pixel keeps the 0
    // from Clear.
    source.Draw(0, 0, 0, 2, turned, 0, 0);
    source.Draw(0, 0, 4, -1, turned, 0, 0);
    EXPECT_EQ(Rows(turned), (std::vector<std::vector<uint32_t>>(4, {0, 0})));
}

TEST(DIBImage, FilterConvolvesWithoutWrapping)
{
    TMemoryDIB dib(3, 3);
    dib.Clear(static_cast<TColor>(0xF0F0F0));
    dib.SetAlpha(0x40);
    TDIBFilter blur;
    // Nine weights of 16 over channels of 0xF0 (240) sum to 34560 per channel. The centre still
    // comes back at 0xF0, and the alpha 0x40 set before filtering is kept.
    for (int16_t& weight : blur.Weights) weight = 16;  // sums of 16 x 9 x 240: beyond 16 bits
    dib.Filter(blur);
    EXPECT_EQ(dib.GetPixel(1, 1), 0x40F0F0F0u) << "the mean of nine equal pixels";
    EXPECT_EQ(dib.GetPixel(0, 0), 0u) << "border pixels of the result are empty";

    TDIBFilter brighten;
    // A lone centre weight of 1 with divisor 1 leaves pixels as they are, apart from the red bias.
    // TColor keeps red in its low byte, so 0x102030 clears to pixel 0x00302010, and red 0x30 plus
    // 100 is 0x94.
    brighten.Weights[4] = 1;
    brighten.RedBias = 100;
    brighten.Divisor = 1;
    dib.Clear(static_cast<TColor>(0x102030));
    dib.Filter(brighten);
    EXPECT_EQ(dib.GetPixel(1, 1), 0x00942010u) << "red 0x30 raised by 100";
}

TEST(DIBImage, AssigningCopiesPixelsAndSettings)
{
    TMemoryDIB source;
    Fill(source, {{1, 2}, {3, 4}});
    source.SetOpacity(77);
    source.SetAngle(45);
    TWinDIB copy;
    // Assign copies pixels and settings across image classes, here from a memory image into a
    // Windows DIB.
    copy.Assign(&source);
    EXPECT_EQ(Rows(copy), Rows(source));
    EXPECT_EQ(copy.Opacity(), 77);
    EXPECT_EQ(copy.Angle(), 45);
    // A shared view reads the same pixels and never frees them.
    {
        // CreateShared returns a view over source's pixel buffer that also carries its settings.
        // Destroying the view at the end of the block leaves source's pixels readable.
        auto view = TMemoryDIB::CreateShared(source);
        EXPECT_EQ(view->Width(), 2);
        EXPECT_EQ(view->GetPixel(1, 1), 4u);
        EXPECT_EQ(view->Opacity(), 77);
        EXPECT_FALSE(view->OwnsPixels());
    }
    EXPECT_EQ(source.GetPixel(1, 1), 4u);
    TBitmap bitmap;
    // Both directions between TBitmap and a DIB are refused: EConvertError from the bitmap side
    // and EDIBError from AssignProperties.
    EXPECT_EQ(MessageOf<EConvertError>([&] { bitmap.Assign(&source); }), "Cannot assign a TMemoryDIB to a TBitmap");
    EXPECT_EQ(MessageOf<EDIBError>([&] { source.AssignProperties(&bitmap); }),
              "Cannot assign a TAbstractDIB to a TBitmap");
}

TEST(DIBImage, WindowsImagesDrawThroughTheirCanvas)
{
    TWinDIB dib(4, 3);
    dib.Clear(clBlack);
    int changes = 0;
    dib.OnChange = [&](TObject*) { ++changes; };
    dib.Canvas().Brush().SetColor(clRed);
    dib.Canvas().FillRect(Rect(1, 1, 3, 2));
    // GDI may batch drawing calls, so GdiFlush makes the fill reach pixel memory before GetPixel
    // reads it. Only the colour bits are compared, and drawing on the canvas fires OnChange.
    GdiFlush();
    EXPECT_EQ(dib.GetPixel(1, 1) & 0xFFFFFF, Red);
    EXPECT_EQ(dib.GetPixel(0, 0) & 0xFFFFFF, 0u);
    EXPECT_GT(changes, 0);
}

TEST(DIBImage, PicturesAndMasksLoadFromFiles)
{
    tvmtest::ScratchDir dir;
    // A 24-bit picture: opaque everywhere.
    auto picture = giftest::MakeBitmap(4, 2, [](int x, int) { return x < 2 ? clRed : clBlue; });
    picture->SaveToFile(dir.Path() + "picture.bmp");
    // A mask half as wide: white left, black right.
    auto mask = giftest::MakeBitmap(2, 1, [](int x, int) { return x == 0 ? clWhite : clBlack; });
    mask->SaveToFile(dir.Path() + "mask.bmp");

    TMemoryDIB dib;
    dib.SetTransparent(true);
    // LoadPicture records the file name. A 24-bit picture arrives with alpha 0xFF everywhere and
    // leaves Masked off, even with Transparent set beforehand.
    dib.LoadPicture(dir.Path() + "picture.bmp");
    EXPECT_EQ(dib.ImageFilename, dir.Path() + "picture.bmp");
    ASSERT_EQ(dib.Width(), 4);
    EXPECT_EQ(dib.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dib.GetPixel(3, 1), 0xFF0000FFu);
    EXPECT_FALSE(dib.Masked());

    // White in the mask becomes alpha 0xFF and black alpha 0. The mask is half as wide, yet pixel
    // 3, under its black right half, gets alpha 0.
    dib.ImportMask(dir.Path() + "mask.bmp");
    EXPECT_TRUE(dib.Masked());
    EXPECT_TRUE(dib.Transparent()) << "the key stays";
    EXPECT_EQ(dib.GetPixel(0, 0) >> 24, 0xFFu);
    EXPECT_EQ(dib.GetPixel(3, 0) >> 24, 0u);

    // A 32-bit picture is drawn through its alpha.
    TBitmap withAlpha;
    withAlpha.SetPixelFormat(pf32bit);
    withAlpha.SetSize(1, 1);
    // The pixel is written straight into the 32-bit scan line. Loading such a file turns Masked on
    // and keeps its alpha byte.
    static_cast<uint32_t*>(withAlpha.ScanLine(0))[0] = 0x80102030;
    withAlpha.SaveToFile(dir.Path() + "alpha.bmp");
    TMemoryDIB masked;
    masked.LoadPicture(dir.Path() + "alpha.bmp");
    EXPECT_TRUE(masked.Masked());
    EXPECT_EQ(masked.GetPixel(0, 0), 0x80102030u) << "the alpha byte comes along";

    TMemoryDIB none;
    // With no pixels loaded there is nothing to receive a mask, so ImportMask raises EDIBError.
    EXPECT_EQ(MessageOf<EDIBError>([&] { none.ImportMask(dir.Path() + "mask.bmp"); }),
              "You cannot import a mask until you have an image.");
}

TEST(DIBImage, Render8BitNeedsAPaletteTableAndAn8BitDevice)
{
    TMemoryDIB dib(2, 2);
    HDC screen = GetDC(nullptr);
    TDIBPalette noTable;
    // A palette without a lookup table is refused before the device is looked at.
    EXPECT_EQ(MessageOf<EDIBError>([&] { dib.Render8Bit(screen, 0, 0, noTable, Rect(0, 0, 2, 2)); }),
              "Render8Bit can only be used with a palette containing a lookup table");
    std::vector<uint8_t> table(kDIBPaletteLookupSize);
    TDIBPalette palette{nullptr, true, table.data()};
    // Given a kDIBPaletteLookupSize table, the palette passes the first check. On a screen that is
    // not 8 bits deep the device check then refuses; on an 8-bit screen this call is not made.
    if (GetDeviceCaps(screen, BITSPIXEL) != 8) {
        EXPECT_EQ(MessageOf<EDIBError>([&] { dib.Render8Bit(screen, 0, 0, palette, Rect(0, 0, 2, 2)); }),
                  "Render8Bit can only be used to blit to an 8 bit DC");
    }
    ReleaseDC(nullptr, screen);
}

TEST(DIBImage, RegionsCoverEveryPixelThatIsNotTheKey)
{
    // A lone key pixel: no region at all.
    TMemoryDIB single;
    Fill(single, {{White}});
    // When every pixel is the key, the builder returns nullptr rather than an empty region.
    EXPECT_EQ(single.BuildRegionFromColor(clWhite), nullptr);

    // Alternating pixels: one rectangle each.
    TMemoryDIB alternating;
    Fill(alternating, {{Red, White, Red, White, Red}});
    // Red at columns 0, 2 and 4 gives one rectangle each. RECT's right edge is exclusive, so
    // column 2i spans 2i to 2i+1.
    HRGN region = alternating.BuildRegionFromColor(clWhite);
    std::vector<RECT> rects = RectsOf(region);
    DeleteObject(region);
    ASSERT_EQ(rects.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rects[i].left, 2 * i);
        EXPECT_EQ(rects[i].right, 2 * i + 1);
    }

    // 401 runs need two batches of rectangles: all of them arrive.
    TMemoryDIB many(3, 401);
    many.Clear(clWhite);
    // Each row gets one red pixel at column y % 3, so each row yields exactly one one-pixel
    // rectangle.
    for (int y = 0; y < 401; ++y) many.GetRow(y)[y % 3] = Red;
    region = many.BuildRegionFromColor(clWhite);
    rects = RectsOf(region);
    EXPECT_EQ(rects.size(), 401u);
    // Every red pixel must be inside the region, while the white pixel (1, 0) must be outside it.
    for (int y = 0; y < 401; ++y) EXPECT_TRUE(PtInRegion(region, y % 3, y)) << y;
    EXPECT_FALSE(PtInRegion(region, 1, 0));
    DeleteObject(region);
}
