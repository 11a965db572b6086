/*
 * Reads and writes the binary formats behind stored images. These are a tagged envelope around
 * zlib-deflated bytes, a raw 32-bit pixel block after 16-bit width and height fields, and RSB data
 * with seven 32-bit little-endian header fields and 16-bit pixels. The readers check claimed sizes
 * against the bytes at hand and throw TDIBDataError on damaged input.
 */
#include "DIBData.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr char kEnvelopeTag[6] = {'D', 'I', 'B', 'C', 'M', 'P'};

uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLE32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

[[noreturn]] void Damaged(const char* message)
{
    throw TDIBDataError(message);
}

}  // namespace

std::optional<TDIBEnvelope> FindDIBEnvelope(const uint8_t* data, size_t size)
{
    // Layout: a 6-byte tag, the compressor's ID from byte 6, the unpacked length as a
    // little-endian 32-bit value at byte 22, then the payload after the header.
    if (size < kDIBEnvelopeHeaderSize || std::memcmp(data, kEnvelopeTag, sizeof kEnvelopeTag) != 0)
        return std::nullopt;
    TDIBEnvelope envelope;
    std::memcpy(envelope.ID.data(), data + 6, envelope.ID.size());
    envelope.Length = ReadLE32(data + 22);
    envelope.Payload = data + kDIBEnvelopeHeaderSize;
    envelope.PayloadSize = size - kDIBEnvelopeHeaderSize;
    return envelope;
}

std::array<uint8_t, kDIBEnvelopeHeaderSize> DIBEnvelopeHeader(const TDIBCompressorID& id, uint32_t length)
{
    std::array<uint8_t, kDIBEnvelopeHeaderSize> header{};
    std::memcpy(header.data(), kEnvelopeTag, sizeof kEnvelopeTag);
    std::memcpy(header.data() + 6, id.data(), id.size());
    WriteLE32(header.data() + 22, length);
    return header;
}

std::vector<uint8_t> DeflateDIBBytes(const uint8_t* data, size_t size)
{
    // An empty result comes back for empty input, input too large for zlib's length type, a failed
    // compress2, or packed data no smaller than the original.
    if (size == 0 || size > std::numeric_limits<uLong>::max()) return {};
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK ||
        packedSize >= size)
        return {};
    packed.resize(packedSize);
    return packed;
}

std::vector<uint8_t> InflateDIBBytes(const uint8_t* payload, size_t size, uint32_t length)
{
    constexpr const char* kDamaged = "The compressed image data is damaged.";
    z_stream z{};
    if (inflateInit(&z) != Z_OK) Damaged(kDamaged);
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(payload);
    int result = Z_OK;
    size_t left = size;
    while (result == Z_OK) {
        // zlib counts input in uInt, so a very large payload is fed in pieces; left drops by what
        // inflate actually consumed.
        const uInt feed = static_cast<uInt>(std::min<size_t>(left, std::numeric_limits<uInt>::max()));
        z.avail_in = feed;
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        result = inflate(&z, Z_NO_FLUSH);
        left -= feed - z.avail_in;
        const size_t produced = sizeof chunk - z.avail_out;
        // Output beyond the length the envelope claims stops decoding as damage, so the buffer
        // never grows past it.
        if (out.size() + produced > length) result = Z_DATA_ERROR;
        else out.insert(out.end(), chunk, chunk + produced);
        // No input left and no room used: the stream ends early.
        if (result == Z_OK && produced == 0 && left == 0) result = Z_BUF_ERROR;
    }
    inflateEnd(&z);
    // Success needs both the stream's end and exactly the claimed length.
    if (result != Z_STREAM_END || out.size() != length) Damaged(kDamaged);
    return out;
}

size_t DIBPixelBytes(int width, int height)
{
    if (width < 1 || height < 1 || width > kDIBMaxSide || height > kDIBMaxSide) Damaged("The image is too large.");
    // Four bytes per pixel, counted in 64 bits so the product cannot overflow.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    // Half the address space at most: a 32-bit process could never hold more.
    if (bytes > std::numeric_limits<size_t>::max() / 2) Damaged("The image is too large.");
    return static_cast<size_t>(bytes);
}

TDIBSize ReadDIBDataSize(const uint8_t* data, size_t size)
{
    if (size < kDIBDataHeaderSize) Damaged("The image data is too short.");
    // Width and height are 16-bit little-endian values in the first four bytes.
    const TDIBSize result{data[0] | data[1] << 8, data[2] | data[3] << 8};
    if (result.Width == 0 || result.Height == 0) Damaged("The image data has no size.");
    // Counted in 64 bits: data shorter than the size it claims is short,
    // whether or not this process could hold an image of that size. Pixels
    // that are all there fit in memory.
    const uint64_t claimed = static_cast<uint64_t>(result.Width) * static_cast<uint64_t>(result.Height) * 4;
    if (claimed > size - kDIBDataHeaderSize) Damaged("The image data is too short.");
    return result;
}

