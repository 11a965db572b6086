/*
 * File browser window. The shell tree picks a folder and the linked shell list shows it, with each
 * item passing through ShellListViewAddFolder, which keeps only files of the type chosen in
 * cbxFileType. The path box both drives the tree (Enter, a pick from its list, or Locate) and
 * follows it. Its item list is a folder history loaded from the program INI file on creation and
 * written back on destruction. OK gathers the selected files, puts their folder at the head of the
 * history and hands the list to the add window modally before closing.
 */
#include "sselect.h"

#include <algorithm>

#include "FastIni.h"
#include "FormBuilder.h"
#include "SysUtils.h"
#include "sadd.h"
#include "smain.h"

TfrmSelect* frmSelect = nullptr;

namespace {

constexpr const char* kHistorySection = "Path_History";
// Number of history entries kept when the INI file has no Max value.
constexpr int kDefaultHistoryMax = 8;

}

TfrmSelect::TfrmSelect(TComponent* owner) : TForm(owner)
{
    BeginLoading();
    BuildComponents();
    EndLoading();
    // Called directly once every control exists, because it fills cbxPath and moves the tree.
    FormCreate(this);
}

bool TfrmSelect::FileTypeAllows(int index, const std::string& path)
{
    // The extension is upper-cased, so case does not matter. For example, "clip.Flv" gives ".FLV":
    // allowed for indexes 0 and 2, refused for 1, 3 and any other index.
    const std::string ext = AnsiUpperCase(ExtractFileExt(path));
    const bool swf = ext == ".SWF", video = ext == ".FLV" || ext == ".F4V", projector = ext == ".EXE";
    switch (index) {
    case 0: return swf || video || projector;
    case 1: return swf;
    case 2: return video;
    case 3: return projector;
    default: return false;
    }
}

// ---- Building ----

