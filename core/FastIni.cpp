/*
 * Keeps an INI file in memory as a list of sections, each owning its own list of raw lines, and
 * writes the whole text back only when something has changed. Reads find the section by name
 * through FindSection, then the line through FindKey, and cut the value and its comment from that
 * line. Writes go through LinesForWrite, which adds a missing section, and set modified_;
 * UpdateFile, also called by Bind and the destructor, turns every section back into text. The Ex
 * class stores typed values through the same string calls, and the replaced file writes a new file
 * and swaps it in. Comma-separated elements pack a whole font into one value.
 */
#include "FastIni.h"

#include <windows.h>

#include <algorithm>

#include "Exceptions.h"
#include "IniText.h"
#include "NumberParse.h"
#include "SysUtils.h"

namespace {

// Case-insensitive, through AnsiSameText; it is the comparison handed to both the key search and
// the parser.
bool SameName(std::string_view a, std::string_view b)
{
    return AnsiSameText(std::string(a), std::string(b));
}

// Index of the line whose text before its first "=" is Ident, or -1.
int FindKey(const TStringList& lines, const std::string& ident)
{
    return FindIniKey(lines.GetCount(), [&](int i) { return lines.Get(i); }, ident, SameName);
}

// Reads GetLastError at the moment it is called, so no other system call may come between the
// failure and this call.
[[noreturn]] void RaiseInOutError(const std::string& fileName)
{
    DWORD code = GetLastError();
    throw EInOutError(SysErrorMessage(code) + " (" + fileName + ")", code);
}

// Reads in 28672-byte chunks until ReadFile fails or answers zero bytes. A 60000-byte file takes
// reads of 28672, 28672 and 2656 bytes, then one of 0. The handle is closed before the error check
// so that a failed read does not leave it open.
std::string ReadWholeFile(const std::string& fileName)
{
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) RaiseInOutError(fileName);
    std::string text;
    char buffer[28672];
    DWORD got = 0;
    BOOL ok;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) text.append(buffer, got);
    CloseHandle(file);
    if (!ok) RaiseInOutError(fileName);
    return text;
}

// Flushed, the text is on the disk when this returns, not only in the
// system's cache.
void WriteWholeFile(const std::string& fileName, const std::string& text, bool flushed = false)
{
    // CREATE_ALWAYS empties an existing file or makes a new one; a share mode of 0 keeps others
    // from opening it during the write.
    HANDLE file = CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) RaiseInOutError(fileName);
    DWORD written = 0;
    // A short write counts as failure; the flush runs only when asked for and only after a full
    // write.
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size() && (!flushed || FlushFileBuffers(file));
    // The code is saved before CloseHandle and restored after it, so the error raised is that of
    // the write or flush, not whatever CloseHandle left.
    const DWORD code = GetLastError();
    CloseHandle(file);
    SetLastError(code);
    if (!ok) RaiseInOutError(fileName);
}

}

// Goes round from lastHit_, wrapping by count: with 5 sections and lastHit_ 3, the order is 3, 4,
// 0, 1, 2. The modulo keeps the index valid even when lastHit_ is past the end after a delete. An
// empty list skips the loop, so there is no division by zero.
int TSectionList::FindSection(const std::string& name)
{
    const int count = GetCount();
    for (int step = 0; step < count; ++step) {
        int index = (lastHit_ + step) % count;
        if (AnsiSameText(Get(index), name)) {
            lastHit_ = index;
            return index;
        }
        // The last hit answers the reads and writes of one section without a
        // hash: only a look-up that goes further asks whether to go at all.
        if (step == 0 && !MayHold(name)) return -1;
    }
    return -1;
}

// AddObject is the counting override, so the new name is counted. Being the last hit, the new
// section answers the writes that follow it at the first step.
int TSectionList::AddSection(const std::string& name)
{
    lastHit_ = AddObject(name, new TStringList);
    return lastHit_;
}

// Only a hash is compared: two names with the same hash both answer true, so False rules a name
// out but True only lets the search go on.
bool TSectionList::MayHold(const std::string& name) const
{
    return namesByHash_.contains(AnsiTextHash(name));
}

// One count per hash, erased at zero so that MayHold stops answering true. Two names sharing a
// hash count 2, and deleting one leaves 1.
void TSectionList::CountName(const std::string& name, int change)
{
    const size_t hash = AnsiTextHash(name);
    if ((namesByHash_[hash] += change) == 0) namesByHash_.erase(hash);
}

