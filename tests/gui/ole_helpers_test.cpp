/*
 * Tests TStreamAdapter, which gives a TMemoryStream to callers through the COM IStream interface,
 * and GetOleFont, which builds an OLE font from a TFont. The stream tests wrap a ten-byte
 * TTrackedStream and check seeking, reading, Stat, writing, sizing and CopyTo through the adapter.
 * They also check that exceptions from the stream come back as STG_E codes, which interfaces the
 * adapter answers, and that the wrapped stream is freed with the last reference only under
 * soOwned. The font test first looks for a scalable TrueType face with Cyrillic letters on this
 * system. It then compares each IFont property, and one read through IDispatch, with what the
 * TFont held when GetOleFont ran.
 */
#include "Exceptions.h"
#include "OleFonts.h"
#include "OleStreams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Microsoft::WRL::ComPtr;

namespace {

// A memory stream holding "0123456789", telling when it is freed.
class TTrackedStream : public TMemoryStream {
public:
    // WriteBuffer leaves the position at 10, the end, so the CopyTo source further down is rewound
    // to 0 before it is used.
    explicit TTrackedStream(bool* freed = nullptr) : freed_(freed) { WriteBuffer("0123456789", 10); }
    ~TTrackedStream() override
    {
        // A null flag means nothing is watching; the ownership test passes one to learn whether
        // the adapter deleted the stream.
        if (freed_) *freed_ = true;
    }

private:
    bool* freed_;
};

// A stream whose writes and size changes fail the way read-only streams do.
class TReadOnlyStream : public TTrackedStream {
public:
    // The adapter turns the EStreamError from Write into STG_E_CANTSAVE and the one from SetSize
    // into STG_E_INVALIDFUNCTION, as the failure test checks.
    int32_t Write(const void*, int32_t) override { throw EStreamError("read-only"); }
    void SetSize(int64_t) override { throw EStreamError("read-only"); }
};

// Fills QuadPart so a test can pass a 64-bit offset inline as the LARGE_INTEGER that Seek takes.
LARGE_INTEGER Move(LONGLONG value)
{
    LARGE_INTEGER move;
    move.QuadPart = value;
    return move;
}

ULARGE_INTEGER Size(ULONGLONG value)
{
    ULARGE_INTEGER size;
    size.QuadPart = value;
    return size;
}

// The position after a seek, or the failure code as a negative number.
LONGLONG SeekTo(IStream* stream, LONGLONG move, DWORD origin)
{
    ULARGE_INTEGER position{};
    HRESULT result = stream->Seek(Move(move), origin, &position);
    // A failed HRESULT has its high bit set and comes back negative, so it can't be mistaken for a
    // position, which is never below 0.
    return SUCCEEDED(result) ? static_cast<LONGLONG>(position.QuadPart) : result;
}

std::string ReadText(IStream* stream, ULONG count)
{
    // Asks for count bytes and trims the string to what Read reported, so a read at or past the
    // end gives a short or empty string while S_OK is still expected.
    std::string text(count, '\0');
    ULONG read = 0;
    EXPECT_EQ(stream->Read(text.data(), count, &read), S_OK);
    text.resize(read);
    return text;
}

}

