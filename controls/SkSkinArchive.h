#pragma once
// Skin archives: ZIP files that begin with "SK" where the first local
// header's signature would be, whose member holds the skin data, optionally
// under the ZIP format's traditional password encryption; and the skin
// data itself, a chain of named entries. No Windows header: the reader of
// these outside files is fuzzed natively.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// What extracting a member answers.
constexpr int zaExtracted = 0;
// The archive is missing, damaged or no skin archive, the member is
// missing, or its data does not inflate to what the directory records.
constexpr int zaFailed = 1;
// The password is missing or wrong, or the member's size is not the one
// the directory records.
constexpr int zaPasswordOrSize = 2;

// The archive's bytes, read at any offset.
class TSkinArchiveSource {
public:
    virtual ~TSkinArchiveSource() = default;
    virtual uint64_t Size() const = 0;
    // False when the range does not lie wholly in the archive or cannot be read.
    virtual bool Read(uint64_t offset, void* buffer, size_t count) = 0;
};

class TSkinArchiveBytes : public TSkinArchiveSource {
public:
    TSkinArchiveBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, size_t count) override;

private:
    const uint8_t* data_;
    size_t size_;
};

class TSkinArchiveFile : public TSkinArchiveSource {
public:
    explicit TSkinArchiveFile(const std::string& fileName);
    bool IsOpen() const { return file_.is_open(); }
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, void* buffer, size_t count) override;

private:
    std::ifstream file_;
    uint64_t size_ = 0;
};

// Inflates the member named MemberName (letter case aside) into Output,
// decrypting it with Password when it is encrypted.
int ExtractZipMember(TSkinArchiveSource& archive, const std::string& memberName, const std::string& password,
                     std::vector<uint8_t>& output);
// The same from the archive file into the file OutputName, which no answer
// but zaExtracted leaves behind.
int ExtractZipMember(const std::string& archiveName, const std::string& memberName, const std::string& outputName,
                     const std::string& password);

// The kinds of the skin data's entries.
constexpr uint8_t skBitmapEntry = 0;
constexpr uint8_t skIntegerEntry = 1;
constexpr uint8_t skBooleanEntry = 2;
constexpr uint8_t skStringEntry = 3;

struct TSkinEntry {
    std::string Name;
    uint8_t Kind = 0;
    // A BMP file, a 32-bit integer, a Boolean byte or 8-bit text.
    std::vector<uint8_t> Data;
};

// The entries of the chain in the skin data, in chain order; records of
// unknown kinds are left out. The chain ends at the record whose next
// offset is 0 (that one unread), at a record or data that does not lie
// wholly in the data, and where it comes back to a record already read.
// False when the data has no header.
bool ParseSkinData(const uint8_t* data, size_t size, std::vector<TSkinEntry>& entries);
