/*
 * Reads and writes RSB bitmaps through a stream for the image this format is attached to. Loading
 * reads the fixed header and has ReadRSBHeader check it against the bytes left in the stream. It
 * then sizes the image and decodes one stored row at a time into the image, reporting progress per
 * row. Saving picks a header from the image's size and mask, writes it, then encodes and writes
 * each row. Both directions reuse one row buffer of Width x 2 bytes.
 */
#include "DIBRSBFormat.h"

#include "DIBData.h"
#include "Streams.h"
#include "StringLists.h"
#include "SysUtils.h"
#include "cDIB.h"

#include <vector>

namespace {

// Every stream method comes through here first, so a format without an image raises
// EDIBFormatError instead of dereferencing null.
TAbstractSuperDIB& ImageOf(TAbstractSuperDIB* image)
{
    if (!image) throw EDIBFormatError("The format has no image.");
    return *image;
}

// A short read anywhere, in the header or in any row, raises the same truncation error.
void ReadExactly(TStream& stream, void* buffer, size_t size)
{
    if (stream.Read(buffer, static_cast<int32_t>(size)) != static_cast<int32_t>(size))
        throw EDIBFormatError("The RSB file is truncated.");
}

}  // namespace

void TDIBRSBFormat::LoadFromStream(TStream& stream)
{
    TAbstractSuperDIB& image = ImageOf(Image);
    uint8_t headerBytes[kRSBHeaderSize];
    ReadExactly(stream, headerBytes, sizeof headerBytes);
    TRSBHeader header;
    try {
        // A negative remainder, with the position past the end, is passed as 0, so any image then
        // fails the size check.
        const int64_t left = stream.GetSize() - stream.GetPosition();
        header = ReadRSBHeader(headerBytes, left > 0 ? static_cast<uint64_t>(left) : 0);
    } catch (const TDIBDataError& e) {
        throw EDIBFormatError(e.what());
    }
    // The header is fully checked before SetSize, so a damaged file never resizes the image.
    image.SetSize(header.Width, header.Height);
    std::vector<uint8_t> row(header.RowBytes());
    for (int y = 0; y < header.Height; ++y) {
        ReadExactly(stream, row.data(), row.size());
        DecodeRSBRow(header, row.data(), image.GetRow(y));
        Progress(y, header.Height);
    }
    // Masked only when the stored pixels carried alpha bits; a 5-6-5 file leaves the image
    // unmasked.
    image.SetMasked(header.AlphaBits > 0);
    image.Changed();
}

void TDIBRSBFormat::SaveToStream(TStream& stream)
{
    TAbstractSuperDIB& image = ImageOf(Image);
    if (!image.HasPixels()) throw EDIBFormatError("The image has no pixels to write.");
    const TRSBHeader header = RSBHeaderFor(image.Width(), image.Height(), image.Masked());
    const auto headerBytes = RSBHeaderBytes(header);
    stream.WriteBuffer(headerBytes.data(), static_cast<int32_t>(headerBytes.size()));
    std::vector<uint8_t> row(header.RowBytes());
    for (int y = 0; y < header.Height; ++y) {
        EncodeRSBRow(header, image.GetRow(y), row.data());
        stream.WriteBuffer(row.data(), static_cast<int32_t>(row.size()));
        Progress(y, header.Height);
    }
}

bool TDIBRSBFormat::IsLoadExtension(const std::string& extension) const
{
    return AnsiSameText(extension, ".RSB");
}

bool TDIBRSBFormat::IsSaveExtension(const std::string& extension) const
{
    return AnsiSameText(extension, ".RSB");
}

void TDIBRSBFormat::AddLoadFilter(TStrings& filters) const
{
    filters.Add(FilterFor(LoadMask()));
}

void TDIBRSBFormat::AddSaveFilter(TStrings& filters) const
{
    filters.Add(FilterFor(SaveMask()));
}
