#pragma once
// The save dialog, centred over ParentWindowHandle when one is set.
#include "kvnCentredDialog.h"

class TkvnSaveDialog : public TkvnCentredDialog<TSaveDialog, ctEveryMessage> {
public:
    std::string ClassName() const override { return "TkvnSaveDialog"; }
};
