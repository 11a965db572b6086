/*
 * Keeps one process-wide list of compressors, seeded with the zlib one, and uses it to wrap and
 * unwrap streamed image bytes. WriteDIBEnvelope reads what is left of the source, lets the default
 * compressor pack it into a buffer of the same size, and writes header plus packed bytes only when
 * that succeeds without growing; otherwise the bytes go out raw. ReadDIBEnvelope copies raw data
 * through, or hands an envelope to the latest registered compressor that accepts its identifier
 * and checks the result against the recorded length.
 */
#include "cDIBCompressor.h"

#include "Streams.h"

#include <algorithm>

namespace {

// The zlib compressor is added in the constructor, so it is listed from the first use; Default
// starts null, so images stream raw bytes until SetDefaultDIBCompressor is called.
struct TRegistry {
    TRegistry() { List.push_back(std::make_unique<TDIBZlibCompressor>()); }
    std::vector<std::unique_ptr<TDIBCompressor>> List;
    TDIBCompressor* Default = nullptr;
};

TRegistry& Registry()
{
    // A function-local static, built on the first call to any registry function.
    static TRegistry registry;
    return registry;
}

// The rest of Stream from its position.
std::vector<uint8_t> RemainingBytes(TStream& stream)
{
    // Clamped at 0: a position past the end, say 120 in a 100-byte stream, gives an empty vector
    // instead of a negative size.
    const int64_t left = std::max<int64_t>(stream.GetSize() - stream.GetPosition(), 0);
    // ReadBuffer takes an int32_t count, so a larger remainder could not be read in one call.
    if (left > INT32_MAX) throw EDIBCompressError("The image data is too large.");
    std::vector<uint8_t> bytes(static_cast<size_t>(left));
    if (left) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(left));
    return bytes;
}

void WriteBytes(TStream& stream, const uint8_t* bytes, size_t size)
{
    if (size) stream.WriteBuffer(bytes, static_cast<int32_t>(size));
}

}  // namespace

size_t TDIBZlibCompressor::Compress(const TAbstractSuperDIB*, const uint8_t* source, size_t sourceSize, uint8_t* dest)
{
    const std::vector<uint8_t> packed = DeflateDIBBytes(source, sourceSize);
    std::copy(packed.begin(), packed.end(), dest);
    return packed.size();
}

std::vector<uint8_t> TDIBZlibCompressor::Decompress(const TAbstractSuperDIB*, const TDIBCompressorID&, uint32_t length,
                                                    const uint8_t* source, size_t sourceSize)
{
    try {
        // TDIBDataError is turned into EDIBCompressError, the one error the compressor interface
        // promises.
        return InflateDIBBytes(source, sourceSize, length);
    } catch (const TDIBDataError& e) {
        throw EDIBCompressError(e.what());
    }
}

const std::vector<std::unique_ptr<TDIBCompressor>>& DIBCompressors()
{
    return Registry().List;
}

TDIBCompressor* RegisterDIBCompressor(std::unique_ptr<TDIBCompressor> compressor)
{
    Registry().List.push_back(std::move(compressor));
    // The registry keeps ownership; the returned pointer stays valid until UnregisterDIBCompressor
    // frees it.
    return Registry().List.back().get();
}

void UnregisterDIBCompressor(TDIBCompressor* compressor)
{
    TRegistry& registry = Registry();
    // Cleared before the erase so Default never points at a freed compressor.
    if (registry.Default == compressor) registry.Default = nullptr;
    std::erase_if(registry.List, [compressor](const auto& entry) { return entry.get() == compressor; });
}

TDIBCompressor* DefaultDIBCompressor()
{
    return Registry().Default;
}

void SetDefaultDIBCompressor(TDIBCompressor* compressor)
{
    Registry().Default = compressor;
}

TDIBCompressor* ZlibDIBCompressor()
{
    // The first entry in registration order whose dynamic type is TDIBZlibCompressor or derived
    // from it.
    for (const auto& entry : DIBCompressors())
        if (dynamic_cast<TDIBZlibCompressor*>(entry.get())) return entry.get();
    return nullptr;
}

void WriteDIBEnvelope(const TAbstractSuperDIB* image, TStream& source, TStream& dest)
{
    const std::vector<uint8_t> payload = RemainingBytes(source);
    if (TDIBCompressor* compressor = DefaultDIBCompressor(); compressor && !payload.empty()) {
        std::vector<uint8_t> packed(payload.size());
        const size_t packedSize = compressor->Compress(image, payload.data(), payload.size(), packed.data());
        // 0 means the compressor declined. A 4000-byte payload packed to 1200 bytes is written as
        // a header recording 4000, then the 1200 bytes.
        if (packedSize > 0 && packedSize <= payload.size()) {
            const auto header = DIBEnvelopeHeader(compressor->GetID(), static_cast<uint32_t>(payload.size()));
            WriteBytes(dest, header.data(), header.size());
            WriteBytes(dest, packed.data(), packedSize);
            return;
        }
    }
    WriteBytes(dest, payload.data(), payload.size());
}

void ReadDIBEnvelope(const TAbstractSuperDIB* image, TStream& source, TMemoryStream& dest)
{
    const std::vector<uint8_t> stored = RemainingBytes(source);
    const auto envelope = FindDIBEnvelope(stored.data(), stored.size());
    if (!envelope) {
        WriteBytes(dest, stored.data(), stored.size());
        return;
    }
    const auto& list = DIBCompressors();
    // Searched from the back, so a later registration wins over an earlier one for the same
    // identifier.
    auto found = std::find_if(list.rbegin(), list.rend(),
                              [&](const auto& entry) { return entry->CanDecompress(envelope->ID); });
    if (found == list.rend()) throw EDIBCompressError("Could not find a suitable decompressor.");
    const std::vector<uint8_t> data =
        (*found)->Decompress(image, envelope->ID, envelope->Length, envelope->Payload, envelope->PayloadSize);
    // A compressor returning any other length than the header's counts as damaged data.
    if (data.size() != envelope->Length) throw EDIBCompressError("The compressed image data is damaged.");
    WriteBytes(dest, data.data(), data.size());
}
