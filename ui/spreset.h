#pragma once
// Saves the current output values of the settings window as a preset of the
// user's, under a caption the user types.
#include "Forms.h"
#include "PresetFiles.h"
#include "StdCtrls.h"

class TfrmPreset : public TForm {
public:
    explicit TfrmPreset(TComponent* owner);
    std::string ClassName() const override { return "TfrmPreset"; }

    TLabel* labTitle = nullptr;
    TEdit* edtCaption = nullptr;
    TCheckBox* chkKeepSourceVideoSize = nullptr;
    TCheckBox* chkKeepSourceFPS = nullptr;
    TButton* btnSave = nullptr;
    TButton* btnCancel = nullptr;

    // The values to save, filled by the settings window before it shows
    // this one.
    TPresetContent FPreset;

    void FormShow(TObject* sender);
    void btnSaveClick(TObject* sender);
    // Appends the preset to the user file with the typed caption and the
    // keep-source boxes; answers its new id.
    std::string WriteUserPreset(const std::string& fileName);

private:
    void BuildComponents();
};

extern TfrmPreset* frmPreset;
