// Measures what a shaped skin window costs: cutting its outline from an
// 800 x 600 skin, and painting it again with its seek slider and three
// morphing buttons, all drawn from the program's skin pictures. Prints
// milliseconds per shape and per paint (medians), the paint also control by
// control. Not a test: it judges nothing.
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <vector>

#include "BMSlider.h"
#include "Forms.h"
#include "cDIBFormShaper.h"
#include "epMorph.h"

namespace {

constexpr TColor Key = RGB(255, 255, 0), Skin = RGB(43, 47, 54), Panel = RGB(193, 193, 193);

// The main window's kind of outline: rounded corners, a notch on top, a
// round badge standing out at the left, and a hole through the panel.
void DrawSkin(TBitmap& skin)
{
    skin.SetPixelFormat(pf24bit);
    skin.SetSize(800, 600);
    TCanvas& c = skin.Canvas();
    c.Brush().SetColor(Key);
    c.FillRect(Rect(0, 0, 800, 600));
    c.Pen().SetColor(Skin);
    c.Brush().SetColor(Skin);
    c.RoundRect(20, 0, 800, 600, 48, 48);
    c.Ellipse(0, 20, 90, 110);
    c.Brush().SetColor(Key);
    c.Pen().SetColor(Key);
    c.RoundRect(300, -20, 500, 24, 30, 30);
    c.Ellipse(700, 520, 740, 560);
    c.Brush().SetColor(Panel);
    c.Pen().SetColor(Panel);
    c.RoundRect(40, 120, 760, 500, 16, 16);
}

// The median of Times runs, in milliseconds: other work on a busy machine
// lengthens some runs a lot and most runs little.
double Milliseconds(const std::function<void()>& run, int times)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    std::vector<double> runs;
    for (int i = 0; i < times; ++i) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        run();
        QueryPerformanceCounter(&end);
        runs.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                       static_cast<double>(frequency.QuadPart));
    }
    std::nth_element(runs.begin(), runs.begin() + times / 2, runs.end());
    return runs[times / 2];
}

// Paints Window and its children again at once, as an exposed window is.
void Repaint(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
}

void LoadPicture(TBitmap& bitmap, const char* name)
{
    bitmap.LoadFromResourceName(GetModuleHandleA(nullptr), name);
}

}  // namespace

int main()
{
    TBitmap skin;
    DrawSkin(skin);
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(40, 40, 800, 600);
    form.OnPaint = [&](TObject*) { form.Canvas()->Draw(0, 0, skin); };

    auto* shaper = new TDIBFormShaper(&form);
    shaper->SetTransparentMode(tmFixed);
    shaper->SetTransparentColor(Key);
    shaper->SetBitmap(&skin);
    shaper->SetActive(true);

    auto* slider = new TepBMPSlider(&form);
    slider->SetParent(&form);
    slider->SetBounds(60, 520, 212, 29);
    slider->SetTransparent(true);
    slider->SetOptions(soSmooth);
    slider->SetNumThumbStates(1);
    slider->SetMinValue(1);
    slider->SetIncrement(1);
    TBitmap picture;
    LoadPicture(picture, "SEEK_TRACK");
    slider->SetImage(TepBMPSlider::imHRuler, &picture);
    LoadPicture(picture, "SEEK_THUMB_STOPPED");
    slider->SetImage(TepBMPSlider::imHThumb, &picture);
    struct Button {
        const char* name;
        RECT bounds;
    };
    for (const Button& b : {Button{"MINIMIZE", Bounds(700, 12, 21, 20)}, Button{"CLOSE", Bounds(730, 8, 27, 27)},
                            Button{"CONVERT", Bounds(660, 520, 74, 61)}}) {
        auto* button = new TepMorphButton(&form);
        button->SetParent(&form);
        button->SetBoundsRect(b.bounds);
        button->SetTransparent(true);
        const std::string prefix = std::string("MORPH_") + b.name;
        LoadPicture(picture, (prefix + "_UP").c_str());
        button->SetUpGlyph(&picture);
        LoadPicture(picture, (prefix + "_ACTIVE").c_str());
        button->SetActiveGlyph(&picture);
        LoadPicture(picture, (prefix + "_DOWN").c_str());
        button->SetDownGlyph(&picture);
    }
    form.Show();
    Application->ProcessMessages();

    HRGN region = shaper->BuildShapeRegion();
    const DWORD rectangles = (GetRegionData(region, 0, nullptr) - sizeof(RGNDATAHEADER)) / sizeof(RECT);
    DeleteObject(region);
    const double build = Milliseconds([&] { DeleteObject(shaper->BuildShapeRegion()); }, 20);
    // Each offset applies the whole shape again, as any change does.
    const double shape = Milliseconds([&] { shaper->SetOffsetX(0); }, 20);
    const double paint = Milliseconds([&] { Repaint(form.Handle()); }, 50);
    std::printf("shape an 800x600 skin (%lu rectangles): %.2f ms per shape, %.2f ms of it building the region\n",
                static_cast<unsigned long>(rectangles), shape, build);
    std::printf("paint the shaped window with its slider and three morphing buttons: %.2f ms per paint\n", paint);
    // What each control adds to the window's own paint.
    const auto alone = [&](TControl* shown) {
        for (int i = 0; i < form.ControlCount(); ++i) form.Controls(i)->SetVisible(form.Controls(i) == shown);
        Application->ProcessMessages();
        return Milliseconds([&] { Repaint(form.Handle()); }, 50);
    };
    std::printf("  the skin alone: %.2f ms\n", alone(nullptr));
    for (int i = 0; i < form.ControlCount(); ++i) {
        TControl* control = form.Controls(i);
        std::printf("  with only %s at %d,%d: %.2f ms\n", control->ClassName().c_str(), control->Left(),
                    control->Top(), alone(control));
    }
    return 0;
}
