// Properties a component streams itself, written and read back.
#include "Canvas.h"
#include "Components.h"
#include "Exceptions.h"
#include "Filer.h"
#include "Graphics.h"
#include "GuiTestSupport.h"
#include "Streams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A component with a one-byte block stored when it differs from the
// ancestor's, a file name stored when not empty, and a block of any size.
class TStreamed : public TComponent {
public:
    TStreamed() : TComponent(nullptr) {}
    std::string ClassName() const override { return "TStreamed"; }

    uint8_t UserImages = 0;
    std::string ImageFilename;
    std::vector<char> Data;
    // The component's state as each property's reader or writer saw it.
    std::vector<TComponentState> Seen;

protected:
    // The last argument of each definition says whether the property has data: UserImages when it
    // differs from the ancestor's, or from zero with no ancestor; ImageFilename when non-empty;
    // Data in every case, even when empty.
    void DefineProperties(TFiler& filer) override
    {
        // Null when the filer has no ancestor or the ancestor is of another class, and then
        // UserImages is compared with zero.
        auto* ancestor = dynamic_cast<TStreamed*>(filer.Ancestor());
        filer.DefineBinaryProperty(
            "UserImages",
            [this](TStream& s) {
                // Records the component state during reading so the test can check csReading is
                // set just then.
                Seen.push_back(ComponentState());
                s.ReadBuffer(&UserImages, 1);
            },
            [this](TStream& s) {
                Seen.push_back(ComponentState());
                s.WriteBuffer(&UserImages, 1);
            },
            ancestor ? UserImages != ancestor->UserImages : UserImages != 0);
        filer.DefineProperty(
            "ImageFilename", [this](TReader& r) { ImageFilename = r.ReadString(); },
            [this](TWriter& w) { w.WriteString(ImageFilename); }, !ImageFilename.empty());
        filer.DefineBinaryProperty(
            "Data",
            [this](TStream& s) {
                // The stream handed to the reader holds this block alone, so its size is the byte
                // count: 'a', '\0', 'b' comes back as 3 bytes, the zero included.
                Data.resize(static_cast<size_t>(s.GetSize()));
                s.ReadBuffer(Data.data(), static_cast<int32_t>(Data.size()));
            },
            [this](TStream& s) { s.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size())); }, true);
    }
};

// Writes Source's properties into Stream and rewinds it.
TMemoryStream& Write(TStreamed& source, TMemoryStream& stream, TPersistent* ancestor = nullptr)
{
    // With a null ancestor, UserImages is written whenever it is non-zero.
    TWriter(stream, ancestor).WriteProperties(source);
    stream.SetPosition(0);
    return stream;
}

}

TEST(Filer, PropertiesComeBackAsTheyWereWritten)
{
    TStreamed source;
    source.UserImages = 0x0A;
    source.ImageFilename = "skin\\logo.bmp";
    source.Data = {'a', '\0', 'b'};
    TMemoryStream stream;
    Write(source, stream);
    // The writer ran once under csWriting, and the state is cleared afterwards.
    EXPECT_EQ(source.Seen, std::vector<TComponentState>{csWriting});
    EXPECT_EQ(source.ComponentState(), 0u);

    TStreamed target;
    TReader(stream).ReadProperties(target);
    EXPECT_EQ(target.UserImages, 0x0A);
    EXPECT_EQ(target.ImageFilename, "skin\\logo.bmp");
    EXPECT_EQ(target.Data, source.Data);
    EXPECT_EQ(target.Seen, std::vector<TComponentState>{csReading});
    EXPECT_EQ(target.ComponentState(), 0u);
    // Reading also consumes the end marker of the list, leaving nothing after it.
    EXPECT_EQ(stream.GetPosition(), stream.GetSize()) << "the list's end is read too";
}

TEST(Filer, OnlyPropertiesWithDataAreWrittenAndTheAncestorDecides)
{
    TStreamed empty;
    TMemoryStream stream;
    Write(empty, stream);
    TStreamed target;
    target.UserImages = 7;
    target.ImageFilename = "kept";
    TReader(stream).ReadProperties(target);
    // A property missing from the stream leaves the target's value untouched.
    EXPECT_EQ(target.UserImages, 7) << "not written, so not read";
    EXPECT_EQ(target.ImageFilename, "kept");
    EXPECT_TRUE(target.Data.empty()) << "an empty block is written and read as empty";

    TStreamed ancestor;
    ancestor.UserImages = 3;
    TStreamed same;
    same.UserImages = 3;
    TMemoryStream withAncestor, without;
    // With an equal ancestor, UserImages is left out, so that stream is the shorter of the two.
    EXPECT_LT(Write(same, withAncestor, &ancestor).GetSize(), Write(same, without).GetSize())
        << "equal to the ancestor: not stored";
}

TEST(Filer, DamagedStreamsRaiseReadErrors)
{
    TStreamed source;
    source.ImageFilename = "a.bmp";
    source.Data = {'x', 'y'};
    TMemoryStream whole;
    Write(source, whole);
    // Cut anywhere before its end, the list cannot be read.
    for (int64_t size : {int64_t{0}, int64_t{3}, whole.GetSize() - 1}) {
        TMemoryStream cut;
        cut.CopyFrom(whole, 0);
        cut.SetSize(size);
        cut.SetPosition(0);
        TStreamed target;
        EXPECT_THROW(TReader(cut).ReadProperties(target), EReadError) << size;
    }

    // A property the reading object does not know.
    TMemoryStream foreign;
    TWriter writer(foreign);
    // Writes a "Colour" property that TStreamed does not define; the message names both the class
    // and the property.
    class TOther : public TPersistent {
        void DefineProperties(TFiler& filer) override
        {
            filer.DefineProperty("Colour", nullptr, [](TWriter& w) { w.WriteInteger(5); }, true);
        }
    } other;
    writer.WriteProperties(other);
    foreign.SetPosition(0);
    TStreamed target;
    EXPECT_EQ(tvmtest::MessageOf<EReadError>([&] { TReader(foreign).ReadProperties(target); }),
              "Error reading TStreamed.Colour: Property Colour does not exist");

    // A value of another kind than the reader asks for.
    TMemoryStream wrongKind;
    // Writes an integer under ImageFilename, whose reader asks for a string.
    class TNumberedName : public TPersistent {
        void DefineProperties(TFiler& filer) override
        {
            filer.DefineProperty("ImageFilename", nullptr, [](TWriter& w) { w.WriteInteger(5); }, true);
        }
    } numbered;
    TWriter(wrongKind).WriteProperties(numbered);
    wrongKind.SetPosition(0);
    EXPECT_EQ(tvmtest::MessageOf<EReadError>([&] { TReader(wrongKind).ReadProperties(target); }),
              "Invalid property value");
}

TEST(Filer, AGraphicAsABlockIsItsSizeThenItsFile)
{
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.Canvas().SetPixels(2, 1, clRed);
    TMemoryStream stream;
    bitmap.WriteData(stream);
    stream.WriteBuffer("tail", 4);
    int32_t size = 0;
    stream.SetPosition(0);
    stream.ReadBuffer(&size, sizeof(size));
    // The block is a 4-byte size and then the file; the 4-byte tail comes after it, so the size is
    // the total minus 8.
    EXPECT_EQ(size, stream.GetSize() - 8);

    stream.SetPosition(0);
    TBitmap copy;
    // Reading stops at the end of the block and leaves the tail unread.
    copy.ReadData(stream);
    EXPECT_EQ(copy.Width(), 3);
    EXPECT_EQ(copy.Canvas().Pixels(2, 1), clRed);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize() - 4) << "the block ends where its size says";
}
