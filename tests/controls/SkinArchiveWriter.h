#pragma once
// Skin files for the tests: the skin data's chain of entries, and skin
// archives holding it, plain or encrypted, sound or damaged on purpose.
// Portable, so the fuzz seeds come from the same writer.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tvmtest {

// Skin data: a 24-byte header, one record of 77 bytes per entry chained in
// order, the record that ends the chain, then the entries' data.
class SkinDataWriter {
public:
    SkinDataWriter& Bitmap(const std::string& name, const std::vector<uint8_t>& bmpFile);
    SkinDataWriter& Integer(const std::string& name, int32_t value);
    SkinDataWriter& Boolean(const std::string& name, bool value);
    SkinDataWriter& String(const std::string& name, const std::string& text);
    SkinDataWriter& Entry(const std::string& name, uint8_t kind, const std::vector<uint8_t>& data);
    std::vector<uint8_t> Take() const;

    static constexpr size_t HeaderSize = 24;
    static constexpr size_t RecordSize = 77;

private:
    struct Item {
        std::string Name;
        uint8_t Kind;
        std::vector<uint8_t> Data;
    };
    std::vector<Item> items_;
};

// A 24-bit BMP file whose pixel (x, y), counted from the top, is RgbAt's
// colour (0xRRGGBB); and one of a single colour.
std::vector<uint8_t> PaintedBmp(int width, int height, const std::function<uint32_t(int x, int y)>& rgbAt);
std::vector<uint8_t> SolidBmp(int width, int height, uint32_t rgb);

struct ZipMember {
    std::string Name = "SKINDATA.SKD";
    std::vector<uint8_t> Data;
    // Encrypted with it when not empty.
    std::string Password;
    // General flags bit 3: the encryption's check byte is the time's.
    bool DescriptorFlag = false;
    uint16_t Time = 0x7B2D;
    // DEFLATE data made by hand, stored in place of Data compressed.
    std::vector<uint8_t> Deflated;
    // Damage: bytes cut off the end of the DEFLATE data, a CRC changed, a
    // recorded size other than the data's, a recorded compressed size other
    // than the stored bytes'.
    size_t CutDeflate = 0;
    uint32_t CrcXor = 0;
    int64_t SizeDelta = 0;
    int64_t CompressedSizeDelta = 0;
};

// "SK" in place of the first local header's signature unless
// SkinSignature is false; Comment goes into the end record.
std::vector<uint8_t> WriteSkinArchive(const std::vector<ZipMember>& members, bool skinSignature = true,
                                      const std::string& comment = "");

}
