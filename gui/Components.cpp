/*
 * Keeps the component ownership tree. Each owner holds its components in a list, frees them
 * last-first when it is destroyed, and passes insert and remove notices down its whole subtree.
 * Free-notification links are recorded on both sides, so whichever of two linked components goes
 * first unlinks itself from the other and tells it. Names must be identifiers and unique within
 * the owner, compared without regard to ASCII case. Loading, designing and destroying are flags on
 * the state word, and each spreads to owned components.
 */
#include "Components.h"

#include "Exceptions.h"

#include <algorithm>
#include <cctype>

namespace {

// Compares each byte through std::tolower, so "Button1" matches "BUTTON1"; names of different
// lengths never match.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A name must start with a letter or underscore, followed by letters, digits or underscores.
// "1Edit" and "" fail.
bool IsValidIdent(const std::string& name)
{
    auto isAlpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    auto isAlnum = [&](char c) { return isAlpha(c) || std::isdigit(static_cast<unsigned char>(c)); };
    return !name.empty() && isAlpha(name[0]) && std::all_of(name.begin() + 1, name.end(), isAlnum);
}

void Unlink(std::vector<TComponent*>& list, TComponent* item)
{
    // Removes every occurrence, not just the first.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

}

TComponent::TComponent(TComponent* owner)
{
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Marks the subtree as destroying before anything is told.
    Destroying();
    // Each linked component is unlinked from this one before it is told, so its Notification does
    // not reach back into this list.
    while (!freeNotifies_.empty()) {
        TComponent* other = freeNotifies_.back();
        freeNotifies_.pop_back();
        Unlink(other->freeNotifies_, this);
        other->Notification(this, opRemove);
    }
    // Owned components are freed before this one leaves its owner.
    DestroyComponents();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Free()
{
    // The virtual call runs before delete, while the derived parts still exist. Destroying then
    // finds its flag set in the destructor and does nothing.
    BeforeDestruction();
    delete this;
}

void TComponent::BeforeDestruction()
{
    Destroying();
}

void TComponent::SetName(const std::string& name)
{
    if (name == name_) return;
    ValidateName(name);
    name_ = name;
}

void TComponent::ValidateName(const std::string& name) const
{
    // The empty name passes: FindComponent never matches it, so any number of components may be
    // unnamed.
    if (!name.empty() && !IsValidIdent(name)) throw EComponentError("'" + name + "' is not a valid component name");
    if (owner_) owner_->CheckUniqueName(name, this);
}

void TComponent::CheckUniqueName(const std::string& name, const TComponent* except) const
{
    TComponent* same = FindComponent(name);
    if (same && same != except) throw EComponentError("A component named " + name + " already exists");
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount()) ListIndexError(index);
    return components_[index];
}

int TComponent::ComponentIndex() const
{
    if (!owner_) return -1;
    auto& siblings = owner_->components_;
    return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty()) return nullptr;
    for (TComponent* component : components_)
        if (SameName(component->name_, name)) return component;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* component)
{
    if (component->owner_ == this) return;
    // Checked before the component leaves its old owner, so a name clash leaves it where it was.
    CheckUniqueName(component->name_, component);
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
    // A component joining a designing or loading owner takes on that state.
    if (state_ & csDesigning) component->SetDesigning(true);
    if (state_ & csLoading) component->state_ |= csLoading;
    Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component)
{
    if (component->owner_ != this) return;
    // Told while the component is still in the list, so it receives the notice too.
    Notification(component, opRemove);
    Unlink(components_, component);
    component->owner_ = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* component = components_.back();
        components_.pop_back();
        // Cleared first, so the component's destructor does not call back into RemoveComponent.
        component->owner_ = nullptr;
        component->Free();
    }
}

void TComponent::FreeNotification(TComponent* other)
{
    if (!other || other == this) return;
    // Duplicates are ignored, and the link is recorded on both sides.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) != freeNotifies_.end()) return;
    freeNotifies_.push_back(other);
    other->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* other)
{
    Unlink(freeNotifies_, other);
    Unlink(other->freeNotifies_, this);
}

void TComponent::Notification(TComponent* component, TOperation operation)
{
    // A removed component drops any free-notification link it has with this one.
    if (operation == opRemove && component) RemoveFreeNotification(component);
    // A component may leave the list while its siblings are told.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->Notification(component, operation);
}

void TComponent::BeginLoading()
{
    state_ |= csLoading;
    for (TComponent* component : components_) component->BeginLoading();
}

void TComponent::EndLoading()
{
    // By index: a Loaded may add components, which are then not loading.
    for (size_t i = 0; i < components_.size(); ++i) components_[i]->EndLoading();
    // Owned components finish first; Loaded runs here only if this one is still marked loading.
    if (state_ & csLoading) Loaded();
}

void TComponent::Loaded()
{
    state_ &= ~csLoading;
}

void TComponent::SetDesigning(bool value, bool includeOwned)
{
    if (value)
        state_ |= csDesigning;
    else
        state_ &= ~csDesigning;
    if (includeOwned)
        for (TComponent* component : components_) component->SetDesigning(value);
}

void TComponent::Destroying()
{
    // The flag stops a second pass when both Free and the destructor call this.
    if (state_ & csDestroying) return;
    state_ |= csDestroying;
    for (TComponent* component : components_) component->Destroying();
}
