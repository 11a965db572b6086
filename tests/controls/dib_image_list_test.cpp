// The DIB image list and the links that follow its items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exceptions.h"
#include "Filer.h"
#include "formats/GifTestSupport.h"
#include "gui/GuiTestSupport.h"
#include "cDIBImageList.h"

namespace {

// A list of Count items, each image 1 x 1 of the colour of its number.
std::unique_ptr<TCustomDIBImageList> ListOf(int count)
{
    auto list = std::make_unique<TCustomDIBImageList>(nullptr);
    // Each item's 1 x 1 image is cleared to the colour whose value is the item's index, so item i
    // reads back as colour i and the tests can tell items apart by their one pixel.
    for (int i = 0; i < count; ++i) list->DIBImages().Add()->DIB().Clear(static_cast<TColor>(i));
    return list;
}

// A link that writes down what it is told.
struct TWatchedLink {
    explicit TWatchedLink(TCustomDIBImageList* list, int index) : link(nullptr)
    {
        link.SetDIBImageList(list);
        link.SetDIBIndex(index);
        // The handler captures this, so a TWatchedLink must stay where it was built; copying or
        // moving it would leave the handler writing into the old object's calls.
        link.OnChange = [this](TDIBImageLink*, int index, int operation) {
            calls.push_back(std::to_string(index) + (operation == kDIBItemRemoved ? " removed" : " changed"));
        };
    }
    TDIBImageLink link;
    std::vector<std::string> calls;
};

}  // namespace

TEST(DIBImageList, LinksFollowDeletedItems)
{
    auto list = ListOf(5);
    // Three links into five items. Deleting item 2 should unbind the link at 2 after one removal
    // call. The link at 4 should slide down to 3 with no call at all. The link at 1, below the
    // deleted item, should be left untouched.
    TWatchedLink atTwo(list.get(), 2), atFour(list.get(), 4), atOne(list.get(), 1);
    list->DIBImages().Delete(2);
    EXPECT_EQ(atFour.link.DIBIndex(), 3);
    EXPECT_TRUE(atFour.calls.empty()) << "only moved";
    // A removed item reaches its link once, with kDIBItemRemoved, and the link then holds index
    // -1.
    EXPECT_EQ(atTwo.calls, std::vector<std::string>{"2 removed"});
    EXPECT_EQ(atTwo.link.DIBIndex(), -1);
    EXPECT_EQ(atOne.link.DIBIndex(), 1);
    EXPECT_TRUE(atOne.calls.empty());
    // A change of the linked image reaches its link only.
    list->DIBImages().Items(1)->DIB().Clear(clRed);
    // After the deletion, item 1 is still atOne's item, so clearing its image to red yields one
    // "changed" call there and none for the link now at 3.
    EXPECT_EQ(atOne.calls, std::vector<std::string>{"1 changed"});
    EXPECT_TRUE(atFour.calls.empty());
}

TEST(DIBImageList, LinksFollowMovedItems)
{
    auto list = ListOf(5);
    TWatchedLink one(list.get(), 1), two(list.get(), 2), three(list.get(), 3), four(list.get(), 4);
    // Moving item 1 to position 3 shifts the items at 2 and 3 down by one and the moved link
    // follows to 3. The link at 4, outside the range between the old and new positions, keeps its
    // index.
    list->DIBImages().Items(1)->SetIndex(3);
    EXPECT_EQ(one.link.DIBIndex(), 3);
    EXPECT_EQ(two.link.DIBIndex(), 1);
    EXPECT_EQ(three.link.DIBIndex(), 2);
    EXPECT_EQ(four.link.DIBIndex(), 4);
    // And back.
    list->DIBImages().Items(3)->SetIndex(1);
    EXPECT_EQ(one.link.DIBIndex(), 1);
    EXPECT_EQ(two.link.DIBIndex(), 2);
    EXPECT_EQ(three.link.DIBIndex(), 3);
}

TEST(DIBImageList, ImagesAreViewsOnTheItems)
{
    auto list = ListOf(2);
    // GetImage hands out an image over the item's own pixels; item 1 of ListOf(2) holds colour 1.
    TMemoryDIB* image = list->GetImage(1);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), ColorToPixel(static_cast<TColor>(1)));
    EXPECT_FALSE(image->OwnsPixels());
    // An index past the end or below zero gives nullptr rather than an exception.
    EXPECT_EQ(list->GetImage(2), nullptr);
    EXPECT_EQ(list->GetImage(-1), nullptr);

    // A freed list leaves its links unbound, not dangling.
    TDIBImageLink link(nullptr);
    link.SetDIBImageList(list.get());
    // Resetting the unique_ptr destroys the list while the link still names it; afterwards both
    // DIBImageList and Image must read as nullptr.
    list.reset();
    EXPECT_EQ(link.DIBImageList(), nullptr);
    EXPECT_EQ(link.Image(), nullptr);
}

