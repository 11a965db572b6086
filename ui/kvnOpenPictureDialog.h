#pragma once
// The open-picture dialog, centred over ParentWindowHandle when one is set.
#include "kvnCentredDialog.h"

class TkvnOpenPictureDialog : public TkvnCentredDialog<TOpenPictureDialog, ctEveryMessage> {
public:
    std::string ClassName() const override { return "TkvnOpenPictureDialog"; }
};
