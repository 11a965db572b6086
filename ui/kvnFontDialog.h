#pragma once
// The font dialog, centred over ParentWindowHandle when one is set.
#include "kvnCentredDialog.h"

class TkvnFontDialog : public TkvnCentredDialog<TFontDialog, ctOnce> {
public:
    std::string ClassName() const override { return "TkvnFontDialog"; }
};
