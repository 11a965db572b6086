/*
 * Loads a skin archive's skin data member and answers lookups of its entries by key. The
 * constructor runs LoadSkinData, which extracts the member to a temporary file named by a fresh
 * GUID, reads that file back whole, parses it with ParseSkinData and hands each entry to AddEntry.
 * Bitmaps are kept as objects of the bitmap list under their names. Integers, Booleans and strings
 * are kept as name=value text, which the getters parse again on each call.
 */
#include "SkSkinReader.h"

#include <objbase.h>

#include <cstring>

#include "Streams.h"
#include "SysUtils.h"

namespace {

// A file of its own in the system's temporary folder, named by a new GUID;
// gone with this object, whatever happened meanwhile.
class TTemporaryFile {
public:
    // The name is the temporary folder with a trailing delimiter, followed by the GUID's braced
    // text, so two readers working at once get different files. Nothing is created here; the file
    // first appears when ExtractZipMember writes it.
    TTemporaryFile()
    {
        char folder[MAX_PATH + 1] = {};
        GetTempPathA(sizeof folder, folder);
        GUID guid{};
        CoCreateGuid(&guid);
        wchar_t text[40] = {};
        StringFromGUID2(guid, text, 40);
        name_ = IncludeTrailingPathDelimiter(folder) + WideToAnsi(text);
    }
    // Deleting at scope end removes the extracted copy whether the load returned early, threw or
    // succeeded.
    ~TTemporaryFile() { DeleteFileA(name_.c_str()); }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

std::vector<uint8_t> ReadWholeFile(const std::string& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
    // An empty file skips ReadBuffer, since bytes.data() may be null for an empty vector.
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

}

TskSkinFileReader::TskSkinFileReader(const std::string& fileName, const std::string& password)
{
    LoadSkinData(fileName, password);
}

void TskSkinFileReader::LoadSkinData(const std::string& fileName, const std::string& password)
{
    // This is reset first, so that a password answer or a thrown exception leaves SkinLoaded
    // false.
    skinLoaded_ = false;
    std::vector<uint8_t> data;
    {
        // The inner block ends the temporary file's life, deleting it from disk, before parsing
        // starts.
        TTemporaryFile temporary;
        int answer = ExtractZipMember(fileName, SkinDataMember, temporary.Name(), password);
        // A missing or wrong password, or a size mismatch, returns quietly with the skin unloaded.
        // Every other answer but zaExtracted raises.
        if (answer == zaPasswordOrSize) return;
        if (answer != zaExtracted) throw Exception("Failed to read skin file!");
        data = ReadWholeFile(temporary.Name());
    }
    std::vector<TSkinEntry> entries;
    if (!ParseSkinData(data.data(), data.size(), entries)) throw Exception("Failed to read skin file!");
    // Entries are added only after the whole chain has parsed, so a failed parse adds none.
    for (const TSkinEntry& entry : entries) AddEntry(entry);
    skinLoaded_ = true;
}

// A kind outside the four matches no case and is ignored.
void TskSkinFileReader::AddEntry(const TSkinEntry& entry)
{
    switch (entry.Kind) {
    case skBitmapEntry: {
        auto bitmap = std::make_unique<TBitmap>();
        TMemoryStream stream;
        // The BMP bytes go into a memory stream that is rewound to 0 so the load reads from the
        // start. The list takes the bitmap by release only after it has loaded.
        if (!entry.Data.empty()) stream.WriteBuffer(entry.Data.data(), static_cast<int32_t>(entry.Data.size()));
        stream.SetPosition(0);
        bitmap->LoadFromStream(stream);
        bitmaps_.AddObject(entry.Name, bitmap.release());
        break;
    }
    case skIntegerEntry: {
        int32_t value = 0;
        // The bytes are taken in the machine's byte order and stored as decimal text. For example,
        // name Width with 20 becomes "Width=20".
        std::memcpy(&value, entry.Data.data(), sizeof value);
        integers_.Add(entry.Name + "=" + IntToStr(value));
        break;
    }
    case skBooleanEntry:
        // Any nonzero first byte is stored as "1".
        booleans_.Add(entry.Name + "=" + (entry.Data[0] ? "1" : "0"));
        break;
    case skStringEntry:
        strings_.Add(entry.Name + "=" + std::string(entry.Data.begin(), entry.Data.end()));
        break;
    }
}

TBitmap* TskSkinFileReader::GetBitmap(const std::string& key) const
{
    int index = bitmaps_.IndexOf(key);
    return index < 0 ? nullptr : static_cast<TBitmap*>(bitmaps_.GetObject(index));
}

int TskSkinFileReader::GetInteger(const std::string& key) const
{
    int value = -1;
    // A missing key and text that does not parse both give -1, so a stored -1 cannot be told apart
    // from them.
    if (integers_.IndexOfName(key) < 0 || !TryStrToInt(integers_.GetValue(key), value)) return -1;
    return value;
}

bool TskSkinFileReader::GetBoolean(const std::string& key) const
{
    int value = 0;
    return booleans_.IndexOfName(key) >= 0 && TryStrToInt(booleans_.GetValue(key), value) && (value & 0xFF) != 0;
}

std::string TskSkinFileReader::GetString(const std::string& key) const
{
    return strings_.GetValue(key);
}
