// The window shaper: a form cut to the outline of a picture.
#include <gtest/gtest.h>

#include <vector>

#include "Forms.h"
#include "formats/GifTestSupport.h"
#include "gui/ControlTestSupport.h"
#include "cDIBFormShaper.h"

namespace {

constexpr TColor Yellow = RGB(255, 255, 0), Red = RGB(200, 30, 30);

// A 60 x 40 skin: a red disc of radius 20 at the left, a red bar at the
// right with a yellow hole, yellow everywhere else.
TColor Skin(int x, int y)
{
    const int dx = x - 20, dy = y - 20;
    if (dx * dx + dy * dy < 400) return Red;
    if (x >= 40 && y >= 10 && y < 30) return x == 50 && y == 20 ? Yellow : Red;
    return Yellow;
}

// A borderless form at a place no other test's windows use.
class TShapedForm : public TForm {
public:
    explicit TShapedForm(int left = 420, int top = 260, int width = 60, int height = 40) : TForm(nullptr)
    {
        SetBorderStyle(bsNone);
        SetBounds(left, top, width, height);
    }
};

// The window's region, or null when it has none.
TRegionHandle RegionOf(HWND window)
{
    TRegionHandle region(CreateRectRgn(0, 0, 0, 0));
    if (GetWindowRgn(window, region.Get()) == ERROR) region.Reset();
    return region;
}

}  // namespace

TEST(FormShaper, RegionCoversExactlyThePixelsThatAreNotTheKey)
{
    TShapedForm form;
    auto skin = giftest::MakeBitmap(60, 40, Skin);
    auto* shaper = new TDIBFormShaper(&form);
    shaper->SetControlToShape(&form);
    shaper->SetTransparentMode(tmFixed);
    shaper->SetTransparentColor(clYellow);
    shaper->SetBitmap(skin.get());
    shaper->SetActive(true);
    TRegionHandle region = RegionOf(form.Handle());
    ASSERT_TRUE(region);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(PtInRegion(region.Get(), x, y) != FALSE, Skin(x, y) != Yellow) << x << "," << y;

    // Offsets move the outline; switching off gives the rectangle back.
    shaper->SetOffsetX(3);
    region = RegionOf(form.Handle());
    EXPECT_TRUE(PtInRegion(region.Get(), 1 + 3, 20));
    EXPECT_FALSE(PtInRegion(region.Get(), 1, 20));
    shaper->SetActive(false);
    EXPECT_FALSE(RegionOf(form.Handle()));
    EXPECT_FALSE(shaper->Active());
}

TEST(FormShaper, ClickInACutOutCornerReachesTheWindowBelow)
{
    TShapedForm below(400, 240, 100, 80);
    below.SetBorderStyle(bsNone);
    int belowClicks = 0, shapedClicks = 0;
    below.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++belowClicks; };
    below.Show();
    TShapedForm form;
    form.SetColor(clRed);
    form.OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++shapedClicks; };
    auto skin = giftest::MakeBitmap(60, 40, Skin);
    TDIBFormShaper shaper(&form);
    shaper.SetTransparentMode(tmFixed);
    shaper.SetTransparentColor(clYellow);
    shaper.SetBitmap(skin.get());
    shaper.SetActive(true);
    form.Show();
    tvmtest::Pump();

    const POINT corner{420 + 2, 260 + 2}, disc{420 + 20, 260 + 20};
    EXPECT_EQ(WindowFromPoint(corner), below.Handle());
    EXPECT_EQ(WindowFromPoint(disc), form.Handle());
    for (const POINT at : {corner, disc}) {
        tvmtest::SendMouseInput(at);
        tvmtest::SendMouseInput(at, MOUSEEVENTF_LEFTDOWN);
        tvmtest::SendMouseInput(at, MOUSEEVENTF_LEFTUP);
    }
    EXPECT_TRUE(tvmtest::PumpUntil([&] { return belowClicks == 1 && shapedClicks == 1; }))
        << "below " << belowClicks << ", shaped " << shapedClicks;
}

TEST(FormShaper, KeyColourAndPictureRules)
{
    // With tmAuto the bottom-left pixel's colour is cut away: here white.
    TShapedForm form;
    TDIBFormShaper shaper(&form);
    auto whiteCorner = giftest::MakeBitmap(4, 4, [](int x, int) { return x < 2 ? clWhite : Red; });
    shaper.SetBitmap(whiteCorner.get());
    shaper.SetActive(true);
    TRegionHandle region = RegionOf(form.Handle());
    ASSERT_TRUE(region);
    EXPECT_FALSE(PtInRegion(region.Get(), 1, 0));
    EXPECT_TRUE(PtInRegion(region.Get(), 2, 0));

    // One pixel: a one-pixel window, or no shape when it is the key.
    auto dot = giftest::MakeBitmap(1, 1, [](int, int) { return Red; });
    shaper.SetTransparentMode(tmFixed);
    shaper.SetTransparentColor(clYellow);
    shaper.SetBitmap(dot.get());
    region = RegionOf(form.Handle());
    ASSERT_TRUE(region);
    RECT box;
    GetRgnBox(region.Get(), &box);
    EXPECT_EQ(box.right - box.left, 1);
    EXPECT_EQ(box.bottom - box.top, 1);
    shaper.SetTransparentColor(Red);
    EXPECT_FALSE(RegionOf(form.Handle())) << "every pixel is the key: the window stays rectangular";

    // An empty picture installs nothing and stays active.
    TShapedForm plain;
    TDIBFormShaper empty(&plain);
    empty.SetActive(true);
    EXPECT_TRUE(empty.Active());
    EXPECT_FALSE(RegionOf(plain.Handle()));
}

