/*
 * Locates a Flash movie carried by a projector executable from the file's size and its final 8
 * bytes (a fixed little-endian mark, then the movie's length), and classifies movie signatures by
 * their first letter.
 */
#include "ProjectorMovie.h"

namespace {

constexpr uint32_t kProjectorMagic = 0xFA123456;
constexpr uint32_t kMinMovieSize = 3;

}

uint32_t LittleEndian32(const uint8_t bytes[4])
{
    // bytes[3] is widened before its shift, so its top bit lands in an unsigned word and not in an
    // int's sign bit.
    return static_cast<uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16) | static_cast<uint32_t>(bytes[3]) << 24;
}

char SwfSignatureKind(const char signature[3])
{
    if (signature[1] != 'W' || signature[2] != 'S') return 0;
    return signature[0] == 'F' || signature[0] == 'C' || signature[0] == 'Z' ? signature[0] : 0;
}

std::optional<TProjectorMovie> FindProjectorMovie(int64_t fileSize, const uint8_t trailer[kProjectorTrailerSize])
{
    if (fileSize < kProjectorTrailerSize + kMinMovieSize || LittleEndian32(trailer) != kProjectorMagic) return {};
    // The trailer's length is the file's own word: it must leave room for a
    // movie signature and stay inside the file.
    const uint32_t size = LittleEndian32(trailer + 4);
    if (size < kMinMovieSize || size > fileSize - kProjectorTrailerSize) return {};
    // The movie ends where the trailer starts: for a 1000-byte file whose length word is 200,
    // Start is 792.
    return TProjectorMovie{fileSize - kProjectorTrailerSize - size, size};
}

bool IsProjectorMovieSignature(const char signature[3])
{
    const char kind = SwfSignatureKind(signature);
    return kind == 'F' || kind == 'C';
}
