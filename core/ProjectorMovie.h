#pragma once
// The signatures of Flash movies and the trailer by which a projector
// executable carries one. Plain C++, no system headers: the trailer is read
// wherever the bytes come from.
#include <cstdint>
#include <optional>

// Movie files keep their words little-endian.
uint32_t LittleEndian32(const uint8_t bytes[4]);

// 'F' (plain), 'C' (zlib) or 'Z' (LZMA) for a movie signature; 0 for
// anything else.
char SwfSignatureKind(const char signature[3]);
// The movie's version byte follows its signature.
constexpr int64_t kSwfVersionOffset = 3;

// Where a projector executable of FileSize bytes, ending in the 8 bytes
// Trailer, keeps its movie; nothing when the trailer is no projector's or
// its length leaves no room for a signature inside the file.
struct TProjectorMovie {
    int64_t Start = 0;
    uint32_t Size = 0;
};
constexpr int64_t kProjectorTrailerSize = 8;
std::optional<TProjectorMovie> FindProjectorMovie(int64_t fileSize, const uint8_t trailer[kProjectorTrailerSize]);
// A projector carries only a plain or zlib movie.
bool IsProjectorMovieSignature(const char signature[3]);
