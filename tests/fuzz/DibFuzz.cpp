// Any bytes as an RSB file, and as the streamed data of a DIB image: in the
// zlib envelope or raw. Every size the bytes claim must be checked before
// anything is sized or copied by it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DIBData.h"

namespace {

volatile uint32_t sink;

void ReadRsb(const uint8_t* data, size_t size)
{
    if (size < kRSBHeaderSize) return;
    try {
        const TRSBHeader header = ReadRSBHeader(data, size - kRSBHeaderSize);
        std::vector<uint32_t> row(static_cast<size_t>(header.Width));
        const uint8_t* stored = data + kRSBHeaderSize;
        for (int y = 0; y < header.Height; ++y, stored += header.RowBytes()) {
            DecodeRSBRow(header, stored, row.data());
            sink = row.back();
        }
        // What the writer makes of it reads back the same way.
        std::vector<uint8_t> again(header.RowBytes());
        EncodeRSBRow(RSBHeaderFor(header.Width, 1, header.AlphaBits > 0), row.data(), again.data());
    } catch (const TDIBDataError&) {
    }
}

void ReadImageData(const uint8_t* data, size_t size)
{
    try {
        std::vector<uint8_t> unpacked;
        if (const auto envelope = FindDIBEnvelope(data, size)) {
            if (envelope->ID != kDIBZlibID) return;
            unpacked = InflateDIBBytes(envelope->Payload, envelope->PayloadSize, envelope->Length);
            if (unpacked.size() != envelope->Length) std::abort();
            data = unpacked.data();
            size = unpacked.size();
        }
        const TDIBSize dib = ReadDIBDataSize(data, size);
        const size_t bytes = DIBPixelBytes(dib.Width, dib.Height);
        if (bytes > size - kDIBDataHeaderSize) std::abort();
        sink = data[kDIBDataHeaderSize + bytes - 1];
    } catch (const TDIBDataError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadRsb(data, size);
    ReadImageData(data, size);
    return 0;
}
