#pragma once
// The save-picture dialog, centred over ParentWindowHandle when one is set.
#include "kvnCentredDialog.h"

class TkvnSavePictureDialog : public TkvnCentredDialog<TSavePictureDialog, ctNotifications> {
public:
    std::string ClassName() const override { return "TkvnSavePictureDialog"; }
};
