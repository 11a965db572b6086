/*
 * Builds an empty window: only a caption, a client size and a background colour.
 */
#include "spresetedit.h"

TfrmPresetEdit* frmPresetEdit = nullptr;

TfrmPresetEdit::TfrmPresetEdit(TComponent* owner) : TForm(owner)
{
    SetCaption("Edit Preset... | Tavelomatic Converter");
    SetClientSize(566, 377);
    SetColor(static_cast<TColor>(13160660));
}
