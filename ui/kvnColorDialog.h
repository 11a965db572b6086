#pragma once
// The colour dialog, centred over ParentWindowHandle when one is set.
#include "kvnCentredDialog.h"

class TkvnColorDialog : public TkvnCentredDialog<TColorDialog, ctOnce> {
public:
    std::string ClassName() const override { return "TkvnColorDialog"; }
};