void TfrmSelect::BuildComponents()
{
    SetCaption("Select Files... | Tavelomatic Converter");
    SetBorderStyle(bsDialog);
    OnShow = [this](TObject* s) { FormShow(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };

    ShellTreeView = Place<TShellTreeView>(this, this, "ShellTreeView", Bounds(8, 40, 210, 334));
    ShellTreeView->OnChange = [this](TObject* s, TShellFolder* folder) { ShellTreeViewChange(s, folder); };

    ShellListView = Place<TShellListView>(this, this, "ShellListView", Bounds(224, 40, 412, 334));
    ShellListView->SetShellTreeView(ShellTreeView);
    ShellListView->SetMultiSelect(true);
    // canAdd is set per item, so the filter applies each time the list is filled or refreshed.
    ShellListView->OnAddFolder = [this](TObject* s, TShellFolder* folder, bool& canAdd) {
        ShellListViewAddFolder(s, folder, canAdd);
    };
    ShellListView->OnDblClick = [this](TObject* s) { ShellListViewDblClick(s); };

    cbxPath = Place<TComboBox>(this, this, "cbxPath", Bounds(8, 10, 540, 21));
    cbxPath->OnKeyDown = [this](TObject* s, WORD& key, TShiftState shift) { cbxPathKeyDown(s, key, shift); };
    cbxPath->OnSelect = [this](TObject* s) { cbxPathSelect(s); };

    btnLocate = Place<TButton>(this, this, "btnLocate", Bounds(556, 8, 80, 25));
    btnLocate->SetCaption("&Locate");
    btnLocate->OnClick = [this](TObject* s) { btnLocateClick(s); };

    panFileType = Place<TPanel>(this, this, "panFileType", Bounds(8, 384, 400, 27));
    panFileType->SetCaption("  File Type:");
    panFileType->SetAlignment(taLeftJustify);
    panFileType->SetBevelOuter(bvNone);
    panFileType->OnResize = [this](TObject* s) { panFileTypeResize(s); };
    // 400 - 66 = 334 wide. This is the rule panFileTypeResize keeps: the combo starts at 64 and
    // leaves 2 pixels on the right.
    cbxFileType = Place<TComboBox>(this, panFileType, "cbxFileType", Bounds(64, 3, 400 - 66, 21));
    cbxFileType->SetStyle(csDropDownList);
    cbxFileType->Items()->Add("All Supported Files (*.swf; *.flv; *.f4v; *.exe)");
    cbxFileType->Items()->Add("Flash Movie (*.swf)");
    cbxFileType->Items()->Add("Flash Video (*.flv; *.f4v)");
    cbxFileType->Items()->Add("Flash Projector (*.exe)");
    // Starts on the all-supported-files choice.
    cbxFileType->SetItemIndex(0);
    cbxFileType->OnClick = [this](TObject* s) { cbxFileTypeClick(s); };

    btnOK = Place<TButton>(this, this, "btnOK", Bounds(472, 386, 80, 25));
    btnOK->SetCaption("&OK");
    btnOK->OnClick = [this](TObject* s) { btnOKClick(s); };
    btnCancel = Place<TButton>(this, this, "btnCancel", Bounds(556, 386, 80, 25));
    btnCancel->SetCaption("&Cancel");
    btnCancel->OnClick = [this](TObject* s) { btnCancelClick(s); };
}

// ---- The history ----

void TfrmSelect::LoadPathHistory()
{
    TAppIniFile ini;
    // No more than are kept, and no further than the first entry missing: a
    // damaged Count or Max must not hold the window up.
    const int max = ini.ReadInteger(kHistorySection, "Max", kDefaultHistoryMax);
    // Count is capped at Max. For example, Max 8 and Count 20 read at most Path1..Path8. A
    // negative Count reads nothing.
    const int count = std::min(ini.ReadInteger(kHistorySection, "Count", 0), max);
    for (int i = 1; i <= count; ++i) {
        const std::string key = "Path" + IntToStr(i);
        if (!ini.ValueExists(kHistorySection, key)) break;
        cbxPath->Items()->Add(ini.ReadString(kHistorySection, key, ""));
        // Lets pending messages run between entries while the history is read.
        Application->ProcessMessages();
    }
}

void TfrmSelect::SavePathHistory()
{
    TAppIniFile ini;
    const int max = ini.ReadInteger(kHistorySection, "Max", kDefaultHistoryMax);
    // The list is capped at Max, and a negative Max writes none. For example, 11 items with Max 8
    // keep Path1..Path8, the newest, since new folders go in at index 0.
    const int count = std::clamp(cbxPath->Items()->GetCount(), 0, std::max(max, 0));
    // The section is erased first so PathN keys beyond the new count, left from a longer list, do
    // not survive.
    ini.EraseSection(kHistorySection);
    ini.WriteInteger(kHistorySection, "Count", count);
    for (int i = 0; i < count; ++i) ini.WriteString(kHistorySection, "Path" + IntToStr(i + 1), cbxPath->Items()->Get(i));
    ini.UpdateFile();
}

// ---- Life ----

void TfrmSelect::FormCreate(TObject*)
{
    // Fixes the window at 650 by 455 and keeps its position.
    SetBounds(Left(), Top(), 650, 455);
    LoadPathHistory();
    // Opens at the newest history folder, or at the examples folder beside the executable when the
    // history is empty.
    const std::string start = cbxPath->Items()->GetCount() > 0
                                  ? cbxPath->Items()->Get(0)
                                  : ExtractFilePath(Application->ExeName()) + "examples";
    Locate(start);
}

void TfrmSelect::FormShow(TObject*)
{
    // Centred horizontally on the main window and placed 28 pixels below its top, only when the
    // main window exists.
    if (frmMain) SetBounds(frmMain->Left() + (frmMain->Width() - Width()) / 2, frmMain->Top() + 28, Width(), Height());
    // Movies may have been saved into the folder since it was last shown.
    ShellListView->Refresh();
}

void TfrmSelect::FormDestroy(TObject*)
{
    SavePathHistory();
}

// ---- Browsing ----

void TfrmSelect::Locate(const std::string& path)
{
    try {
        ShellTreeView->SetPath(path);
    } catch (const Exception&) {
        cbxPath->SetText(ShellTreeView->Path());
    }
}

void TfrmSelect::ShellTreeViewChange(TObject*, TShellFolder* folder)
{
    // A null or non-folder node leaves the path box as it is.
    if (folder && folder->IsFolder()) cbxPath->SetText(folder->PathName());
}

void TfrmSelect::ShellListViewAddFolder(TObject*, TShellFolder* folder, bool& canAdd)
{
    // Folders are never listed; files are listed only when their extension matches the chosen file
    // type.
    canAdd = !folder->IsFolder() && FileTypeAllows(cbxFileType->ItemIndex(), folder->PathName());
}

void TfrmSelect::cbxFileTypeClick(TObject*)
{
    // A refresh fills the list again, so every item goes back through ShellListViewAddFolder with
    // the new choice.
    ShellListView->Refresh();
}

void TfrmSelect::panFileTypeResize(TObject*)
{
    // Keeps the combo 66 pixels narrower than the panel. For example, a 500-wide panel gives 434.
    cbxFileType->SetWidth(panFileType->Width() - 66);
}

void TfrmSelect::btnLocateClick(TObject*)
{
    Locate(cbxPath->Text());
}

void TfrmSelect::cbxPathKeyDown(TObject* sender, WORD& key, TShiftState)
{
    if (key != VK_RETURN) return;
    // Zeroing the key stops the combo box from handling Enter itself after the locate.
    key = 0;
    btnLocateClick(sender);
}

void TfrmSelect::cbxPathSelect(TObject* sender)
{
    btnLocateClick(sender);
}

// ---- Choosing ----

void TfrmSelect::btnOKClick(TObject*)
{
    // With nothing selected, OK (and a double-click) does nothing and the window stays open.
    if (ShellListView->SelCount() == 0) return;
    TStringList files;
    for (int i = 0; i < ShellListView->Count(); ++i)
        if (ShellListView->Selected(i)) files.Add(ShellListView->Folders(i)->PathName());

    // Only the newest entry is looked at: a folder may come back further down.
    const std::string folder = ExtractFilePath(files.Get(0));
    TStrings* history = cbxPath->Items();
    if (history->GetCount() == 0) history->Add(folder);
    else if (!AnsiSameText(history->Get(0), folder)) history->Insert(0, folder);

    // The add window gets a pointer to this local list, valid only while ShowModal runs; it is
    // cleared afterwards so no pointer to the freed list remains.
    frmAdd->FSourceFiles = &files;
    // The chosen files are meant for the main window's project list.
    frmAdd->FTargetListBox = frmMain->lstProject;
    frmAdd->ShowModal();
    frmAdd->FSourceFiles = nullptr;
    // The select window closes after the add window returns, whatever its result.
    Close();
}

void TfrmSelect::ShellListViewDblClick(TObject* sender)
{
    btnOKClick(sender);
}

void TfrmSelect::btnCancelClick(TObject*)
{
    Close();
}
