/*
 * Extracts one named member from a ZIP-format skin archive and splits skin data into named
 * entries. Any TSkinArchiveSource, in memory or on disk, serves bounded reads. FindMember walks
 * the central directory to the member's record, ReadMemberData reads and decrypts its stored
 * bytes, and Inflate expands them within the recorded size before the CRC-32 is checked. Each step
 * answers zaExtracted, zaFailed or zaPasswordOrSize, and the first other answer ends the
 * extraction.
 */
#include "SkSkinArchive.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>

namespace {

// The first two bytes of a skin archive, "SK".
constexpr uint16_t SkinSignature = 0x4B53;
constexpr uint32_t EndRecordSignature = 0x06054B50;
constexpr uint32_t DirectoryRecordSignature = 0x02014B50;
constexpr size_t EndRecordSize = 22;
constexpr size_t DirectoryRecordSize = 46;
constexpr size_t LocalHeaderSize = 30;
constexpr size_t LongestMemberName = 259;
constexpr size_t EncryptionHeaderSize = 12;
constexpr uint16_t EncryptedFlag = 0x1;
// The check byte of the encryption header is the time's high byte.
constexpr uint16_t DescriptorFlag = 0x8;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Long(const uint8_t* p) { return Word(p) | static_cast<uint32_t>(Word(p + 2)) << 16; }

bool SameLetters(const std::string& a, const std::string& b)
{
    // Only ASCII letters are folded, so member names match regardless of case.
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The one-byte step of the ZIP format's CRC-32, which the keys of its
// traditional encryption are updated with.
uint32_t CrcStep(uint32_t crc, uint8_t byte)
{
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

// The traditional PKWARE encryption's three keys, made from the password.
class TZipDecrypter {
public:
    explicit TZipDecrypter(const std::string& password)
    {
        // Each password byte advances the keys from their fixed start; an empty password leaves
        // them there.
        for (char c : password) Update(static_cast<uint8_t>(c));
    }

    uint8_t Decrypt(uint8_t byte)
    {
        const uint32_t temp = (keys_[2] | 2) & 0xFFFF;
        // Each plain byte updates the keys, so bytes must be decrypted in order from the first
        // stored byte, the encryption header included.
        auto plain = static_cast<uint8_t>(byte ^ static_cast<uint8_t>((temp * (temp ^ 1)) >> 8));
        Update(plain);
        return plain;
    }

private:
    void Update(uint8_t byte)
    {
        keys_[0] = CrcStep(keys_[0], byte);
        keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
        keys_[2] = CrcStep(keys_[2], static_cast<uint8_t>(keys_[1] >> 24));
    }

    uint32_t keys_[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

struct TMemberRecord {
    uint16_t Flags = 0;
    uint16_t Time = 0;
    uint32_t Crc = 0;
    uint32_t CompressedSize = 0;
    uint32_t Size = 0;
    uint32_t LocalHeader = 0;
};

// The directory record of the member; zaFailed when the archive is damaged
// or lacks it.
int FindMember(TSkinArchiveSource& archive, const std::string& memberName, TMemberRecord& member)
{
    const uint64_t size = archive.Size();
    uint8_t start[4];
    if (!archive.Read(0, start, sizeof start) || Word(start) != SkinSignature) return zaFailed;
    if (size < EndRecordSize) return zaFailed;
    // The end record must fill exactly the last 22 bytes, with a zero comment length, and supplies
    // the directory's start offset.
    const uint64_t endRecord = size - EndRecordSize;
    uint8_t end[EndRecordSize];
    if (!archive.Read(endRecord, end, sizeof end) || Long(end) != EndRecordSignature || Word(end + 20) != 0)
        return zaFailed;
    uint64_t at = Long(end + 16);
    // The walk stops before the end record, and a record that would cross it or lacks the
    // directory signature fails the search. Each step skips the fixed part plus the name, extra
    // and comment lengths, and the first matching name wins.
    while (at < endRecord) {
        uint8_t record[DirectoryRecordSize];
        if (at + DirectoryRecordSize > endRecord || !archive.Read(at, record, sizeof record) ||
            Long(record) != DirectoryRecordSignature)
            return zaFailed;
        const size_t nameLength = Word(record + 28);
        // Names over 259 bytes are refused before any buffer is sized for them.
        if (nameLength > LongestMemberName) return zaFailed;
        std::string name(nameLength, '\0');
        if (!archive.Read(at + DirectoryRecordSize, name.data(), nameLength)) return zaFailed;
        if (SameLetters(name, memberName)) {
            member = {Word(record + 8), Word(record + 12), Long(record + 16), Long(record + 20), Long(record + 24),
                      Long(record + 42)};
            return zaExtracted;
        }
        at += DirectoryRecordSize + nameLength + Word(record + 30) + Word(record + 32);
    }
    return zaFailed;
}

// The member's stored bytes, decrypted.
int ReadMemberData(TSkinArchiveSource& archive, const TMemberRecord& member, const std::string& password,
                   std::vector<uint8_t>& data)
{
    uint8_t local[LocalHeaderSize];
    if (!archive.Read(member.LocalHeader, local, sizeof local)) return zaFailed;
    // The data follows the local header's own name and extra fields, whose lengths can differ from
    // the directory's.
    const uint64_t start = uint64_t{member.LocalHeader} + LocalHeaderSize + Word(local + 26) + Word(local + 28);
    if (member.Flags & EncryptedFlag && password.empty()) return zaPasswordOrSize;
    // Bounded by the file before anything is allocated for it.
    if (start > archive.Size() || member.CompressedSize > archive.Size() - start) return zaFailed;
    data.resize(member.CompressedSize);
    if (!archive.Read(start, data.data(), data.size())) return zaFailed;
    if (!(member.Flags & EncryptedFlag)) return zaExtracted;

    if (data.size() < EncryptionHeaderSize) return zaFailed;
    TZipDecrypter decrypter(password);
    for (size_t i = 0; i < data.size(); ++i) data[i] = decrypter.Decrypt(data[i]);
    // Only the header's last byte is checked, against the time's or the CRC's high byte, so about
    // one wrong password in 256 passes here and is left to the later inflation, size and CRC
    // tests.
    const auto check = static_cast<uint8_t>(member.Flags & DescriptorFlag ? member.Time >> 8 : member.Crc >> 24);
    if (data[EncryptionHeaderSize - 1] != check) return zaPasswordOrSize;
    data.erase(data.begin(), data.begin() + EncryptionHeaderSize);
    return zaExtracted;
}

// The most that DEFLATE data of that many bytes can inflate to: a copy of
// 258 bytes takes two bits at the least.
uint64_t MostInflatedFrom(size_t deflated)
{
    // Example: 500 stored bytes allow a recorded size of at most 516,000; a larger claim is
    // rejected before any output is allocated.
    return uint64_t{deflated} * 1032;
}

// Raw DEFLATE data into Output, never more than Limit + 1 bytes: enough to
// tell that the data holds more than the directory records.
bool Inflate(const std::vector<uint8_t>& data, uint32_t limit, std::vector<uint8_t>& output)
{
    z_stream stream{};
    // Negative window bits select raw DEFLATE, with no zlib header or trailer.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(data.data());
    const size_t fed = std::min<size_t>(data.size(), std::numeric_limits<uInt>::max());
    stream.avail_in = static_cast<uInt>(fed);
    const uint64_t most = uint64_t{limit} + 1;
    int result = Z_OK;
    while (result == Z_OK && output.size() < most) {
        const size_t done = output.size();
        // Output grows in chunks of at most 64 KiB and never beyond Limit + 1: with Limit 100, a
        // longer stream stops at 101 bytes and counts as done, so the caller's size test rejects
        // it.
        const auto room = static_cast<size_t>(std::min<uint64_t>(most - done, 1 << 16));
        output.resize(done + room);
        stream.next_out = output.data() + done;
        stream.avail_out = static_cast<uInt>(room);
        result = inflate(&stream, Z_NO_FLUSH);
        output.resize(done + room - stream.avail_out);
        // No progress with input left over: the stream is cut short.
        if (result == Z_BUF_ERROR) break;
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END || output.size() >= most;
}

}

bool TSkinArchiveBytes::Read(uint64_t offset, void* buffer, size_t count)
{
    // Count is compared with what lies after Offset, so Offset + Count is never computed and
    // cannot overflow.
    if (offset > size_ || count > size_ - offset) return false;
    if (count) std::memcpy(buffer, data_ + offset, count);
    return true;
}

TSkinArchiveFile::TSkinArchiveFile(const std::string& fileName) : file_(fileName, std::ios::binary)
{
    if (!file_.is_open()) return;
    file_.seekg(0, std::ios::end);
    const std::streamoff end = file_.tellg();
    // A failed tellg gives -1, which leaves the size 0, so every later read of bytes fails.
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
}

bool TSkinArchiveFile::Read(uint64_t offset, void* buffer, size_t count)
{
    if (offset > size_ || count > size_ - offset) return false;
    // Clears the end-of-file and failure flags an earlier short read may have set, which would
    // otherwise make the seek and read do nothing.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return static_cast<size_t>(file_.gcount()) == count;
}

int ExtractZipMember(TSkinArchiveSource& archive, const std::string& memberName, const std::string& password,
                     std::vector<uint8_t>& output)
{
    output.clear();
    TMemberRecord member;
    std::vector<uint8_t> data;
    if (int answer = FindMember(archive, memberName, member); answer != zaExtracted) return answer;
    if (int answer = ReadMemberData(archive, member, password, data); answer != zaExtracted) return answer;
    // A size its data cannot reach is never inflated towards: what the
    // member may take of memory is bounded by the archive's own bytes.
    if (member.Size > MostInflatedFrom(data.size())) return zaPasswordOrSize;
    // The method is not looked at: a skin member is always DEFLATE data.
    if (!Inflate(data, member.Size, output)) return zaFailed;
    // An empty result fails even for a member whose recorded size is 0.
    if (output.empty()) return zaFailed;
    // Output longer than Size, cut at Size + 1 by Inflate, or shorter than it answers
    // zaPasswordOrSize.
    if (output.size() != member.Size) return zaPasswordOrSize;
    if (crc32(0, output.data(), static_cast<uInt>(output.size())) != member.Crc) return zaFailed;
    return zaExtracted;
}

int ExtractZipMember(const std::string& archiveName, const std::string& memberName, const std::string& outputName,
                     const std::string& password)
{
    int answer = zaFailed;
    if (TSkinArchiveFile archive(archiveName); archive.IsOpen()) {
        std::vector<uint8_t> output;
        answer = ExtractZipMember(archive, memberName, password, output);
        if (answer == zaExtracted) {
            std::ofstream file(outputName, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(output.size()));
            file.close();
            // The stream is closed before its state is checked, so a failed write or flush turns
            // the answer into zaFailed.
            if (!file) answer = zaFailed;
        }
    }
    // The output file is removed on every failure, also when the archive could not be opened, so
    // no file of that name remains.
    if (answer != zaExtracted) std::remove(outputName.c_str());
    return answer;
}

bool ParseSkinData(const uint8_t* data, size_t size, std::vector<TSkinEntry>& entries)
{
    constexpr size_t ProbeSize = 16;
    constexpr size_t HeaderSize = 24;
    constexpr size_t NameSize = 64;
    constexpr size_t RecordSize = NameSize + 1 + 3 * 4;
    entries.clear();
    if (size < ProbeSize) return false;
    // The header names its own length; the reader takes at most 24 bytes.
    const uint32_t headerLength = Long(data + 12);
    if (headerLength > size) return false;
    // A header shorter than 24 bytes holds no record offset and parses as no entries.
    if (headerLength < HeaderSize) return true;
    uint64_t at = Long(data + 20);

    std::set<uint64_t> read;
    // The loop needs a whole 77-byte record at At, and the set of visited offsets stops a chain
    // that points back on itself; min keeps size - 77 from wrapping when the data is shorter.
    while (at != 0 && at <= size - std::min(size, RecordSize) && read.insert(at).second) {
        const uint8_t* record = data + at;
        // A record is a 64-byte name and a kind byte, followed by the data offset, the data size
        // and the next record's offset, four bytes each.
        const uint32_t next = Long(record + NameSize + 9);
        if (next == 0) break;
        const uint64_t dataAt = Long(record + NameSize + 1);
        const uint64_t dataSize = Long(record + NameSize + 5);
        // A data range outside the buffer ends the parse, keeping the entries read so far and
        // still answering true.
        if (dataAt > size || dataSize > size - dataAt) break;
        const uint8_t kind = record[NameSize];
        // An integer needs its four bytes, a Boolean its one.
        const size_t needed = kind == skIntegerEntry ? 4 : kind == skBooleanEntry ? 1 : 0;
        // Kinds above skStringEntry are skipped, as are integers under 4 bytes and Booleans under
        // 1 byte, but the walk goes on.
        if (kind <= skStringEntry && dataSize >= needed) {
            const auto* name = reinterpret_cast<const char*>(record);
            TSkinEntry entry;
            // strnlen stops at the first NUL or after 64 bytes, so a name needs no terminator.
            entry.Name.assign(name, strnlen(name, NameSize));
            entry.Kind = kind;
            entry.Data.assign(data + dataAt, data + dataAt + dataSize);
            entries.push_back(std::move(entry));
        }
        at = next;
    }
    return true;
}