TEST(StreamAdapter, SeeksLikeAStorageStreamAndReadsWhatLiesThere)
{
    TTrackedStream memory;
    ComPtr<IStream> stream = TStreamAdapter::Create(&memory);

    // Moving -4 from the end of ten bytes gives 6. The read of 8 then gets only the four bytes
    // left, "6789", and leaves the position at 10.
    EXPECT_EQ(SeekTo(stream.Get(), -4, STREAM_SEEK_END), 6);
    EXPECT_EQ(ReadText(stream.Get(), 8), "6789");
    EXPECT_EQ(SeekTo(stream.Get(), 2, STREAM_SEEK_SET), 2);
    // SEEK_CUR adds 3 to 2, giving 5. Reading two bytes from there gives "56" and leaves the
    // position at 7.
    EXPECT_EQ(SeekTo(stream.Get(), 3, STREAM_SEEK_CUR), 5);
    EXPECT_EQ(ReadText(stream.Get(), 2), "56");
    // Refused seeks leave the position where it was.
    EXPECT_EQ(SeekTo(stream.Get(), -8, STREAM_SEEK_CUR), STG_E_INVALIDFUNCTION);
    // Origin 3 is none of SET, CUR or END. The next seek adds the largest LONGLONG to a size of
    // 10, which would overflow. Both are refused, as is the -8 from 7, which would land at -1.
    EXPECT_EQ(SeekTo(stream.Get(), 0, 3), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(SeekTo(stream.Get(), 0x7FFFFFFFFFFFFFFF, STREAM_SEEK_END), STG_E_INVALIDFUNCTION);
    EXPECT_EQ(SeekTo(stream.Get(), 0, STREAM_SEEK_CUR), 7);
    // Past the end is a place to stand on, with nothing to read.
    EXPECT_EQ(SeekTo(stream.Get(), 20, STREAM_SEEK_SET), 20);
    EXPECT_EQ(ReadText(stream.Get(), 4), "");
    // A null pointer for the new position is allowed. The seek moves the wrapped stream itself, as
    // its own GetPosition shows, so the adapter keeps no separate position.
    EXPECT_EQ(stream->Seek(Move(1), STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_EQ(memory.GetPosition(), 1);
}

TEST(StreamAdapter, StatTellsTheSizeOfAStreamWithoutName)
{
    TTrackedStream memory;
    ComPtr<IStream> stream = TStreamAdapter::Create(&memory);
    for (DWORD flags : {STATFLAG_DEFAULT, STATFLAG_NONAME}) {
        STATSTG stat;
        // The struct is filled with a garbage pattern so that any field the adapter fails to write
        // shows up. pwcsName must come back null even under STATFLAG_DEFAULT, because the stream
        // has no name.
        std::memset(&stat, 0xCC, sizeof(stat));
        ASSERT_EQ(stream->Stat(&stat, flags), S_OK);
        EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
        EXPECT_EQ(stat.cbSize.QuadPart, 10u);
        EXPECT_EQ(stat.pwcsName, nullptr);
    }
    STATSTG stat{};
    // A flag value outside the two accepted above is refused; a null STATSTG gets
    // STG_E_INVALIDPOINTER.
    EXPECT_EQ(stream->Stat(&stat, 7), STG_E_INVALIDFLAG);
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), STG_E_INVALIDPOINTER);
}

TEST(StreamAdapter, WritesSizesAndCopiesIntoAnotherStream)
{
    TTrackedStream memory;
    ComPtr<IStream> stream = TStreamAdapter::Create(&memory);
    ASSERT_EQ(SeekTo(stream.Get(), 8, STREAM_SEEK_SET), 8);
    ULONG written = 0;
    // Writing four bytes at 8 overwrites "89" and grows the stream to 12 bytes, "01234567abcd".
    // SetSize(11) then drops the final "d".
    EXPECT_EQ(stream->Write("abcd", 4, &written), S_OK);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(stream->SetSize(Size(11)), S_OK);
    EXPECT_EQ(std::string(static_cast<char*>(memory.Memory()), 11), "01234567abc");

    TMemoryStream copy;
    ComPtr<IStream> target = TStreamAdapter::Create(&copy);
    // From position 3 of eleven bytes, 8 remain. The limit of 100 copies only those 8, and both
    // counters report 8.
    ASSERT_EQ(SeekTo(stream.Get(), 3, STREAM_SEEK_SET), 3);
    ULARGE_INTEGER read{};
    ULARGE_INTEGER put{};
    EXPECT_EQ(stream->CopyTo(target.Get(), Size(100), &read, &put), S_OK);
    EXPECT_EQ(read.QuadPart, 8u);
    EXPECT_EQ(put.QuadPart, 8u);
    EXPECT_EQ(std::string(static_cast<char*>(copy.Memory()), static_cast<size_t>(copy.GetSize())), "34567abc");
}

TEST(StreamAdapter, FailuresOfTheStreamBecomeStorageCodes)
{
    TReadOnlyStream memory;
    ComPtr<IStream> stream = TStreamAdapter::Create(&memory);
    ULONG written = 99;
    // The refused write reports 0 bytes written rather than leaving the caller's 99 in place.
    EXPECT_EQ(stream->Write("x", 1, &written), STG_E_CANTSAVE);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(stream->SetSize(Size(3)), STG_E_INVALIDFUNCTION);
    // A null buffer for Read and a null target for CopyTo are both refused with
    // STG_E_INVALIDPOINTER.
    EXPECT_EQ(stream->Read(nullptr, 1, nullptr), STG_E_INVALIDPOINTER);
    EXPECT_EQ(stream->CopyTo(nullptr, Size(1), nullptr, nullptr), STG_E_INVALIDPOINTER);

    // Copying into it stops at the refused write, after reading one piece.
    TTrackedStream source;
    // Construction leaves the position at the end, where there would be nothing to copy.
    source.SetPosition(0);
    ComPtr<IStream> from = TStreamAdapter::Create(&source);
    ULARGE_INTEGER read{};
    EXPECT_EQ(from->CopyTo(stream.Get(), Size(4), &read, nullptr), STG_E_CANTSAVE);
    // The four bytes were read from the source before the target's write failed, and the read
    // count still reports them. A null written-count pointer is accepted.
    EXPECT_EQ(read.QuadPart, 4u);

    // Clone starts out pointing at a live object, so the test can see the adapter set it to null
    // when it answers E_NOTIMPL.
    IStream* clone = stream.Get();
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);
    EXPECT_EQ(clone, nullptr);
}