// The old name is read before it is overwritten; putting the same name again leaves the count
// unchanged.
void TSectionList::Put(int index, const std::string& s)
{
    const std::string old = Get(index);
    TStringList::Put(index, s);
    CountName(old, -1);
    CountName(s, 1);
}

void TSectionList::Insert(int index, const std::string& s)
{
    TStringList::Insert(index, s);
    CountName(s, 1);
}

int TSectionList::AddObject(const std::string& s, TObject* object)
{
    const int index = TStringList::AddObject(s, object);
    CountName(s, 1);
    return index;
}

// The name is read before the entry goes, since after the delete the index holds another section
// or nothing.
void TSectionList::Delete(int index)
{
    const std::string old = Get(index);
    TStringList::Delete(index);
    CountName(old, -1);
}

// Every name goes at once, so the map is emptied rather than counted down. lastHit_ is left as it
// is; ClearSections resets it.
void TSectionList::Clear()
{
    TStringList::Clear();
    namesByHash_.clear();
}

// Bind's UpdateFile does nothing here: nothing is modified and no name is bound yet.
TFastIniFile::TFastIniFile(const std::string& fileName)
{
    Bind(fileName);
}

// Everything is caught, since an exception leaving a destructor would end the program.
TFastIniFile::~TFastIniFile()
{
    try {
        UpdateFile();
    } catch (...) {
    }
}

// Writes back the changes of the file bound so far before clearing, since clearing first would
// lose them. An empty name leaves the object unbound, and UpdateFile then never writes.
void TFastIniFile::Bind(const std::string& fileName)
{
    UpdateFile();
    ClearSections();
    fileName_ = fileName;
    modified_ = false;
    // Loading may drop duplicate sections and so leave the object modified.
    if (!fileName.empty()) LoadFile(fileName);
}

// A missing file is no error and adds nothing. Sections are appended to those already held, so
// Bind clears first. AddSection is used directly, with no look-up per section.
void TFastIniFile::LoadFile(const std::string& fileName)
{
    if (!FileExists(fileName)) return;
    bool dropped = false;
    for (TIniSection& section : ParseIniText(ReadWholeFile(fileName), SameName, AnsiTextHash, dropped)) {
        TStringList* lines = sections_.Lines(sections_.AddSection(section.Name));
        for (const std::string& line : section.Lines) lines->Add(line);
    }
    // Of sections with the same name the first in the file is kept.
    if (dropped) modified_ = true;
    // Each AddSection left the newest section as the last hit, and the first look-up now starts
    // from the first section instead.
    sections_.ForgetLastHit();
}

// Clear does not reset lastHit_.
void TFastIniFile::ClearSections()
{
    sections_.Clear();
    sections_.ForgetLastHit();
}

// Never adds a section, so that reading a missing section leaves the file's sections as they are.
TStringList* TFastIniFile::FindLines(const std::string& section)
{
    int index = sections_.FindSection(section);
    return index < 0 ? nullptr : sections_.Lines(index);
}

// The section added here is empty and modified_ stays false; GetAllText leaves empty sections out,
// so the text to write does not change.
TStringList* TFastIniFile::LinesForWrite(const std::string& section)
{
    if (TStringList* lines = FindLines(section)) return lines;
    return sections_.Lines(sections_.AddSection(section));
}

// Through LinesForWrite, a missing section is added empty; modified_ is set only when a line is
// removed.
void TFastIniFile::DeleteKey(const std::string& section, const std::string& ident)
{
    TStringList* lines = LinesForWrite(section);
    int index = FindKey(*lines, ident);
    if (index < 0) return;
    lines->Delete(index);
    modified_ = true;
}

// The last hit is forgotten because the sections after the deleted one move down an index.
void TFastIniFile::EraseSection(const std::string& section)
{
    int index = sections_.FindSection(section);
    if (index < 0) return;
    sections_.Delete(index);
    sections_.ForgetLastHit();
    modified_ = true;
}

// modified_ is cleared only after the write succeeds, so a failed write leaves it set and the next
// call tries again.
void TFastIniFile::UpdateFile()
{
    if (!modified_ || fileName_.empty()) return;
    TStringList text;
    GetAllText(text);
    WriteWholeFile(fileName_, text.GetText());
    modified_ = false;
}

