#pragma once
// The main window's task list: an owner-drawn check list whose rows are
// rounded cards with a thumbnail, an input and an output line, and a task
// of their own.
#include <memory>

#include "Graphics.h"
#include "ListBoxes.h"
#include "Picture.h"
#include "StringLists.h"
#include "kvnTavelomaticTask.h"

class TkvnListBoxItem : public TObject {
public:
    TkvnListBoxItem();
    std::string ClassName() const override { return "TkvnListBoxItem"; }

    TStringList& Lines() { return lines_; }
    TBitmap& Thumbnail() { return thumbnail_; }
    TkvnTavelomaticTaskItem& TaskItem() { return taskItem_; }

    void AddLine(const std::string& text) { lines_.Add(text); }
    // Stretched over the whole 40 x 40 thumbnail; without one, white.
    void SetThumbnail(TGraphic* graphic);
    bool SetTaskItem(const TkvnTavelomaticTaskItem& task) { return taskItem_.CopyFrom(task); }

private:
    TStringList lines_;
    TBitmap thumbnail_;
    TkvnTavelomaticTaskItem taskItem_;
};

constexpr int kThumbnailSize = 40;

class TkvnListBox : public TCheckListBox {
public:
    explicit TkvnListBox(TComponent* owner);
    ~TkvnListBox() override;
    std::string ClassName() const override { return "TkvnListBox"; }

    TColor SelectedColor = TColor(0xC0C0C0);
    TPicture& CheckedPicture() { return checkedPicture_; }
    TPicture& UnCheckedPicture() { return unCheckedPicture_; }
    void SetCheckedPicture(const TPicture* picture) { checkedPicture_.Assign(picture); }
    void SetUnCheckedPicture(const TPicture* picture) { unCheckedPicture_.Assign(picture); }

    // Null outside the rows.
    TkvnListBoxItem* GetEntry(int index) const;
    TStringList* GetLines(int index) const;
    TkvnTavelomaticTaskItem* GetTaskItem(int index) const;

    // -1 for no lines; otherwise the row (its caption line 0) owning copies
    // of Lines, Graphic and Task, which stay the caller's.
    int AddTaskRow(const TStrings& lines, TGraphic* graphic, const TkvnTavelomaticTaskItem& task);
    void DeleteTaskRow(int index);
    // Lets the windows repaint between rows.
    void ClearRows();
    void MoveRowUp(int index);
    void MoveRowDown(int index);

    // The draw-item handler: the card right of the check box area.
    void DrawTaskRow(int index, TRect rect, TOwnerDrawState state);

protected:
    void WndProc(TMessage& message) override;

private:
    void DrawCheckPicture(int index, const TRect& rect);
    void MoveRow(int from, int to);

    TPicture checkedPicture_;
    TPicture unCheckedPicture_;
};
