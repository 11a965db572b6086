/*
 * Keeps two-way ties between actions and their links, and between action lists and their actions,
 * each side holding raw pointers. Setting a link's action or an action's list removes the pointer
 * from the old owner's vector and appends it to the new one. Destroying either end detaches the
 * other, so neither keeps a pointer to it. Each property change reaches every link's OnChange
 * through Change.
 */
#include "ActnList.h"

#include <algorithm>

#include "Canvas.h"
#include "Graphics.h"
#include "ImageList.h"

// ---- TBasicActionLink ----

TBasicActionLink::~TBasicActionLink()
{
    SetAction(nullptr);
}

void TBasicActionLink::SetAction(TBasicAction* action)
{
    if (action_ == action) return;
    if (action_) std::erase(action_->links_, this);
    action_ = action;
    if (action_) action_->links_.push_back(this);
}

bool TBasicActionLink::Execute()
{
    return action_ && action_->Execute();
}

// ---- TBasicAction ----

TBasicAction::~TBasicAction()
{
    for (TBasicActionLink* link : links_) link->action_ = nullptr;
}

bool TBasicAction::Execute()
{
    if (!OnExecute) return false;
    OnExecute(this);
    return true;
}

void TBasicAction::Change()
{
    // A client may drop its link while being told.
    std::vector<TBasicActionLink*> links = links_;
    for (TBasicActionLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end() && link->OnChange) link->OnChange(this);
}

// ---- TCustomActionList ----

TCustomActionList::~TCustomActionList()
{
    for (TCustomAction* action : actions_) action->actionList_ = nullptr;
}

// ---- TCustomAction ----

TCustomAction::~TCustomAction()
{
    SetActionList(nullptr);
}

void TCustomAction::SetActionList(TCustomActionList* list)
{
    if (actionList_ == list) return;
    if (actionList_) std::erase(actionList_->actions_, this);
    actionList_ = list;
    if (actionList_) actionList_->actions_.push_back(this);
}

void TCustomAction::SetChecked(bool checked)
{
    if (checked_ == checked) return;
    // The others are unchecked first, each firing its own Change. With three actions in group 1,
    // checking B clears A before B turns on, so B's clients never see two checked. GroupIndex 0
    // groups nothing.
    if (checked && GroupIndex > 0 && actionList_)
        for (TCustomAction* other : actionList_->actions_)
            if (other != this && other->GroupIndex == GroupIndex) other->SetChecked(false);
    Set(checked_, checked);
}

bool TCustomAction::Execute()
{
    return enabled_ && TBasicAction::Execute();
}

TCustomImageList* ActionImages(const TBasicAction* action, int& index)
{
    index = -1;
    auto* custom = dynamic_cast<const TCustomAction*>(action);
    TCustomImageList* images = custom && custom->ActionList() ? custom->ActionList()->Images : nullptr;
    if (!images || custom->ImageIndex() < 0 || custom->ImageIndex() >= images->Count()) return nullptr;
    index = custom->ImageIndex();
    return images;
}

bool DrawActionImage(const TBasicAction* action, TBitmap& picture)
{
    int index = -1;
    TCustomImageList* images = ActionImages(action, index);
    if (!images) return false;
    picture.SetSize(images->Width(), images->Height());
    // The fuchsia fill shows wherever the list draws nothing, and marking it as the transparent
    // colour leaves those areas out.
    picture.Canvas().Brush().SetColor(clFuchsia);
    picture.Canvas().FillRect(Rect(0, 0, images->Width(), images->Height()));
    ImageList_Draw(images->Handle(), index, picture.Canvas().Handle(), 0, 0, ILD_NORMAL);
    picture.SetTransparentColor(clFuchsia);
    return true;
}