bool TFastIniFile::SectionExists(const std::string& section)
{
    return FindLines(section) != nullptr;
}

bool TFastIniFile::ValueExists(const std::string& section, const std::string& ident)
{
    TStringList* lines = FindLines(section);
    return lines && FindKey(*lines, ident) >= 0;
}

// Appends to Strings without clearing it. A section "Main" holding "a=1" gives "[Main]", "a=1" and
// "", and a section with no lines gives nothing.
void TFastIniFile::GetAllText(TStrings& strings)
{
    for (int i = 0; i < sections_.GetCount(); ++i) {
        TStringList* lines = sections_.Lines(i);
        if (lines->GetCount() == 0) continue;
        strings.Add("[" + sections_.Get(i) + "]");
        strings.AddStrings(*lines);
        strings.Add("");
    }
}

// Def when the section or the key is missing; a key present with an empty value answers "".
std::string TFastIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def)
{
    TStringList* lines = FindLines(section);
    int index = lines ? FindKey(*lines, ident) : -1;
    return index < 0 ? def : CutIniComment(IniLineValue(lines->Get(index)));
}

// Unlike ReadString, Def answers only for a missing section: a missing key in a section that
// exists answers "".
std::string TFastIniFile::ReadValue(const std::string& section, const std::string& ident, const std::string& def)
{
    TStringList* lines = FindLines(section);
    if (!lines) return def;
    int index = FindKey(*lines, ident);
    return index < 0 ? std::string() : CutIniComment(IniLineValue(lines->Get(index)));
}

// Def when the key is missing; "" when the key is there but carries no comment.
std::string TFastIniFile::ReadComment(const std::string& section, const std::string& ident, const std::string& def)
{
    TStringList* lines = FindLines(section);
    int index = lines ? FindKey(*lines, ident) : -1;
    if (index < 0) return def;
    std::string comment;
    return FindIniComment(IniLineValue(lines->Get(index)), comment) ? comment : std::string();
}

// Read with "" as its default, so a missing key fails the parse and answers Def, like text that is
// no number.
int32_t TFastIniFile::ReadInteger(const std::string& section, const std::string& ident, int32_t def)
{
    int32_t value;
    return ParseIniInteger(ReadString(section, ident, ""), value) ? value : def;
}

// Any nonzero number is true: "2" gives true, and "yes" is no number, so it gives Def.
bool TFastIniFile::ReadBool(const std::string& section, const std::string& ident, bool def)
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

double TFastIniFile::ReadFloat(const std::string& section, const std::string& ident, double def)
{
    double value;
    const std::string text = ReadString(section, ident, "");
    return !text.empty() && TryStrToFloat(text, value) ? value : def;
}

// Shared by the three date readers: empty or unconvertible text answers Def.
template <typename Convert>
TDateTime TFastIniFile::ReadConverted(const std::string& section, const std::string& ident, TDateTime def,
                                      Convert convert)
{
    TDateTime value;
    const std::string text = ReadString(section, ident, "");
    return !text.empty() && convert(text, value) ? value : def;
}

TDateTime TFastIniFile::ReadDate(const std::string& section, const std::string& ident, TDateTime def)
{
    return ReadConverted(section, ident, def, TryStrToDate);
}

TDateTime TFastIniFile::ReadTime(const std::string& section, const std::string& ident, TDateTime def)
{
    return ReadConverted(section, ident, def, TryStrToTime);
}

TDateTime TFastIniFile::ReadDateTime(const std::string& section, const std::string& ident, TDateTime def)
{
    return ReadConverted(section, ident, def, TryStrToDateTime);
}

// Key names are the text before the first "="; lines with no "=" are skipped. Appends without
// clearing Strings, unlike ReadSections.
void TFastIniFile::ReadSection(const std::string& section, TStrings& strings)
{
    TStringList* lines = FindLines(section);
    if (!lines) return;
    for (int i = 0; i < lines->GetCount(); ++i) {
        const std::string line = lines->Get(i);
        size_t eq = line.find('=');
        if (eq != std::string::npos) strings.Add(line.substr(0, eq));
    }
}

void TFastIniFile::ReadSections(TStrings& strings)
{
    strings.BeginUpdate();
    strings.Clear();
    for (int i = 0; i < sections_.GetCount(); ++i) strings.Add(sections_.Get(i));
    strings.EndUpdate();
}

