#pragma once
// The picture panel the themed containers build on: a picture drawn at its
// place, stretched or tiled, the parent showing through when transparent,
// and the caption; painted off-screen in one step.
#include <memory>

#include "ExtCtrls.h"
#include "Picture.h"

class TskCustomPanel : public TCustomPanel {
public:
    explicit TskCustomPanel(TComponent* owner);
    ~TskCustomPanel() override;
    std::string ClassName() const override { return "TskCustomPanel"; }

    TPicture& Picture() { return *picture_; }
    // The panel takes the picture's size, except along a side it is aligned to.
    bool ResizeToPicture = false;
    // The caption's place; -1 centres it by Alignment.
    int CaptionX = -1;
    int CaptionY = -1;
    enum TDrawStyle { dsAtOrigin, dsStretch, dsTile };
    TDrawStyle DrawStyle = dsAtOrigin;
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool transparent);

protected:
    void Paint() override;
    void WndProc(TMessage& message) override;
    // Paints the panel's own look onto Canvas, which is its size: the
    // background, then the caption.
    virtual void PaintPanel(TCanvas& canvas);
    // The parent showing through when transparent, then the picture by its
    // draw style, or without one the panel's colour.
    void PaintBackground(TCanvas& canvas);
    virtual void PictureChanged();

private:
    std::unique_ptr<TPicture> picture_;
    bool transparent_ = false;
};