TEST(StreamAdapter, AnswersItsOwnInterfacesOnly)
{
    TTrackedStream memory;
    ComPtr<IStream> stream = TStreamAdapter::Create(&memory);
    ComPtr<ISequentialStream> sequential;
    EXPECT_EQ(stream.As(&sequential), S_OK);
    // IStream derives from ISequentialStream, so the same pointer answers both. IPersistStream is
    // not offered, and As leaves the target null.
    EXPECT_EQ(static_cast<void*>(sequential.Get()), static_cast<void*>(stream.Get()));
    ComPtr<IPersistStream> persist;
    EXPECT_EQ(stream.As(&persist), E_NOINTERFACE);
    EXPECT_EQ(persist.Get(), nullptr);
}

TEST(StreamAdapter, FreesTheStreamWithItsLastReferenceOnlyWhenItOwnsIt)
{
    // Two references are taken. Dropping the first must free nothing; dropping the second frees
    // the TTrackedStream only under soOwned. Under soReference the test deletes it itself.
    for (TStreamOwnership ownership : {soOwned, soReference}) {
        bool freed = false;
        auto* memory = new TTrackedStream(&freed);
        ComPtr<IStream> stream = TStreamAdapter::Create(memory, ownership);
        ComPtr<IStream> second = stream;
        stream.Reset();
        EXPECT_FALSE(freed);
        second.Reset();
        EXPECT_EQ(freed, ownership == soOwned);
        if (ownership == soReference) delete memory;
    }
}

