#include "cDIBImageList.h"

#include "Filer.h"
#include "SysUtils.h"

#include <algorithm>

// ---- Items

TDIBImagesItem::TDIBImagesItem(TCollection* collection) : TCollectionItem(collection)
{
    displayName_ = TCollectionItem::DisplayName();
}

TDIBImagesItem::~TDIBImagesItem()
{
    const int index = Index();
    // The links are told while the item still holds its place; a link
    // that looks at its image meanwhile finds none.
    destroying_ = true;
    image_.reset();
    if (auto* images = dynamic_cast<TDIBImages*>(Collection()); images && index >= 0) images->Notify(index, kDIBItemRemoved);
}

TMemoryDIB& TDIBImagesItem::Image()
{
    if (!image_) {
        image_ = ImageClass();
        image_->StorePixels = retrieval_ == irInternal;
        image_->OnChange = [this](TObject*) { ItemChanged(); };
    }
    return *image_;
}

TMemoryDIB& TDIBImagesItem::DIB()
{
    if (!loaded_) Load();
    return Image();
}

void TDIBImagesItem::SetImageRetrieval(TDIBImageRetrieval retrieval)
{
    retrieval_ = retrieval;
    Image().StorePixels = retrieval == irInternal;
}

void TDIBImagesItem::DefineProperties(TFiler& filer)
{
    TCollectionItem::DefineProperties(filer);
    filer.DefineProperty(
        "TemplateFilename", [this](TReader& reader) { TemplateFilename = reader.ReadString(); },
        [this](TWriter& writer) { writer.WriteString(TemplateFilename); }, !TemplateFilename.empty());
}

void TDIBImagesItem::Load()
{
    if (retrieval_ == irInternal) {
        loaded_ = true;
        return;
    }
    TMemoryDIB& image = Image();
    if (image.ImageFilename.empty()) return;
    image.BeginUpdate();
    try {
        const std::string maskFile = image.MaskFilename;
        image.LoadPicture(TranslatedPath(image.ImageFilename));
        if (!maskFile.empty()) image.ImportMask(TranslatedPath(maskFile));
    } catch (...) {
        image.EndUpdate();
        throw;
    }
    image.EndUpdate();
    loaded_ = true;
}

std::string TDIBImagesItem::TranslatedPath(const std::string& fileName)
{
    if (fileName.empty() || !OnTranslateImagePath) return fileName;
    std::string folder = ExtractFilePath(fileName);
    OnTranslateImagePath(this, folder);
    const std::string file = ExtractFileName(fileName);
    return folder.empty() ? file : IncludeTrailingPathDelimiter(folder) + file;
}

void TDIBImagesItem::SetDisplayName(const std::string& name)
{
    displayName_ = name;
    TCollectionItem::SetDisplayName(name);
}

void TDIBImagesItem::SetIndex(int index)
{
    const int old = Index();
    TCollectionItem::SetIndex(index);
    if (auto* images = dynamic_cast<TDIBImages*>(Collection()); images && old != Index()) images->Moved(old, Index());
}

void TDIBImagesItem::ItemChanged()
{
    if (auto* images = dynamic_cast<TDIBImages*>(Collection())) images->Notify(Index(), kDIBItemChanged);
}

// ---- Collection

TDIBImages::TDIBImages(TCustomDIBImageList* list) : TOwnedCollection(list, &NewItem), list_(list) {}

TCollectionItem* TDIBImages::NewItem(TCollection* collection)
{
    // The list is made by now: its own item class answers, not its base's.
    return static_cast<TDIBImages*>(collection)->list_->ItemClass()(collection);
}

void TDIBImages::Notify(int index, int operation)
{
    if (list_) list_->NotifyLinks(index, operation);
}

void TDIBImages::Moved(int oldIndex, int newIndex)
{
    if (list_) list_->LinksMoved(oldIndex, newIndex);
}

// ---- List

TCustomDIBImageList::TCustomDIBImageList(TComponent* owner)
    : TComponent(owner), images_(std::make_unique<TDIBImages>(this)), view_(1, 1)
{
}

TCustomDIBImageList::~TCustomDIBImageList()
{
    for (TDIBImageLink* link : std::vector<TDIBImageLink*>(links_)) link->list_ = nullptr;
    links_.clear();
    images_.reset();
}

TMemoryDIB* TCustomDIBImageList::GetImage(int index)
{
    if (!IndexValid(index) || !images_->Items(index)->HasImage()) return nullptr;
    TMemoryDIB& image = images_->Items(index)->DIB();
    if (!image.HasPixels()) return nullptr;
    view_.ShareFrom(image);
    return &view_;
}

void TCustomDIBImageList::AddLink(TDIBImageLink* link)
{
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
    for (int i = 0; i < images_->Count(); ++i) link->Changed(i, kDIBItemChanged);
}

void TCustomDIBImageList::RemoveLink(TDIBImageLink* link)
{
    std::erase(links_, link);
}

void TCustomDIBImageList::NotifyLinks(int index, int operation)
{
    for (TDIBImageLink* link : std::vector<TDIBImageLink*>(links_)) link->Changed(index, operation);
}

void TCustomDIBImageList::LinksMoved(int oldIndex, int newIndex)
{
    for (TDIBImageLink* link : links_) {
        int& at = link->index_;
        if (at == oldIndex) at = newIndex;
        else if (oldIndex < newIndex && at > oldIndex && at <= newIndex) --at;
        else if (oldIndex > newIndex && at >= newIndex && at < oldIndex) ++at;
    }
}

void TCustomDIBImageList::Loaded()
{
    TComponent::Loaded();
    for (int i = 0; i < images_->Count(); ++i)
        if (images_->Items(i)->ImageRetrieval() == irLoadOnStart) images_->Items(i)->Load();
}

// ---- Links

TDIBImageLink::TDIBImageLink(TComponent* owner) : owner_(owner) {}

TDIBImageLink::~TDIBImageLink()
{
    if (list_) list_->RemoveLink(this);
}

void TDIBImageLink::SetDIBImageList(TCustomDIBImageList* list)
{
    if (list == list_) return;
    if (list_) list_->RemoveLink(this);
    list_ = list;
    if (list_) list_->AddLink(this);
}

void TDIBImageLink::SetDIBIndex(int index)
{
    if (index == index_) return;
    index_ = index;
    Changed(index, kDIBItemChanged);
}

void TDIBImageLink::Changed(int index, int operation)
{
    if (operation == kDIBItemChanged && index != index_) return;
    if (operation == kDIBItemRemoved && index > index_) return;
    if (owner_ && (owner_->ComponentState() & csDestroying)) return;
    if (operation == kDIBItemRemoved && index < index_) {
        --index_;
        return;
    }
    if (OnChange) OnChange(this, index, operation);
    if (operation == kDIBItemRemoved) index_ = -1;
}

void TDIBImageLink::AssignTo(TPersistent* dest) const
{
    auto* link = dynamic_cast<TDIBImageLink*>(dest);
    if (!link) {
        TPersistent::AssignTo(dest);
        return;
    }
    link->SetDIBIndex(index_);
    link->SetDIBImageList(list_);
}