TEST(DIBImageList, ItemsLoadFromTheirFiles)
{
    tvmtest::ScratchDir dir;
    giftest::MakeBitmap(3, 2, [](int, int) { return clLime; })->SaveToFile(dir.Path() + "lime.bmp");
    TCustomDIBImageList list(nullptr);
    TMemoryDIB named;
    named.ImageFilename = dir.Path() + "lime.bmp";
    // Loaded as the list finishes loading.
    TDIBImagesItem* onStart = list.DIBImages().Add();
    // irLoadOnStart defers reading the file until EndLoading closes the BeginLoading bracket, so
    // Loaded is false until then.
    onStart->SetImageRetrieval(irLoadOnStart);
    onStart->SetDIB(named);
    EXPECT_FALSE(onStart->Loaded());
    list.BeginLoading();
    list.EndLoading();
    EXPECT_TRUE(onStart->Loaded());
    EXPECT_EQ(onStart->DIB().Width(), 3);
    EXPECT_FALSE(onStart->DIB().StorePixels) << "pixels from files are not streamed";

    TDIBImagesItem* translated = list.DIBImages().Add();
    translated->SetImageRetrieval(irLoadOnDemand);
    // The handler replaces the folder of the stored file name. Here every folder maps to the
    // scratch directory, so "C:\\gone\\lime.bmp" resolves to the file written above.
    translated->OnTranslateImagePath = [&](TObject*, std::string& folder) { folder = dir.Path(); };
    // The stored folder is gone; the translation finds the file.
    named.ImageFilename = "C:\\gone\\lime.bmp";
    translated->SetDIB(named);
    // With irLoadOnDemand the file is read on the first GetImage. Lime comes back as 0xFF00FF00:
    // opaque alpha, with green full.
    TMemoryDIB* image = list.GetImage(translated->Index());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 3);
    EXPECT_EQ(image->GetPixel(2, 1), 0xFF00FF00u);

    TDIBImagesItem* missing = list.DIBImages().Add();
    missing->SetImageRetrieval(irLoadOnDemand);
    named.ImageFilename = dir.Path() + "missing.bmp";
    missing->SetDIB(named);
    // The missing file only surfaces when the on-demand load runs, as EFOpenError from GetImage,
    // not from SetDIB.
    EXPECT_THROW(list.GetImage(missing->Index()), EFOpenError);
    // A new image replaces it without loading the missing file first.
    named.ImageFilename = dir.Path() + "lime.bmp";
    // SetDIB only swaps in the new file name, so the next GetImage loads lime.bmp.
    EXPECT_NO_THROW(missing->SetDIB(named));
    EXPECT_NE(list.GetImage(missing->Index()), nullptr);
}

namespace {

// The only difference from TMemoryDIB is the class name, which tells which factory built an item's
// image.
class TMarkedDIB : public TMemoryDIB {
public:
    TMarkedDIB() : TMemoryDIB(1, 1) {}
    std::string ClassName() const override { return "TMarkedDIB"; }
};

class TMarkedItem : public TDIBImagesItem {
public:
    using TDIBImagesItem::TDIBImagesItem;

protected:
    // Items build their image through this hook, so every TMarkedItem holds a TMarkedDIB.
    std::unique_ptr<TMemoryDIB> ImageClass() const override { return std::make_unique<TMarkedDIB>(); }
};

class TMarkedList : public TCustomDIBImageList {
public:
    using TCustomDIBImageList::TCustomDIBImageList;
    // The collection's Add creates items through this factory, so every item of a TMarkedList is a
    // TMarkedItem.
    TCollectionItemClass ItemClass() const override { return &NewCollectionItem<TMarkedItem>; }
};

}  // namespace

TEST(DIBImageList, DerivedListsMakeItemsAndImagesOfTheirOwnClasses)
{
    TMarkedList list(nullptr);
    TDIBImagesItem* item = list.DIBImages().Add();
    EXPECT_NE(dynamic_cast<TMarkedItem*>(item), nullptr);
    EXPECT_EQ(item->DIB().ClassName(), "TMarkedDIB");
}

TEST(DIBImageList, AnItemStreamsItsTemplateFileName)
{
    TCustomDIBImageList list(nullptr);
    TDIBImagesItem* named = list.DIBImages().Add();
    named->TemplateFilename = "skins\\template.bmp";
    TDIBImagesItem* unnamed = list.DIBImages().Add();
    for (TDIBImagesItem* source : {named, unnamed}) {
        TMemoryStream stream;
        // Each source's properties are written and then read into a fresh item preset to "kept".
        // The named source overwrites that value. The unnamed one leaves "kept" in place, as the
        // expectation below requires.
        TWriter(stream).WriteProperties(*source);
        stream.SetPosition(0);
        TDIBImagesItem* copy = list.DIBImages().Add();
        copy->TemplateFilename = "kept";
        TReader(stream).ReadProperties(*copy);
        EXPECT_EQ(copy->TemplateFilename, source == named ? "skins\\template.bmp" : "kept");
    }
}
