#pragma once
// The open dialog, centred over ParentWindowHandle when one is set.
#include "kvnCentredDialog.h"

class TkvnOpenDialog : public TkvnCentredDialog<TOpenDialog, ctEveryMessage> {
public:
    std::string ClassName() const override { return "TkvnOpenDialog"; }
};