// Raw lines, comments and all, appended to Strings.
void TFastIniFile::ReadSectionValues(const std::string& section, TStrings& strings)
{
    if (TStringList* lines = FindLines(section)) strings.AddStrings(*lines);
}

// An empty Ident erases the section, unless section and value are both empty, when it only writes
// the file back: ("Main", "", "") erases Main, and ("", "", "") flushes.
void TFastIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    if (ident.empty()) {
        if (!section.empty() || !value.empty())
            EraseSection(section);
        else
            UpdateFile();
        return;
    }
    TStringList* lines = LinesForWrite(section);
    int index = FindKey(*lines, ident);
    if (index < 0) {
        lines->Add(ident + "=" + value);
        modified_ = true;
        return;
    }
    // Keeps the old comment: the tail of the old value from kIniCommentMark on is put after the
    // new value. The line takes Ident as given, so a change of case alone rewrites it.
    const std::string old = lines->Get(index);
    const std::string oldValue = IniLineValue(old);
    size_t mark = oldValue.find(kIniCommentMark);
    std::string line = ident + "=" + value + (mark == std::string::npos ? std::string() : oldValue.substr(mark));
    // An unchanged line leaves modified_ as it was.
    if (line == old) return;
    lines->Put(index, line);
    modified_ = true;
}

// An empty Ident goes to WriteString with the comment as the value, and so erases the section as
// described there. A missing key does nothing and adds no section.
void TFastIniFile::WriteComment(const std::string& section, const std::string& ident, const std::string& comment)
{
    if (ident.empty()) {
        WriteString(section, ident, comment);
        return;
    }
    TStringList* lines = FindLines(section);
    int index = lines ? FindKey(*lines, ident) : -1;
    if (index < 0) return;
    std::string line = lines->Get(index);
    size_t eq = line.find('=');
    // The mark is looked for only after the "=", so a mark inside the key is not taken for the
    // comment.
    size_t mark = line.find(kIniCommentMark, eq);
    if (mark != std::string::npos) line.erase(mark);
    if (!comment.empty()) line += kIniCommentMark + comment;
    lines->Put(index, line);
    modified_ = true;
}

// Each typed write formats its value and goes through WriteString, so the comment on an existing
// line is kept. WriteBool writes "1" or "0", which ReadBool reads back.
void TFastIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value)
{
    WriteString(section, ident, IntToStr(value));
}

void TFastIniFile::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    WriteString(section, ident, value ? "1" : "0");
}

void TFastIniFile::WriteFloat(const std::string& section, const std::string& ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

void TFastIniFile::WriteDate(const std::string& section, const std::string& ident, TDateTime value)
{
    WriteString(section, ident, DateToStr(value));
}

void TFastIniFile::WriteTime(const std::string& section, const std::string& ident, TDateTime value)
{
    WriteString(section, ident, TimeToStr(value));
}

void TFastIniFile::WriteDateTime(const std::string& section, const std::string& ident, TDateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

// Pairs beyond Size and an odd last digit are ignored, and a pair that is not hexadecimal gives 0.
// "1A2" with Size 4 fills one byte: 1 << 4 | 10 = 26. With a negative Size the count is negative,
// and max answers 0.
int TFastIniFileEx::ReadBinaryData(const std::string& section, const std::string& ident, void* buffer, int size)
{
    const std::string text = ReadValue(section, ident, "");
    const int count = std::min(static_cast<int>(text.size() / 2), size);
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < count; ++i) {
        const int high = HexDigitValue(text[2 * i]), low = HexDigitValue(text[2 * i + 1]);
        bytes[i] = high >= 0 && low >= 0 ? static_cast<uint8_t>(high << 4 | low) : 0;
    }
    return std::max(count, 0);
}

TColor TFastIniFileEx::ReadColor(const std::string& section, const std::string& ident, TColor def)
{
    // The default is formatted as 8 hex digits, so a missing key parses back to Def; text that is
    // present and not hexadecimal throws.
    const std::string text = ReadString(section, ident, IntToHex(static_cast<uint32_t>(def), 8));
    uint32_t value;
    if (!ParseIniHex(text, value)) throw EConvertError("'" + text + "' is not a valid hexadecimal colour");
    return static_cast<TColor>(value);
}

void TFastIniFileEx::ReadFont(const std::string& section, const std::string& ident, TFont& font)
{
    if (!ValueExists(section, ident)) return;
    TCSIFont packed;
    packed.SetCommaText(ReadString(section, ident, ""));
    packed.ToFont(font);
}

// Prefix "File", StartIndex 1 and a count of 3 read File1, File2 and File3; a missing item adds
// Def. Appends to Strings.
void TFastIniFileEx::ReadNumberedList(const std::string& section, TStrings& strings, const std::string& def,
                                      const std::string& prefix, int startIndex, bool usePrefixedCount)
{
    const int count = ReadInteger(section, usePrefixedCount ? prefix + "Count" : "Count", 0);
    for (int i = 0; i < count; ++i) strings.Add(ReadString(section, prefix + IntToStr(i + startIndex), def));
}

// Two hex digits per byte, the form ReadBinaryData reads; a Size of 0 writes an empty value.
void TFastIniFileEx::WriteBinaryData(const std::string& section, const std::string& ident, const void* buffer,
                                     int size)
{
    std::string text;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < size; ++i) text += IntToHex(bytes[i], 2);
    WriteValue(section, ident, text);
}