TRSBHeader ReadRSBHeader(const uint8_t* header, uint64_t available)
{
    uint32_t field[7];
    for (int i = 0; i < 7; ++i) field[i] = ReadLE32(header + 4 * i);
    // Fields: version, width, height, then the red, green, blue and alpha bit counts.
    if (field[0] != 1) Damaged("Only RSB version 1 is supported.");
    if (field[1] < 1 || field[1] > kDIBMaxSide || field[2] < 1 || field[2] > kDIBMaxSide)
        Damaged("The RSB file has no valid size.");
    TRSBHeader result;
    result.Width = static_cast<int>(field[1]);
    result.Height = static_cast<int>(field[2]);
    uint32_t total = 0;
    for (int i = 3; i < 7; ++i) {
        if (field[i] > 8) Damaged("The RSB file has no valid pixel format.");
        total += field[i];
    }
    // The channels must fit one 16-bit stored pixel, none of them wider than 8 bits.
    if (total > 16) Damaged("The RSB file has no valid pixel format.");
    result.RedBits = static_cast<int>(field[3]);
    result.GreenBits = static_cast<int>(field[4]);
    result.BlueBits = static_cast<int>(field[5]);
    result.AlphaBits = static_cast<int>(field[6]);
    // Rows times height are checked in 64 bits against the bytes that follow the header.
    if (static_cast<uint64_t>(result.RowBytes()) * static_cast<uint64_t>(result.Height) > available)
        Damaged("The RSB file is truncated.");
    return result;
}

std::array<uint8_t, kRSBHeaderSize> RSBHeaderBytes(const TRSBHeader& header)
{
    std::array<uint8_t, kRSBHeaderSize> bytes{};
    const int fields[7] = {1, header.Width, header.Height, header.RedBits, header.GreenBits, header.BlueBits,
                           header.AlphaBits};
    for (int i = 0; i < 7; ++i) WriteLE32(bytes.data() + 4 * i, static_cast<uint32_t>(fields[i]));
    return bytes;
}

TRSBHeader RSBHeaderFor(int width, int height, bool masked)
{
    TRSBHeader header;
    header.Width = width;
    header.Height = height;
    if (masked) {
        // Masked images use 4 bits for each of the four channels; others use 5-6-5 colour with no
        // alpha.
        header.RedBits = header.GreenBits = header.BlueBits = header.AlphaBits = 4;
    } else {
        header.RedBits = header.BlueBits = 5;
        header.GreenBits = 6;
    }
    return header;
}

namespace {

// Where each channel of a stored pixel lies: its lowest bit and its width,
// in the order blue, green, red, alpha, and the same channel's shift in a
// 32-bit pixel.
struct TChannel {
    int Offset;
    int Bits;
    int PixelShift;
};

std::array<TChannel, 4> Channels(const TRSBHeader& header)
{
    const int b = header.BlueBits, g = header.GreenBits, r = header.RedBits;
    // Packed from bit 0 upward in blue, green, red, alpha order; 5-6-5 gives offsets 0, 5 and 11.
    return {TChannel{0, b, 0}, TChannel{b, g, 8}, TChannel{b + g, r, 16}, TChannel{b + g + r, header.AlphaBits, 24}};
}

}  // namespace

void DecodeRSBRow(const TRSBHeader& header, const uint8_t* stored, uint32_t* pixels)
{
    const auto channels = Channels(header);
    for (int x = 0; x < header.Width; ++x) {
        const uint32_t value = static_cast<uint32_t>(stored[2 * x]) | static_cast<uint32_t>(stored[2 * x + 1]) << 8;
        uint32_t pixel = 0;
        for (size_t i = 0; i < channels.size(); ++i) {
            const TChannel& c = channels[i];
            if (c.Bits == 0) continue;
            const uint32_t max = (1u << c.Bits) - 1;
            const uint32_t bits = value >> c.Offset & max;
            // Alpha is scaled to the full byte, so 4-bit 15 becomes 255; colour bits are only
            // moved to the top of the byte, so 5-bit 31 becomes 248.
            const uint32_t byte = i == 3 ? bits * 255 / max : bits << (8 - c.Bits);
            pixel |= byte << c.PixelShift;
        }
        pixels[x] = pixel;
    }
}

void EncodeRSBRow(const TRSBHeader& header, const uint32_t* pixels, uint8_t* stored)
{
    const auto channels = Channels(header);
    for (int x = 0; x < header.Width; ++x) {
        uint32_t value = 0;
        for (const TChannel& c : channels)
            if (c.Bits) value |= (pixels[x] >> c.PixelShift & 0xFF) >> (8 - c.Bits) << c.Offset;
        // Stored with the low byte first.
        stored[2 * x] = static_cast<uint8_t>(value);
        stored[2 * x + 1] = static_cast<uint8_t>(value >> 8);
    }
}
