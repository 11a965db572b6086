/*
 * Writes and reads back PNG files of 8-bit RGB or RGBA pixels without a compression library.
 * EncodePng lays out rows that each begin with a filter byte. StoredZlib wraps them in
 * uncompressed deflate blocks with an Adler-32 trailer, and Chunk frames the IHDR, IDAT and IEND
 * chunks, each as length, type, data and CRC-32. DecodePng walks the same path backwards:
 * FindChunk locates IHDR and the first IDAT, StoredBlocks joins the stored blocks, and the rows
 * become 0xAARRGGBB values. It refuses any layout EncodePng would not write.
 */
#include "PngFile.h"

#include <algorithm>

namespace tvmtest {

namespace {

uint32_t Crc32(const uint8_t* data, size_t size)
{
    // The sum starts at all ones and is inverted at the end, as CRC-32 requires.
    uint32_t crc = ~0u;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is all ones when the low bit is set and zero otherwise, so the reflected
        // polynomial is XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void PutBigEndian(Bytes& out, uint32_t value)
{
    // Most significant byte first: 13 becomes 00 00 00 0D, the order PNG lengths and sizes use.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void Chunk(Bytes& out, const char* type, const Bytes& data)
{
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers type and data but not the length, so both are gathered into body before the
    // sum.
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBigEndian(out, Crc32(body.data(), body.size()));
}

Bytes StoredZlib(const Bytes& raw)
{
    // Two-byte zlib header; every block after it is stored, not compressed.
    Bytes zlib{0x78, 0x01};
    size_t at = 0;
    // A do-while, so that empty input still gives one final block of length 0.
    do {
        // A stored block's length field has 16 bits, so 70000 bytes become blocks of 65535 and
        // 4465, only the second marked last.
        size_t size = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + size == raw.size();
        // The block header's final flag and type 0 fill a whole byte, since a stored block pads to
        // the byte boundary after them.
        zlib.push_back(last ? 1 : 0);
        // The length, then its ones' complement, each low byte first as deflate stores them.
        zlib.insert(zlib.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                 static_cast<uint8_t>(~size), static_cast<uint8_t>(~size >> 8)});
        zlib.insert(zlib.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + size));
        at += size;
    } while (at < raw.size());
    // Adler-32 of the uncompressed data, appended big-endian as the zlib trailer.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    PutBigEndian(zlib, b << 16 | a);
    return zlib;
}

uint32_t GetBigEndian(const Bytes& in, size_t at)
{
    return static_cast<uint32_t>(in[at]) << 24 | in[at + 1] << 16 | in[at + 2] << 8 | in[at + 3];
}

// The data of the first chunk of the type; nothing when there is none.
std::optional<Bytes> FindChunk(const Bytes& png, const char* type)
{
    // Chunks begin after the 8-byte signature; each takes 12 bytes besides its data (length, type,
    // CRC), and CRCs are not checked.
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t size = GetBigEndian(png, at);
        // A length running past the end stops the search; at + 12 <= size keeps this subtraction
        // from wrapping.
        if (size > png.size() - at - 12)
            break;
        if (std::equal(type, type + 4, png.begin() + static_cast<long>(at + 4)))
            return Bytes(png.begin() + static_cast<long>(at + 8), png.begin() + static_cast<long>(at + 8 + size));
        at += size + 12;
    }
    return std::nullopt;
}

// Joins the data of consecutive stored blocks after the 2-byte zlib header; nothing when a block
// is compressed, runs past the end, or no final block comes. The trailer is not checked.
std::optional<Bytes> StoredBlocks(const Bytes& zlib)
{
    Bytes raw;
    for (size_t at = 2; at + 5 <= zlib.size();) {
        bool last = zlib[at] & 1;
        size_t size = zlib[at + 1] | zlib[at + 2] << 8;
        // Bits 1 and 2 hold the block type; a nonzero type is a compressed block this reader
        // cannot undo.
        if ((zlib[at] & 6) != 0 || size > zlib.size() - at - 5)
            return std::nullopt;
        raw.insert(raw.end(), zlib.begin() + static_cast<long>(at + 5), zlib.begin() + static_cast<long>(at + 5 + size));
        if (last)
            return raw;
        at += 5 + size;
    }
    return std::nullopt;
}

}

Bytes EncodePng(int width, int height, bool alpha, const std::function<uint32_t(int x, int y)>& pixel)
{
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        // Each row is a filter byte 0 (none) and then R, G, B and, with alpha, A: a 2-pixel opaque
        // row takes 7 bytes.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            raw.insert(raw.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
            if (alpha) raw.push_back(static_cast<uint8_t>(c >> 24));
        }
    }
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBigEndian(header, static_cast<uint32_t>(width));
    PutBigEndian(header, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 6 (RGBA) or 2 (RGB), then zero compression, filter and interlace
    // methods.
    header.insert(header.end(), {8, static_cast<uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", StoredZlib(raw));
    Chunk(png, "IEND", {});
    return png;
}

std::optional<PngPicture> DecodePng(const Bytes& png)
{
    // Only the first IDAT is read, which is all EncodePng writes.
    std::optional<Bytes> header = FindChunk(png, "IHDR"), data = FindChunk(png, "IDAT");
    if (!header || header->size() != 13 || !data)
        return std::nullopt;
    PngPicture picture;
    picture.Width = static_cast<int>(GetBigEndian(*header, 0));
    picture.Height = static_cast<int>(GetBigEndian(*header, 4));
    bool alpha = (*header)[9] == 6;
    // The bytes of one row with its filter byte: width 4 with alpha gives 1 + 16 = 17.
    size_t channels = alpha ? 4 : 3, row = 1 + channels * static_cast<size_t>(picture.Width);
    std::optional<Bytes> raw = StoredBlocks(*data);
    // The exact size check keeps every row read below inside raw; zero or negative sizes are
    // refused before it.
    if (!raw || (*header)[8] != 8 || picture.Width <= 0 || picture.Height <= 0 || raw->size() != row * picture.Height)
        return std::nullopt;
    for (size_t at = 0; at < raw->size(); at += row) {
        // Only filter 0 is accepted, the one EncodePng writes.
        if ((*raw)[at] != 0)
            return std::nullopt;
        for (size_t p = at + 1; p < at + row; p += channels) {
            // Without alpha, pixels are made opaque.
            uint32_t a = alpha ? (*raw)[p + 3] : 0xFF;
            picture.Pixels.push_back(a << 24 | (*raw)[p] << 16 | (*raw)[p + 1] << 8 | (*raw)[p + 2]);
        }
    }
    return picture;
}

}
