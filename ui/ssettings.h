#pragma once
// The settings of one task and the preset files.
#include "Forms.h"
#include "kvnTavelomaticTask.h"

class TfrmSettings : public TForm {
public:
    explicit TfrmSettings(TComponent* owner);
    std::string ClassName() const override { return "TfrmSettings"; }

    // The task being edited: the main window copies a row's task in and
    // takes it back when the window answers OK.
    TkvnTavelomaticTaskItem FTaskItem;
};

extern TfrmSettings* frmSettings;
