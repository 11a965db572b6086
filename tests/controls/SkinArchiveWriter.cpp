/*
 * Builds the byte images the skin tests load, all little-endian through Put16 and Put32.
 * SkinDataWriter gathers named, typed entries in call order, and Take lays them out as a header, a
 * chain of fixed-size records and then the entries' data. PaintedBmp and SolidBmp make 24-bit BMP
 * files to store as bitmap entries. WriteSkinArchive wraps any data in a ZIP layout with raw
 * DEFLATE, optional traditional encryption and optional damage to the recorded fields.
 */
#include "SkinArchiveWriter.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace tvmtest {

namespace {

// Keeps only the low 16 bits, low byte first: 0x5A21 is written as 21 5A.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Negative window bits give raw DEFLATE with no zlib header, which is what ZIP method 8 stores.
// The output is sized by deflateBound, so a single Z_FINISH call finishes the stream, and the
// result is cut to total_out.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The traditional ZIP encryption, as the format's documentation gives it.
class ZipEncrypter {
public:
    // Each password byte stirs the three keys, starting from the format's fixed values.
    explicit ZipEncrypter(const std::string& password)
    {
        for (char c : password) Update(static_cast<uint8_t>(c));
    }
    // Update is fed the plain byte, so every cipher byte depends on all bytes encrypted before it.
    uint8_t Encrypt(uint8_t plain)
    {
        const uint32_t temp = (keys_[2] | 2) & 0xFFFF;
        auto cipher = static_cast<uint8_t>(plain ^ ((temp * (temp ^ 1)) >> 8));
        Update(plain);
        return cipher;
    }

private:
    // One byte of reflected CRC-32 (polynomial 0xEDB88320), worked bit by bit, with no inversion
    // before or after.
    static uint32_t Crc(uint32_t crc, uint8_t byte)
    {
        crc ^= byte;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        return crc;
    }
    void Update(uint8_t byte)
    {
        keys_[0] = Crc(keys_[0], byte);
        // Unsigned arithmetic wraps modulo 2^32, as the format's multiply-and-add step needs.
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = Crc(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
    }
    uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}

// Records and data come out in call order. Take pads a name to 64 bytes, or cuts it there.
SkinDataWriter& SkinDataWriter::Entry(const std::string& name, uint8_t kind, const std::vector<uint8_t>& data)
{
    items_.push_back({name, kind, data});
    return *this;
}

SkinDataWriter& SkinDataWriter::Bitmap(const std::string& name, const std::vector<uint8_t>& bmpFile)
{
    return Entry(name, 0, bmpFile);
}

SkinDataWriter& SkinDataWriter::Integer(const std::string& name, int32_t value)
{
    std::vector<uint8_t> data;
    Put32(data, static_cast<uint32_t>(value));
    return Entry(name, 1, data);
}

SkinDataWriter& SkinDataWriter::Boolean(const std::string& name, bool value)
{
    return Entry(name, 2, {static_cast<uint8_t>(value)});
}

SkinDataWriter& SkinDataWriter::String(const std::string& name, const std::string& text)
{
    return Entry(name, 3, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> SkinDataWriter::Take() const
{
    // The signature and the 32-bit value 1 take 8 bytes, and the four 32-bit words after them
    // bring the header to HeaderSize (24).
    std::vector<uint8_t> out = {'S', 'K', 'D', '2', 1, 0, 0, 0};
    Put32(out, static_cast<uint32_t>(items_.size()));
    Put32(out, HeaderSize);
    Put32(out, 0);
    Put32(out, HeaderSize);
    // The data starts after the header and count + 1 records. With two entries that is 24 + 77 * 3
    // = 255.
    size_t dataAt = HeaderSize + RecordSize * (items_.size() + 1);
    for (size_t i = 0; i <= items_.size(); ++i) {
        const bool last = i == items_.size();
        std::string name = last ? "END" : items_[i].Name;
        name.resize(64, '\0');
        out.insert(out.end(), name.begin(), name.end());
        // Each record holds a 64-byte name, a 1-byte kind and three 32-bit words, 77 bytes in all.
        // The closing "END" record has kind 0xFF and zeros.
        out.push_back(last ? 0xFF : items_[i].Kind);
        Put32(out, last ? 0 : static_cast<uint32_t>(dataAt));
        Put32(out, last ? 0 : static_cast<uint32_t>(items_[i].Data.size()));
        // The last word is the offset of the next record: record i starts at HeaderSize +
        // RecordSize * i.
        Put32(out, last ? 0 : static_cast<uint32_t>(HeaderSize + RecordSize * (i + 1)));
        // Data offsets add up: a 4-byte integer then a boolean give 255 and 259.
        if (!last) dataAt += items_[i].Data.size();
    }
    for (const Item& item : items_) out.insert(out.end(), item.Data.begin(), item.Data.end());
    return out;
}

std::vector<uint8_t> PaintedBmp(int width, int height, const std::function<uint32_t(int x, int y)>& rgbAt)
{
    // Each row is padded to a multiple of 4 bytes: width 5 gives 15 bytes, padded to 16.
    const uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    const uint32_t pixels = rowSize * static_cast<uint32_t>(height);
    std::vector<uint8_t> out = {'B', 'M'};
    // 54 covers the 14-byte file header plus the 40-byte info header.
    Put32(out, 54 + pixels);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<uint32_t>(width));
    // A positive height means rows are stored bottom-up, so the loop starts at y = height - 1 to
    // keep rgbAt's y counted from the top.
    Put32(out, static_cast<uint32_t>(height));
    Put16(out, 1);
    Put16(out, 24);
    for (uint32_t v : {0u, pixels, 2835u, 2835u, 0u, 0u}) Put32(out, v);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = rgbAt(x, y);
            // Pixels are stored blue first, so the low byte of 0xRRGGBB goes out first.
            out.push_back(static_cast<uint8_t>(rgb));
            out.push_back(static_cast<uint8_t>(rgb >> 8));
            out.push_back(static_cast<uint8_t>(rgb >> 16));
        }
        out.resize(out.size() + rowSize - static_cast<uint32_t>(width) * 3, 0);
    }
    return out;
}

std::vector<uint8_t> SolidBmp(int width, int height, uint32_t rgb)
{
    return PaintedBmp(width, height, [rgb](int, int) { return rgb; });
}

std::vector<uint8_t> WriteSkinArchive(const std::vector<ZipMember>& members, bool skinSignature,
                                      const std::string& comment)
{
    std::vector<uint8_t> out, directory;
    for (const ZipMember& member : members) {
        const uint32_t crc = static_cast<uint32_t>(crc32(0, member.Data.data(), static_cast<uInt>(member.Data.size())));
        std::vector<uint8_t> stored = member.Deflated.empty() ? Deflate(member.Data) : member.Deflated;
        // Clamping with min means an oversized cut empties the data instead of wrapping the size.
        stored.resize(stored.size() - std::min(member.CutDeflate, stored.size()));
        uint16_t flags = member.DescriptorFlag ? 0x8 : 0;
        if (!member.Password.empty()) {
            flags |= 0x1;
            ZipEncrypter encrypter(member.Password);
            std::vector<uint8_t> sealed;
            // The 12-byte encryption header is 11 filler bytes and a check byte: the CRC's top
            // byte, or the time's high byte when bit 3 is set. It goes through the same encrypter
            // before the data, so the keys run on into it.
            for (int i = 0; i < 11; ++i) sealed.push_back(encrypter.Encrypt(static_cast<uint8_t>(0x5A + 13 * i)));
            sealed.push_back(encrypter.Encrypt(static_cast<uint8_t>(member.DescriptorFlag ? member.Time >> 8 : crc >> 24)));
            for (uint8_t b : stored) sealed.push_back(encrypter.Encrypt(b));
            stored = std::move(sealed);
        }
        const uint32_t recordedCrc = crc ^ member.CrcXor;
        // A negative delta wraps after the cast: size 3 with delta -5 records 0xFFFFFFFE.
        const auto recordedSize = static_cast<uint32_t>(static_cast<int64_t>(member.Data.size()) + member.SizeDelta);
        const auto localAt = static_cast<uint32_t>(out.size());
        // These are the fields shared by the local header and the directory entry: version, flags,
        // method 8, time, the date field, CRC, both sizes, name length and a zero extra length.
        // The compressed size includes any encryption header.
        auto fields = [&](std::vector<uint8_t>& v) {
            Put16(v, 20);
            Put16(v, flags);
            Put16(v, 8);
            Put16(v, member.Time);
            Put16(v, 0x5A21);
            Put32(v, recordedCrc);
            Put32(v, static_cast<uint32_t>(static_cast<int64_t>(stored.size()) + member.CompressedSizeDelta));
            Put32(v, recordedSize);
            Put16(v, static_cast<uint32_t>(member.Name.size()));
            Put16(v, 0);
        };
        Put32(out, 0x04034B50);
        fields(out);
        out.insert(out.end(), member.Name.begin(), member.Name.end());
        out.insert(out.end(), stored.begin(), stored.end());

        Put32(directory, 0x02014B50);
        Put16(directory, 20);
        fields(directory);
        // Comment length, disk number and internal attributes are zero, followed by zero external
        // attributes and the local header's offset.
        for (uint32_t v : {0u, 0u, 0u}) Put16(directory, v);
        Put32(directory, 0);
        Put32(directory, localAt);
        directory.insert(directory.end(), member.Name.begin(), member.Name.end());
    }
    // Only the first local signature's "PK" becomes "SK"; the directory still points at that
    // header.
    if (skinSignature && out.size() >= 2) out[0] = 'S', out[1] = 'K';
    const auto directoryAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    // The end record gives both disk numbers as 0, the entry count twice, the directory's size and
    // offset, then the comment.
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(members.size()));
    Put16(out, static_cast<uint32_t>(members.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, directoryAt);
    Put16(out, static_cast<uint32_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
    return out;
}

}
