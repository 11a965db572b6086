#pragma once
// The compressors of DIB pixel data and the "DIBCMP" envelope the images'
// streamed data travels in. Writing uses the default compressor (none
// unless set: the images then stream their raw data); reading accepts the
// envelope of any registered compressor, and raw data as it stands.
#include "DIBData.h"
#include "Exceptions.h"

#include <memory>
#include <vector>

class TAbstractSuperDIB;
class TStream;
class TMemoryStream;

TVM_DECLARE_EXCEPTION(EDIBCompressError, Exception);

class TDIBCompressor {
public:
    virtual ~TDIBCompressor() = default;
    virtual TDIBCompressorID GetID() const = 0;
    virtual bool CanDecompress(const TDIBCompressorID& id) const = 0;
    // Source compressed into Dest, which has room for SourceSize bytes;
    // answers the compressed length, 0 when the data stays as it is.
    virtual size_t Compress(const TAbstractSuperDIB* image, const uint8_t* source, size_t sourceSize, uint8_t* dest) = 0;
    // Exactly Length bytes from the compressed Source; damaged data raises
    // EDIBCompressError.
    virtual std::vector<uint8_t> Decompress(const TAbstractSuperDIB* image, const TDIBCompressorID& id, uint32_t length,
                                            const uint8_t* source, size_t sourceSize) = 0;
};

// Deflate through zlib; registered from the start.
class TDIBZlibCompressor : public TDIBCompressor {
public:
    TDIBCompressorID GetID() const override { return kDIBZlibID; }
    bool CanDecompress(const TDIBCompressorID& id) const override { return id == kDIBZlibID; }
    size_t Compress(const TAbstractSuperDIB* image, const uint8_t* source, size_t sourceSize, uint8_t* dest) override;
    std::vector<uint8_t> Decompress(const TAbstractSuperDIB* image, const TDIBCompressorID& id, uint32_t length,
                                    const uint8_t* source, size_t sourceSize) override;
};

// The registered compressors in the order of registration; the registry
// owns them until the program ends.
const std::vector<std::unique_ptr<TDIBCompressor>>& DIBCompressors();
TDIBCompressor* RegisterDIBCompressor(std::unique_ptr<TDIBCompressor> compressor);
// Frees a registered compressor; it stops being the default.
void UnregisterDIBCompressor(TDIBCompressor* compressor);
TDIBCompressor* DefaultDIBCompressor();
void SetDefaultDIBCompressor(TDIBCompressor* compressor);
// The registered zlib compressor.
TDIBCompressor* ZlibDIBCompressor();

// The bytes from Source's position to its end into Dest: in the envelope
// when the default compressor makes them smaller, as they are otherwise.
void WriteDIBEnvelope(const TAbstractSuperDIB* image, TStream& source, TStream& dest);
// Source from its position into Dest: unwrapped when it is an envelope (the
// most recently registered compressor that knows its identifier inflates
// it; EDIBCompressError "Could not find a suitable decompressor." when
// none does), copied as it is otherwise.
void ReadDIBEnvelope(const TAbstractSuperDIB* image, TStream& source, TMemoryStream& dest);