// Only a value other than the default is stored, so a read with the same default answers the same
// value either way.
void TFastIniFileEx::WriteBoolOrDelete(const std::string& section, const std::string& ident, bool value, bool def)
{
    if (value == def)
        DeleteKey(section, ident);
    else
        WriteBool(section, ident, value);
}

void TFastIniFileEx::WriteColor(const std::string& section, const std::string& ident, TColor value)
{
    WriteString(section, ident, IntToHex(static_cast<uint32_t>(value), 8));
}

void TFastIniFileEx::WriteFont(const std::string& section, const std::string& ident, TFont& font)
{
    TCSIFont packed;
    packed.FromFont(font);
    WriteString(section, ident, packed.GetCommaText());
}

// The section's text is kept from before: the old items are deleted up to the old count and the
// new ones appended. When the file was unmodified and the text comes out the same, the flag is
// cleared, so rewriting an unchanged list marks nothing. Changes already pending keep it set.
void TFastIniFileEx::WriteNumberedList(const std::string& section, const TStrings& strings, const std::string& prefix,
                                       int startIndex, bool usePrefixedCount)
{
    const bool wasModified = Modified();
    TStringList* lines = LinesForWrite(section);
    const std::string before = lines->GetText();
    const std::string countKey = usePrefixedCount ? prefix + "Count" : "Count";
    const int oldCount = ReadInteger(section, countKey, 0);
    WriteInteger(section, countKey, strings.GetCount());
    for (int i = 0; i < oldCount; ++i) DeleteKey(section, prefix + IntToStr(i + startIndex));
    for (int i = 0; i < strings.GetCount(); ++i) WriteString(section, prefix + IntToStr(i + startIndex), strings.Get(i));
    if (!wasModified && LinesForWrite(section)->GetText() == before) ClearModified();
}

// A missing section with no values adds nothing. With the same count of lines, only the lines that
// differ are put, and only they set modified_; any other count replaces every line.
void TFastIniFileEx::WriteSectionValues(const std::string& section, const TStrings& strings)
{
    TStringList* lines = FindLines(section);
    if (!lines) {
        if (strings.GetCount() == 0) return;
        LinesForWrite(section)->AddStrings(strings);
        SetModified();
        return;
    }
    if (lines->GetCount() == strings.GetCount()) {
        for (int i = 0; i < strings.GetCount(); ++i) {
            if (lines->Get(i) == strings.Get(i)) continue;
            lines->Put(i, strings.Get(i));
            SetModified();
        }
        return;
    }
    lines->Assign(&strings);
    SetModified();
}

// The names are compared exactly. ReadString cuts the comment, so the old comment does not go with
// the value.
void TFastIniFileEx::RenameKey(const std::string& section, const std::string& oldIdent, const std::string& newIdent)
{
    if (oldIdent == newIdent || !ValueExists(section, oldIdent)) return;
    const std::string value = ReadString(section, oldIdent, "");
    WriteString(section, newIdent, value);
    DeleteKey(section, oldIdent);
}

void TFastIniFileEx::RenameSection(const std::string& oldName, const std::string& newName)
{
    if (oldName == newName) return;
    int index = Sections().FindSection(oldName);
    if (index < 0) return;
    // Put is the counting override, so the name counts follow; the index stays the same, so the
    // last hit still holds.
    Sections().Put(index, newName);
    SetModified();
}

