#include "spresetedit.h"

TfrmPresetEdit* frmPresetEdit = nullptr;

TfrmPresetEdit::TfrmPresetEdit(TComponent* owner) : TForm(owner)
{
    SetCaption("Edit Preset... | Tavelomatic Converter");
    SetBounds(Left(), Top(), 566, 377);
    SetColor(TColor(13160660));
}
