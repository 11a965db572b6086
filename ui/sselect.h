#pragma once
// The select window: a file browser over the shell's folders with a
// file-type filter and a path box whose history the program INI file keeps.
// OK hands the chosen movies to the add window.
#include <string>

#include "ExtCtrls.h"
#include "Forms.h"
#include "ShellCtrls.h"
#include "StdCtrls.h"

class TfrmSelect : public TForm {
public:
    explicit TfrmSelect(TComponent* owner);
    std::string ClassName() const override { return "TfrmSelect"; }

    TShellTreeView* ShellTreeView = nullptr;
    TShellListView* ShellListView = nullptr;
    TComboBox* cbxPath = nullptr;
    TButton* btnLocate = nullptr;
    TPanel* panFileType = nullptr;
    TComboBox* cbxFileType = nullptr;
    TButton* btnOK = nullptr;
    TButton* btnCancel = nullptr;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormDestroy(TObject* sender);
    void ShellTreeViewChange(TObject* sender, TShellFolder* folder);
    void ShellListViewAddFolder(TObject* sender, TShellFolder* folder, bool& canAdd);
    void btnLocateClick(TObject* sender);
    void btnOKClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    void ShellListViewDblClick(TObject* sender);
    void panFileTypeResize(TObject* sender);
    void cbxFileTypeClick(TObject* sender);
    void cbxPathKeyDown(TObject* sender, WORD& key, TShiftState shift);
    void cbxPathSelect(TObject* sender);
    // The history between the path box and the program INI file's
    // Path_History section: read once at the start, written once at the end.
    void LoadPathHistory();
    void SavePathHistory();

    // Whether the file-type choice Index lists a file of that path: by its
    // extension in any case, SWF, FLV, F4V and EXE for 0, then SWF; FLV and
    // F4V; EXE; nothing for any other index.
    static bool FileTypeAllows(int index, const std::string& path);

private:
    void BuildComponents();
    // Points the tree at Path; a path it cannot go to shows where the tree
    // is instead.
    void Locate(const std::string& path);
};

extern TfrmSelect* frmSelect;
