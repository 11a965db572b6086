#pragma once
// The fixed header of a Flash movie - plain ("FWS"), zlib ("CWS") or LZMA
// ("ZWS") - with the movie fields that follow it. Plain C++, no system
// headers: the header reader runs wherever the bytes come from.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "ProjectorMovie.h"

// Reads up to Size bytes into Buffer from where the previous read stopped;
// answers how many, 0 at the end of the data.
using TSwfReadBytes = std::function<size_t(uint8_t* buffer, size_t size)>;

struct TSwfHeader {
    char Signature[3] = {};
    uint8_t Version = 5;
    uint32_t FileLength = 0;  // as the header claims it
    // The frame rectangle in twips.
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    uint16_t FrameRate = 0;  // 8.8 fixed point
    uint16_t FrameCount = 0;
};

// Reads the whole header from the first byte Read gives. The header's file
// length is not trusted: of a compressed body only the bytes the movie fields
// need are decoded. False when the signature is no movie's or the fields
// cannot be read in full (short or damaged data).
bool ReadSwfHeader(const TSwfReadBytes& read, TSwfHeader& header);
