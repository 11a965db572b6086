#pragma once
// The hint window of the tree family: it draws its text in its own font and
// colour, wrapped, with "&" shown as it is.
#include "Hints.h"

class TGtHintWindow : public THintWindow {
public:
    explicit TGtHintWindow(TComponent* owner) : THintWindow(owner) {}
    std::string ClassName() const override { return "TGtHintWindow"; }

    // Copies the font's attributes, colour included.
    void SetFont(const TFont& font) { Font()->Assign(&font); }

protected:
    void Paint() override;
};
