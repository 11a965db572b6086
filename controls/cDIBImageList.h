#pragma once
// A component holding DIB images in a collection, and links by which other
// components refer to one of them by index: a link follows its image as
// items are inserted, deleted and moved.
#include "Collections.h"
#include "Components.h"
#include "cDIB.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomDIBImageList;
class TDIBImageLink;

// Where an item's pixels come from.
enum TDIBImageRetrieval { irInternal, irLoadOnStart, irLoadOnDemand };

// What a link's change callback is told: an item removed, or changed.
constexpr int kDIBItemRemoved = 0;
constexpr int kDIBItemChanged = 1;

// May change the folder part of an image file's path (with its trailing
// backslash); an empty answer leaves the file part alone.
using TTranslateImagePathEvent = std::function<void(TObject* sender, std::string& folder)>;

class TDIBImagesItem : public TCollectionItem {
public:
    explicit TDIBImagesItem(TCollection* collection);
    // Frees the image, then tells the links that the item went.
    ~TDIBImagesItem() override;
    std::string ClassName() const override { return "TDIBImagesItem"; }

    // The image, loaded first from its files when its retrieval says so and
    // it is not loaded yet.
    TMemoryDIB& DIB();
    // Copied into the image as it stands, without loading it first.
    void SetDIB(const TAbstractSuperDIB& dib) { Image().Assign(&dib); }
    // False once the item is being freed.
    bool HasImage() const { return !destroying_; }
    TDIBImageRetrieval ImageRetrieval() const { return retrieval_; }
    // Only internal items stream their pixels.
    void SetImageRetrieval(TDIBImageRetrieval retrieval);
    bool Loaded() const { return loaded_; }
    // Loads the image from its files unless its pixels are streamed; an
    // item without an image file stays unloaded.
    void Load();

    std::string DisplayName() const override { return displayName_; }
    void SetDisplayName(const std::string& name) override;
    void SetIndex(int index) override;

    std::string TemplateFilename;
    TTranslateImagePathEvent OnTranslateImagePath;

protected:
    // The class of the item's image; asked when the image is first needed,
    // so a derived item's answer counts.
    virtual std::unique_ptr<TMemoryDIB> ImageClass() const { return std::make_unique<TMemoryDIB>(1, 1); }
    // The image changed.
    virtual void ItemChanged();
    // "TemplateFilename" when not empty.
    void DefineProperties(TFiler& filer) override;

private:
    // The image, made on first use.
    TMemoryDIB& Image();
    std::string TranslatedPath(const std::string& fileName);

    std::unique_ptr<TMemoryDIB> image_;
    std::string displayName_;
    TDIBImageRetrieval retrieval_ = irInternal;
    bool loaded_ = false;
    bool destroying_ = false;
};

class TDIBImages : public TOwnedCollection {
public:
    explicit TDIBImages(TCustomDIBImageList* list);
    std::string ClassName() const override { return "TDIBImages"; }

    TDIBImagesItem* Items(int index) const { return static_cast<TDIBImagesItem*>(TCollection::Items(index)); }
    TDIBImagesItem* Add() { return static_cast<TDIBImagesItem*>(TCollection::Add()); }
    TCustomDIBImageList* List() const { return list_; }

    virtual void Notify(int index, int operation);
    virtual void Moved(int oldIndex, int newIndex);

private:
    // Makes an item of the class the list answers at that moment.
    static TCollectionItem* NewItem(TCollection* collection);

    TCustomDIBImageList* list_;
};

class TCustomDIBImageList : public TComponent {
public:
    explicit TCustomDIBImageList(TComponent* owner);
    // Unbinds every link first.
    ~TCustomDIBImageList() override;
    std::string ClassName() const override { return "TCustomDIBImageList"; }

    TDIBImages& DIBImages() { return *images_; }

    // A view on the item's image, or null for an index outside the list, an
    // item being freed or an image without pixels. The view stays valid
    // until the next call.
    TMemoryDIB* GetImage(int index);
    bool IndexValid(int index) const { return index >= 0 && index < images_->Count(); }

    // Registers the link once, then tells it of every item as changed.
    virtual void AddLink(TDIBImageLink* link);
    virtual void RemoveLink(TDIBImageLink* link);
    virtual void NotifyLinks(int index, int operation);
    virtual void LinksMoved(int oldIndex, int newIndex);
    // The class of the list's items, asked for each new item.
    virtual TCollectionItemClass ItemClass() const { return &NewCollectionItem<TDIBImagesItem>; }

protected:
    // Loads every item retrieved at start.
    void Loaded() override;

private:
    std::unique_ptr<TDIBImages> images_;
    std::vector<TDIBImageLink*> links_;
    TMemoryDIB view_;
};

using TDIBImageLinkChange = std::function<void(TDIBImageLink* link, int index, int operation)>;

class TDIBImageLink : public TPersistent {
public:
    explicit TDIBImageLink(TComponent* owner);
    // Leaves its list.
    ~TDIBImageLink() override;
    TDIBImageLink(const TDIBImageLink&) = delete;
    TDIBImageLink& operator=(const TDIBImageLink&) = delete;
    std::string ClassName() const override { return "TDIBImageLink"; }

    TCustomDIBImageList* DIBImageList() const { return list_; }
    void SetDIBImageList(TCustomDIBImageList* list);
    int DIBIndex() const { return index_; }
    void SetDIBIndex(int index);
    // The linked image, or null (see TCustomDIBImageList::GetImage).
    TMemoryDIB* Image() const { return list_ ? list_->GetImage(index_) : nullptr; }
    bool Valid() const { return list_ && list_->IndexValid(index_); }

    TDIBImageLinkChange OnChange;

    // Item Index of the list was removed or changed.
    virtual void Changed(int index, int operation);

protected:
    void AssignTo(TPersistent* dest) const override;

private:
    friend class TCustomDIBImageList;
    TComponent* owner_;
    TCustomDIBImageList* list_ = nullptr;
    int index_ = -1;
};