// With modified_ cleared, the UpdateFile in the base destructor returns at once and writes
// nothing.
TReplacedIniFile::~TReplacedIniFile()
{
    Discard();
}

// Writes the whole text whether or not anything changed, to a ".new" file beside the target.
void TReplacedIniFile::Commit()
{
    TStringList text;
    GetAllText(text);
    const std::string target = FileName();
    const std::string fresh = target + ".new";
    ForceDirectories(ExtractFilePath(target));
    try {
        // On the disk before it takes the old file's place: a crash just
        // after must not find the file empty.
        WriteWholeFile(fresh, text.GetText(), true);
    } catch (...) {
        // The part written is removed before the error goes on, so no half-written file stays
        // behind.
        DeleteFile(fresh);
        throw;
    }
    // MOVEFILE_WRITE_THROUGH makes the move return only once it is on the disk. The error code is
    // saved before DeleteFile, which could change it.
    if (!MoveFileExA(fresh.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFile(fresh);
        throw EInOutError(SysErrorMessage(code) + " (" + target + ")", code);
    }
    // The file now holds the text, so the changes are cleared and the destructor writes nothing
    // again.
    Discard();
}

std::string TAppIniFile::GetIniFileName()
{
    std::string exe = ParamStr(0);
    TSearchRec found;
    // The file name is taken as the directory search gives it; when the search fails, the path
    // from ParamStr(0) is kept. "dir\prog.exe" becomes "dir\prog.ini".
    if (FindFirst(exe, faAnyFile, found) == 0) exe = ExtractFilePath(exe) + found.Name;
    return ChangeFileExt(exe, ".ini");
}

// An index out of range answers "", so missing elements read as empty.
std::string TCommaSeparatedInfo::GetString(int index) const
{
    return index >= 0 && index < elements_.GetCount() ? elements_.Get(index) : std::string();
}

int TCommaSeparatedInfo::GetInteger(int index) const
{
    int value;
    return TryStrToInt(GetString(index), value) ? value : -1;
}

// Only "1" is true; SetBoolean writes "" for false.
bool TCommaSeparatedInfo::GetBoolean(int index) const
{
    return GetString(index) == "1";
}

TColor TCommaSeparatedInfo::GetColor(int index) const
{
    std::string text = GetString(index);
    uint32_t value;
    // A leading "$" is dropped before the hex parse; failing that, the text is taken as a colour
    // name, and failing both, it is black.
    if (ParseIniHex(text.starts_with("$") ? text.substr(1) : text, value)) return static_cast<TColor>(value);
    TColor named;
    return IdentToColor(text, named) ? named : clBlack;
}

// A negative index is ignored, and the list is padded with empty elements up to Index: index 3 on
// one element adds three.
void TCommaSeparatedInfo::SetString(int index, const std::string& value)
{
    if (index < 0) return;
    while (elements_.GetCount() <= index) elements_.Add("");
    elements_.Put(index, value);
}

// A size that is missing or not above 0, a missing character set (-1) and a pitch out of range
// each keep the font's own. Name, style and colour are always set: a missing colour sets black.
void TCSIFont::ToFont(TFont& font) const
{
    font.SetName(GetString(0));
    if (int size = GetInteger(1); size > 0) font.SetSize(size);
    TFontStyles style = 0;
    const TFontStyles bits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i)
        if (GetBoolean(2 + i)) style |= bits[i];
    font.SetStyle(style);
    font.SetColor(GetColor(6));
    if (int charset = GetInteger(7); charset >= 0) font.SetCharset(static_cast<BYTE>(charset));
    if (int pitch = GetInteger(8); pitch >= fpDefault && pitch <= fpFixed) font.SetPitch(static_cast<TFontPitch>(pitch));
}

// The same nine positions ToFont reads, so a font written here reads back into the same settings.
void TCSIFont::FromFont(TFont& font)
{
    SetString(0, font.GetName());
    SetInteger(1, font.GetSize());
    const TFontStyles bits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i) SetBoolean(2 + i, (font.GetStyle() & bits[i]) != 0);
    SetColor(6, font.GetColor());
    SetInteger(7, font.GetCharset());
    SetInteger(8, font.GetPitch());
}
