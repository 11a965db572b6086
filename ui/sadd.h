#pragma once
// The add window: turns the chosen movie files into checked tasks of the
// main window's list, one after another with a thumbnail each, and logs
// what became of every file.
#include "Buttons.h"
#include "ComCtrls.h"
#include "Forms.h"
#include "StdCtrls.h"
#include "StringLists.h"
#include "Timers.h"
#include "kvnFlashPreview.h"
#include "kvnListBox.h"

class TfrmAdd : public TForm {
public:
    explicit TfrmAdd(TComponent* owner);
    std::string ClassName() const override { return "TfrmAdd"; }

    TLabel* labProgress = nullptr;
    TProgressBar* prgAdd = nullptr;
    TLabel* labMsg = nullptr;
    TMemo* meoMsg = nullptr;
    TBitBtn* btnAction = nullptr;
    TBitBtn* btnCancel = nullptr;
    TBitBtn* btnOK = nullptr;
    TTimer* Timer = nullptr;

    // The files to add, the select window's, and the list that takes them.
    const TStrings* FSourceFiles = nullptr;
    TkvnListBox* FTargetListBox = nullptr;
    bool FCancelled = false;
    // Renders the thumbnails while the files are added.
    TkvnFlashPreview* FThumbnailPreview = nullptr;

    void FormShow(TObject* sender);
    void TimerTimer(TObject* sender);
    void btnActionClick(TObject* sender);

private:
    void BuildComponents();
    TBitBtn* PlaceButton(const char* name, const char* caption, const char* glyph);
    void SetAction(TBitBtn* look);
    void Log(const std::string& line);
    // Answers whether the file became a row.
    bool AddFile(const std::string& file);
    void FinishAdding(int errors);
    // Whether Cancel or the close button stopped the add.
    bool CancelAsked();

    bool adding_ = false;
};

extern TfrmAdd* frmAdd;