namespace {

// Whether the face is realised at every pixel height asked for: a TrueType
// file may hold bitmaps of a few sizes only (Wine's own fonts do).
bool Scalable(const LOGFONTA& face)
{
    // A negative lfHeight asks for that character height without internal leading. So the realised
    // tmHeight minus tmInternalLeading must equal 12 and then 16; a face offering only some bitmap
    // sizes gives another height at one of them.
    HDC screen = GetDC(nullptr);
    bool scalable = true;
    for (int height : {12, 16}) {
        LOGFONTA wanted = face;
        wanted.lfHeight = -height;
        wanted.lfWidth = 0;
        HFONT font = CreateFontIndirectA(&wanted);
        HGDIOBJ previous = SelectObject(screen, font);
        TEXTMETRICA metrics{};
        GetTextMetricsA(screen, &metrics);
        // The previous object is selected back before DeleteObject, because a font still selected
        // into a DC can't be deleted.
        SelectObject(screen, previous);
        DeleteObject(font);
        scalable = scalable && metrics.tmHeight - metrics.tmInternalLeading == height;
    }
    ReleaseDC(nullptr, screen);
    return scalable;
}

int CALLBACK TakeTrueTypeFace(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM found)
{
    // Returning 1 continues the enumeration and 0 stops it at the first face accepted. Faces
    // starting with '@' are GDI's vertical variants and are skipped.
    if (!(type & TRUETYPE_FONTTYPE) || font->lfFaceName[0] == '@' || !Scalable(*font)) return 1;
    *reinterpret_cast<std::string*>(found) = font->lfFaceName;
    return 0;
}

// A scalable TrueType face of this system with Cyrillic letters: an OLE font reports
// the font the system realises, which is the face asked for only when the
// system has it.
std::string InstalledFace()
{
    LOGFONTA wanted{};
    // Only the charset is set and the face name is left empty, so every family with Cyrillic
    // letters is visited. An empty result means none passed, and the test then stops at its
    // ASSERT.
    wanted.lfCharSet = RUSSIAN_CHARSET;
    std::string face;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExA(screen, &wanted, TakeTrueTypeFace, reinterpret_cast<LPARAM>(&face), 0);
    ReleaseDC(nullptr, screen);
    return face;
}

// One row of the font test: the point size, style set and charset given to the TFont.
struct TOleFontCase {
    int size;
    TFontStyles style;
    BYTE charset;
};

}

TEST(OleFont, CarriesNameSizeStyleAndCharsetOfTheFont)
{
    const std::string face = InstalledFace();
    ASSERT_FALSE(face.empty());
    // Sizes of whole pixels on a 96 dpi screen, which realising keeps.
    for (const TOleFontCase& c : {TOleFontCase{9, 0, ANSI_CHARSET},
                                  TOleFontCase{12, fsBold | fsItalic, RUSSIAN_CHARSET},
                                  TOleFontCase{9, fsUnderline | fsStrikeOut, ANSI_CHARSET}}) {
        // At 96 dpi, 9 points is 12 pixels and 12 points is 16, both whole, which is why these
        // sizes survive realisation unchanged.
        SCOPED_TRACE(c.size);
        TFont font;
        font.SetName(face);
        font.SetSize(c.size);
        font.SetStyle(c.style);
        font.SetCharset(c.charset);
        ComPtr<IFontDisp> oleFont = GetOleFont(font);
        // A copy: the OLE font keeps what the font said when it was made.
        font.SetName("Tahoma");
        font.SetStyle(0);

        ComPtr<IFont> described;
        ASSERT_EQ(oleFont.As(&described), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(described->get_Name(&name), S_OK);
        // The BSTR is measured by SysStringLen and freed by the caller once compared.
        EXPECT_EQ(std::wstring(name, SysStringLen(name)), std::wstring(face.begin(), face.end()));
        SysFreeString(name);
        CY size{};
        described->get_Size(&size);
        // CY stores the size scaled by 10000, so 9 points reads as 90000.
        EXPECT_EQ(size.int64, c.size * 10000LL);
        BOOL flag = FALSE;
        described->get_Bold(&flag);
        EXPECT_EQ(flag != FALSE, (c.style & fsBold) != 0);
        described->get_Italic(&flag);
        EXPECT_EQ(flag != FALSE, (c.style & fsItalic) != 0);
        described->get_Underline(&flag);
        EXPECT_EQ(flag != FALSE, (c.style & fsUnderline) != 0);
        described->get_Strikethrough(&flag);
        EXPECT_EQ(flag != FALSE, (c.style & fsStrikeOut) != 0);
        SHORT charset = 0;
        described->get_Charset(&charset);
        EXPECT_EQ(charset, c.charset);

        // Controls read it through its dispatch interface.
        DISPPARAMS none{};
        VARIANT bold;
        VariantInit(&bold);
        // DISPID_FONT_BOLD with no arguments reads Bold through IDispatch. It must give a VT_BOOL
        // that agrees with the IFont read above.
        ASSERT_EQ(oleFont->Invoke(DISPID_FONT_BOLD, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                  &bold, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(bold.vt, VT_BOOL);
        EXPECT_EQ(bold.boolVal != VARIANT_FALSE, (c.style & fsBold) != 0);
    }
}
