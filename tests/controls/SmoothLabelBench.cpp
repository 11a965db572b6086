// Not a test: prints what anti-aliased text costs. One 24 point label with
// a shadow and a blur rendered many times, then the settings window's 27
// labels (Times New Roman, height -12, the default shadow) rendered
// together, as each window renders them when it is loaded.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "SmoothCtrls.h"

namespace {

double Now()
{
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}

int main()
{
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(400, 80);
    TCanvas& canvas = picture.Canvas();
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(Rect(0, 0, 400, 80));
    canvas.Brush().SetStyle(bsClear);
    canvas.Font().SetName("Arial");
    canvas.Font().SetSize(24);
    TSmoothFontEx engine(&canvas);
    engine.Effect().Shadow()->SetEnabled(true);
    engine.Effect().SetBlur(30);

    constexpr int renders = 200;
    engine.TextOut(4, 4, "Conversion settings");
    double start = Now();
    for (int i = 0; i < renders; ++i) engine.TextOut(4, 4, "Conversion settings");
    const double single = (Now() - start) / renders;
    std::printf("24 pt label with shadow and blur: %.3f ms per render\n", single);

    // The settings window's labels: opaque ones render into their own
    // pictures, as a window's first paint has them do.
    std::vector<std::unique_ptr<TSmoothLabel>> labels;
    const char* captions[] = {"Input Settings", "Output Settings", "Advanced Settings", "Source file:", "Frame rate:",
                              "Width:", "Height:", "Bit rate:", "Sample rate:"};
    for (int i = 0; i < 27; ++i) {
        auto label = std::make_unique<TSmoothLabel>(nullptr);
        label->Font()->SetName("Times New Roman");
        label->Font()->SetHeight(-12);
        label->Font()->SetCharset(ANSI_CHARSET);
        label->Engine().Effect().Shadow()->SetEnabled(true);
        label->SetCaption(captions[i % 9]);
        labels.push_back(std::move(label));
    }
    for (auto& label : labels) label->RedrawLabel();
    constexpr int rounds = 50;
    start = Now();
    for (int round = 0; round < rounds; ++round)
        for (auto& label : labels) label->RedrawLabel();
    const double all = (Now() - start) / rounds;
    std::printf("27 labels of the settings window: %.3f ms together (goal: under 50 ms)\n", all);
    return 0;
}
