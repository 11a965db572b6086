/*
 * Dialog that saves FPreset, which the settings window fills in before showing it, as a new entry
 * of the user preset file under a caption typed here. It is built in code when constructed. On
 * show it centres on the settings window and locks both keep-source boxes for disc formats. Save
 * copies the caption and both boxes into FPreset, appends it and closes the dialog with mrOk.
 */
#include "spreset.h"

#include "FormBuilder.h"
#include "ssettings.h"

TfrmPreset* frmPreset = nullptr;

TfrmPreset::TfrmPreset(TComponent* owner) : TForm(owner)
{
    BeginLoading();
    BuildComponents();
    EndLoading();
}

void TfrmPreset::BuildComponents()
{
    SetCaption("Save Preset... | Tavelomatic Converter");
    SetBorderStyle(bsDialog);
    SetClientSize(550, 154);
    Font()->SetName("Arial");
    Font()->SetHeight(-11);
    OnShow = [this](TObject* s) { FormShow(s); };

    labTitle = Place<TLabel>(this, this, "labTitle", Bounds(16, 14, 300, 14));
    labTitle->SetCaption("Save current video/audio details as preset...");
    edtCaption = Place<TEdit>(this, this, "edtCaption", Bounds(16, 36, 518, 21));
    chkKeepSourceVideoSize = Place<TCheckBox>(this, this, "chkKeepSourceVideoSize", Bounds(16, 70, 240, 17));
    chkKeepSourceVideoSize->SetCaption("Keep source file video size");
    chkKeepSourceFPS = Place<TCheckBox>(this, this, "chkKeepSourceFPS", Bounds(16, 94, 240, 17));
    chkKeepSourceFPS->SetCaption("Keep source file frame rate");
    btnSave = Place<TButton>(this, this, "btnSave", Bounds(378, 118, 75, 25));
    btnSave->SetCaption("&Save");
    // Save is the default button, so Enter in the caption box saves.
    btnSave->SetDefault(true);
    btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
    btnCancel = Place<TButton>(this, this, "btnCancel", Bounds(459, 118, 75, 25));
    btnCancel->SetCaption("&Cancel");
    // Cancel needs no click handler: its modal result closes the dialog, and Cancel makes Escape
    // press it.
    btnCancel->ModalResult = mrCancel;
    btnCancel->Cancel = true;
}

void TfrmPreset::FormShow(TObject*)
{
    // Centred on the settings window only when that window exists. For example, with settings at
    // Left 100 and Width 660 and this window 560 wide: 100 + (660 - 560) / 2 = 150.
    if (frmSettings)
        SetBounds(frmSettings->Left() + (frmSettings->Width() - Width()) / 2,
                  frmSettings->Top() + (frmSettings->Height() - Height()) / 2, Width(), Height());
    // The disc formats' sizes and rates are fixed: nothing of the source
    // can be kept. Any other format may keep them, whatever came before.
    const bool disc = FPreset.default_targetfileformat == 1 || FPreset.default_targetfileformat == 2;
    for (TCheckBox* box : {chkKeepSourceVideoSize, chkKeepSourceFPS}) {
        if (disc) box->SetChecked(false);
        box->SetEnabled(!disc);
    }
}

std::string TfrmPreset::WriteUserPreset(const std::string& fileName)
{
    // Only the caption and the two keep-source flags are overwritten; every other FPreset field is
    // saved as the settings window left it.
    FPreset.caption = edtCaption->Text();
    FPreset.iskeepsourcevideosize = chkKeepSourceVideoSize->Checked();
    FPreset.iskeepsourcefps = chkKeepSourceFPS->Checked();
    return AppendUserPreset(fileName, FPreset);
}

void TfrmPreset::btnSaveClick(TObject*)
{
    // A preset that could not be written keeps the window open: the error
    // goes to the application's handler.
    WriteUserPreset(TfrmSettings::UserPresetFile());
    // Reached only when the write returns normally; mrOk ends the modal loop.
    SetModalResult(mrOk);
}