TEST(FormShaper, PicturesFromADIBImageList)
{
    TShapedForm form;
    TCustomDIBImageList list(&form);
    TMemoryDIB& image = list.DIBImages().Add()->DIB();
    image.SetSize(8, 2);
    image.Clear(clWhite);
    image.GetRow(0)[5] = 0x00FF0000;
    TDIBFormShaper shaper(&form);
    shaper.SetDIBImageList(&list);
    shaper.IndexShape().SetDIBIndex(0);
    shaper.SetActive(true);
    TRegionHandle region = RegionOf(form.Handle());
    ASSERT_TRUE(region);
    EXPECT_TRUE(PtInRegion(region.Get(), 5, 0));
    EXPECT_FALSE(PtInRegion(region.Get(), 4, 0));
    // A change of the linked image shapes the window again.
    image.GetRow(1)[7] = 0x000000FF;
    image.Changed();
    region = RegionOf(form.Handle());
    EXPECT_TRUE(PtInRegion(region.Get(), 7, 1));
}

TEST(FormShaper, LosingItsLinkedImageFallsBackToItsOwnPicture)
{
    TShapedForm form;
    TCustomDIBImageList list(&form);
    for (int i = 0; i < 3; ++i) {
        TMemoryDIB& image = list.DIBImages().Add()->DIB();
        image.SetSize(8, 2);
        image.Clear(clWhite);
        image.GetRow(0)[i] = 0x00FF0000;
    }
    TDIBFormShaper shaper(&form);
    shaper.SetTransparentMode(tmFixed);
    shaper.SetTransparentColor(clWhite);
    auto skin = giftest::MakeBitmap(60, 40, Skin);
    shaper.SetBitmap(skin.get());
    shaper.SetDIBImageList(&list);
    shaper.IndexShape().SetDIBIndex(1);
    shaper.SetActive(true);
    ASSERT_TRUE(PtInRegion(RegionOf(form.Handle()).Get(), 1, 0)) << "shaped by the linked image";

    // The linked item goes while the shaper is active.
    list.DIBImages().Delete(1);
    EXPECT_EQ(shaper.IndexShape().DIBIndex(), -1);
    EXPECT_TRUE(shaper.Active());
    TRegionHandle region = RegionOf(form.Handle());
    ASSERT_TRUE(region);
    EXPECT_TRUE(PtInRegion(region.Get(), 20, 20)) << "shaped by its own picture";
    EXPECT_TRUE(PtInRegion(region.Get(), 0, 0)) << "the own picture's key is not white";

    // And when the whole list is cleared.
    shaper.IndexShape().SetDIBIndex(1);
    list.DIBImages().Clear();
    EXPECT_EQ(shaper.IndexShape().DIBIndex(), -1);
    EXPECT_TRUE(PtInRegion(RegionOf(form.Handle()).Get(), 20, 20));
}

TEST(FormShaper, TargetsAndLifetime)
{
    // A shaper owned by a data module inside a form shapes that form.
    TShapedForm form;
    auto* module = new TComponent(&form);
    TDIBFormShaper shaper(module);
    EXPECT_EQ(shaper.ControlToShape(), &form);

    // The client-area flag needs a form.
    TCustomControl child(&form);
    child.SetParent(&form);
    shaper.SetControlToShape(&child);
    shaper.SetClientAreaOnly(true);
    EXPECT_FALSE(shaper.ClientAreaOnly());

    // The shaped control going away only drops the reference.
    auto* doomed = new TCustomControl(nullptr);
    doomed->SetParent(&form);
    auto skin = giftest::MakeBitmap(4, 4, [](int x, int) { return x ? Red : Yellow; });
    shaper.SetBitmap(skin.get());
    shaper.SetControlToShape(doomed);
    shaper.SetActive(true);
    EXPECT_TRUE(shaper.Active());
    doomed->Free();
    EXPECT_EQ(shaper.ControlToShape(), &form) << "back to its owner's form";
    EXPECT_FALSE(shaper.Active());

    // Streamed active: applied once loading ends.
    TShapedForm loaded;
    auto* streamed = new TDIBFormShaper(&loaded);
    loaded.BeginLoading();
    streamed->SetBitmap(skin.get());
    streamed->SetActive(true);
    EXPECT_FALSE(RegionOf(loaded.Handle()));
    loaded.EndLoading();
    EXPECT_TRUE(streamed->Active());
    EXPECT_TRUE(RegionOf(loaded.Handle()));

    // Streamed active before the control it shapes, in a module of no form.
    TShapedForm target;
    TComponent holder(nullptr);
    auto* held = new TDIBFormShaper(&holder);
    holder.BeginLoading();
    held->SetActive(true);
    held->SetBitmap(skin.get());
    held->SetControlToShape(&target);
    holder.EndLoading();
    EXPECT_TRUE(held->Active());
    EXPECT_TRUE(RegionOf(target.Handle()));
}

TEST(FormShaper, ClientAreaOnlyLeavesTheFrameOut)
{
    TShapedForm form;
    form.SetBorderStyle(bsSingle);
    form.SetBounds(420, 260, 120, 100);
    auto skin = giftest::MakeBitmap(2, 2, [](int, int) { return Red; });
    TDIBFormShaper shaper(&form);
    shaper.SetBitmap(skin.get());
    shaper.SetTransparentMode(tmFixed);
    shaper.SetClientAreaOnly(true);
    shaper.SetActive(true);
    TRegionHandle region = RegionOf(form.Handle());
    ASSERT_TRUE(region);
    RECT box;
    GetRgnBox(region.Get(), &box);
    const int frame = (form.Width() - form.ClientWidth()) / 2;
    EXPECT_EQ(box.left, frame);
    EXPECT_EQ(box.top, form.Height() - form.ClientHeight() - frame);
}
