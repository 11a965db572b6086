#pragma once
// The stored forms of the DIB images: the "DIBCMP" envelope around an
// image's streamed data, that data itself, and RSB bitmap files. Every size
// they carry is checked against the bytes that are there before anything is
// sized or copied by it. Free of any system header, so the same checks run,
// and are fuzzed, everywhere.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

// Stored data that cannot be read; the image units raise it again as their
// own exception class with the same message.
class TDIBDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- The "DIBCMP" envelope -------------------------------------------------
// "DIBCMP", the compressor's 16-byte identifier, the uncompressed length
// (32-bit little-endian), then the compressed bytes to the end.
using TDIBCompressorID = std::array<uint8_t, 16>;
constexpr size_t kDIBEnvelopeHeaderSize = 26;

struct TDIBEnvelope {
    TDIBCompressorID ID{};
    uint32_t Length = 0;
    const uint8_t* Payload = nullptr;
    size_t PayloadSize = 0;
};

// The envelope Data holds; nothing when Data is the raw data itself (shorter
// than the header, or without the leading "DIBCMP").
std::optional<TDIBEnvelope> FindDIBEnvelope(const uint8_t* data, size_t size);
std::array<uint8_t, kDIBEnvelopeHeaderSize> DIBEnvelopeHeader(const TDIBCompressorID& id, uint32_t length);

// The identifier of the zlib compressor's envelopes.
constexpr TDIBCompressorID kDIBZlibID = {0x7A, 0x6C, 0x69, 0x62, 0x2D, 0x44, 0x49, 0x42,
                                         0x9C, 0x41, 0x0F, 0x57, 0x2B, 0xE3, 0x46, 0xD1};

// Data as one zlib stream; empty when that would not be smaller.
std::vector<uint8_t> DeflateDIBBytes(const uint8_t* data, size_t size);
// Exactly Length bytes inflated from a zlib stream. Output grows with what
// the stream really yields, so a damaged length costs no memory; a stream
// that yields more or fewer bytes, or is damaged, raises TDIBDataError.
std::vector<uint8_t> InflateDIBBytes(const uint8_t* payload, size_t size, uint32_t length);

// ---- An image's streamed data ----------------------------------------------
// Width and height (16-bit little-endian each), then Width x Height 32-bit
// pixels (blue, green, red, alpha), the bottom row first.
constexpr size_t kDIBDataHeaderSize = 4;
constexpr int kDIBMaxSide = 0xFFFF;

struct TDIBSize {
    int Width = 0;
    int Height = 0;
};

// The size a block of image data gives; raises TDIBDataError when a side is
// 0 or the pixels it promises are not all there.
TDIBSize ReadDIBDataSize(const uint8_t* data, size_t size);
// Bytes of a Width x Height image; raises TDIBDataError "The image is too
// large." for a side outside 1..65535 or a size this process cannot address.
size_t DIBPixelBytes(int width, int height);

// ---- RSB bitmap files ------------------------------------------------------
// Header of seven 32-bit little-endian values (version 1, width, height,
// red, green, blue and alpha bits), then Width x Height 16-bit pixels, top
// row first; blue in the lowest bits, then green, red and alpha.
constexpr size_t kRSBHeaderSize = 28;

struct TRSBHeader {
    int Width = 0;
    int Height = 0;
    int RedBits = 0;
    int GreenBits = 0;
    int BlueBits = 0;
    int AlphaBits = 0;

    size_t RowBytes() const { return static_cast<size_t>(Width) * 2; }
};

// Raises TDIBDataError for another version ("Only RSB version 1 is
// supported."), a side outside 1..65535, channel widths that do not fit a
// 16-bit pixel, or fewer than Available bytes for the pixels after the header.
TRSBHeader ReadRSBHeader(const uint8_t* header, uint64_t available);
std::array<uint8_t, kRSBHeaderSize> RSBHeaderBytes(const TRSBHeader& header);
// 4-4-4-4 for an image with a mask, 5-6-5 otherwise.
TRSBHeader RSBHeaderFor(int width, int height, bool masked);

// One row between stored RSB pixels and 32-bit pixels 0xAARRGGBB. Colour
// channels keep their stored bits as the top bits of the byte; alpha is
// spread over the whole byte, so a full stored alpha is fully opaque. A
// header without alpha bits reads alpha 0.
void DecodeRSBRow(const TRSBHeader& header, const uint8_t* stored, uint32_t* pixels);
void EncodeRSBRow(const TRSBHeader& header, const uint32_t* pixels, uint8_t* stored);
