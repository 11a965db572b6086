/*
 * Reads and writes the preset files through the INI class. LoadPresetFiles clears the tree and
 * reads the internal file, then the user file, with ReadPresetFile. That builds a TPresetClassList
 * for each id in ClassIDList and files each id in ContentIDList under its class, calling Pump
 * after every id so messages pass. A reload asked for during that pumping only sets restart_: the
 * reading returns at once and the outer loop starts over. The lookups resolve "class,content"
 * references against classes_, falling back to the first entries, and AppendUserPreset and
 * RemoveUserPreset edit the user file's id list and sections before one Commit.
 */
#include "PresetFiles.h"

#include <objbase.h>
#include <windows.h>

#include <charconv>
#include <cmath>

#include "Exceptions.h"
#include "FlagScope.h"
#include "SysUtils.h"
#include "kvnTavelomaticType.h"

// The value the Identifier section's PresetFileID key must hold for IsPresetFile to accept a file;
// AppendUserPreset writes it into every file it saves.
const char* const kPresetFileID = "Korvantis Inc Tavelomatic Preset File";
const char* const kUserPresetClassID = "user";

namespace {

constexpr const char* kIdentifier = "Identifier";
constexpr const char* kPresetFileIDKey = "PresetFileID";
constexpr const char* kClassIDList = "ClassIDList";
constexpr const char* kContentIDList = "ContentIDList";

// A preset file as the INI class holds it: reading never writes it back,
// and writing puts the whole text in its place at once.
class TPresetFile : public TReplacedIniFile {
public:
    using TReplacedIniFile::TReplacedIniFile;

    // A missing key reads as the empty string, which never equals kPresetFileID, so a file without
    // the key is foreign.
    bool IsPresetFile() { return ReadString(kIdentifier, kPresetFileIDKey, "") == kPresetFileID; }
};

// A file that cannot be read gives nothing, as a missing one reads empty.
std::unique_ptr<TPresetFile> OpenForReading(const std::string& fileName)
{
    // Only EInOutError is turned into null; any other exception from the constructor still
    // propagates.
    try {
        return std::make_unique<TPresetFile>(fileName);
    } catch (const EInOutError&) {
        return nullptr;
    }
}

// Copies the section's lines out of a TStringList in their order, so callers can use range-for and
// std::erase on them.
std::vector<std::string> SectionLines(TFastIniFile& ini, const std::string& section)
{
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    std::vector<std::string> result;
    for (int i = 0; i < lines.GetCount(); ++i) result.push_back(lines.Get(i));
    return result;
}

// Replaces the section's lines with Lines; it is used to rewrite ContentIDList after an id is
// added or removed.
void WriteSectionLines(TFastIniFileEx& ini, const std::string& section, const std::vector<std::string>& lines)
{
    TStringList list;
    for (const std::string& line : lines) list.Add(line);
    ini.WriteSectionValues(section, list);
}

// A value that damage may have made unusable keeps its default.
int32_t ReadCount(TFastIniFile& ini, const std::string& section, const char* key, int32_t def)
{
    // Only a negative value is rejected: "-5" gives Def, while "0" stays 0.
    const int32_t value = ini.ReadInteger(section, key, def);
    return value < 0 ? def : value;
}

// The shortest text that reads back as the same float: 29.97, not the
// digits of its double.
std::string FloatText(float value)
{
    // to_chars without a format gives the shortest form that reads back as the same float; that is
    // far below 32 characters, so the buffer never runs short.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string NewPresetId()
{
    // A failure throws Exception, not EInOutError, so AppendUserPreset passes it on without
    // wrapping it.
    GUID guid;
    if (FAILED(CoCreateGuid(&guid))) throw Exception("A new preset id could not be made.");
    wchar_t wide[40];
    // StringFromGUID2 writes 38 characters with braces plus the terminator into the 40; the loop
    // drops the braces and narrows the hex digits and hyphens, leaving 36 characters.
    StringFromGUID2(guid, wide, 40);
    std::string text;
    for (const wchar_t* c = wide; *c; ++c)
        if (*c != L'{' && *c != L'}') text += static_cast<char>(*c);
    return text;
}

}

void ReadPresetLook(TFastIniFile& ini, const std::string& section, TPresetLook& look)
{
    // Default-constructed look: each missing flag or file_ext falls back to its value, while the
    // list keys fall back to empty strings.
    const TPresetLook defaults;
    look.file_ext = ini.ReadString(section, "file_ext", defaults.file_ext);
    look.visible_videobitrate = ini.ReadBool(section, "visible_videobitrate", defaults.visible_videobitrate);
    look.visible_videosize = ini.ReadBool(section, "visible_videosize", defaults.visible_videosize);
    look.editable_transparent = ini.ReadBool(section, "editable_transparent", defaults.editable_transparent);
    look.editable_videobitrate = ini.ReadBool(section, "editable_videobitrate", defaults.editable_videobitrate);
    look.editable_fps = ini.ReadBool(section, "editable_fps", defaults.editable_fps);
    look.editable_videosize = ini.ReadBool(section, "editable_videosize", defaults.editable_videosize);
    look.list_videobitrate = ini.ReadString(section, "list_videobitrate", "");
    look.list_fps = ini.ReadString(section, "list_fps", "");
    look.list_videosize = ini.ReadString(section, "list_videosize", "");
    look.list_aspectratiomode = ini.ReadString(section, "list_aspectratiomode", "");
    look.list_audiobitrate = ini.ReadString(section, "list_audiobitrate", "");
    look.list_samplerate = ini.ReadString(section, "list_samplerate", "");
    look.list_samplebits = ini.ReadString(section, "list_samplebits", "");
    look.list_channels = ini.ReadString(section, "list_channels", "");
}

TPresetLook PresetLookForCodec(const TPresetContent& preset, const std::string& codec)
{
    const std::unique_ptr<TPresetFile> ini = OpenForReading(preset.SourceFile);
    // For preset id P and codec C the section is "Content_P_C"; without that section, or without a
    // readable file, the preset's own look is answered, copied as its TPresetLook part.
    const std::string section = "Content_" + preset.id + "_" + codec;
    if (!ini || !ini->SectionExists(section)) return preset;
    TPresetLook look;
    ReadPresetLook(*ini, section, look);
    return look;
}

// ---- Reading ----

std::vector<std::string> TPresetTree::ListedIds(TFastIniFile& ini, const std::string& section)
{
    std::vector<std::string> ids;
    for (std::string& line : SectionLines(ini, section))
        if (!line.empty() && line.compare(0, 2, "//") != 0) ids.push_back(std::move(line));
    return ids;
}

std::unique_ptr<TPresetContent> TPresetTree::ReadContent(TFastIniFile& ini, const std::string& section)
{
    const int32_t format = ini.ReadInteger(section, "default_targetfileformat", 0);
    // A preset of no format the program writes cannot be applied.
    if (format < 0 || format >= kTargetFormatCount) return nullptr;
    auto preset = std::make_unique<TPresetContent>();
    TPresetContent& p = *preset;
    // D holds TPresetContent's defaults; every missing or rejected key takes its value from it.
    const TPresetContent d;
    p.classid = ini.ReadString(section, "classid", "");
    p.caption = ini.ReadString(section, "caption", "");
    p.icon = ini.ReadInteger(section, "icon", d.icon);
    ReadPresetLook(ini, section, p);
    p.list_videocodec = ini.ReadString(section, "list_videocodec", "");
    p.list_audiocodec = ini.ReadString(section, "list_audiocodec", "");
    p.default_targetfileformat = static_cast<uint8_t>(format);
    p.default_istransparent = ini.ReadBool(section, "default_istransparent", d.default_istransparent);
    p.default_videocodecid = ReadCount(ini, section, "default_videocodecid", d.default_videocodecid);
    p.default_videobitrate = ReadCount(ini, section, "default_videobitrate", d.default_videobitrate);
    p.default_width = ReadCount(ini, section, "default_width", d.default_width);
    p.default_height = ReadCount(ini, section, "default_height", d.default_height);
    const int32_t aspect = ini.ReadInteger(section, "default_aspectratiomode", d.default_aspectratiomode);
    // Only 0 to 5 are kept: a stored 7 or -1 gives the default 0.
    p.default_aspectratiomode = aspect >= 0 && aspect <= 5 ? static_cast<uint8_t>(aspect) : d.default_aspectratiomode;
    const double fps = ini.ReadFloat(section, "default_fps", d.default_fps);
    // NaN, infinity, 0, negatives and anything above 1000 give 15; "29.97" is read as a double and
    // kept as the float 29.97.
    p.default_fps = std::isfinite(fps) && fps > 0 && fps <= 1000 ? static_cast<float>(fps) : d.default_fps;
    p.default_audiocodecid = ReadCount(ini, section, "default_audiocodecid", d.default_audiocodecid);
    p.default_audiobitrate = ReadCount(ini, section, "default_audiobitrate", d.default_audiobitrate);
    p.default_samplebits = ReadCount(ini, section, "default_samplebits", d.default_samplebits);
    p.default_samplerate = ReadCount(ini, section, "default_samplerate", d.default_samplerate);
    p.default_channels = ReadCount(ini, section, "default_channels", d.default_channels);
    p.iskeepsourcevideosize = ini.ReadBool(section, "iskeepsourcevideosize", d.iskeepsourcevideosize);
    p.iskeepsourcefps = ini.ReadBool(section, "iskeepsourcefps", d.iskeepsourcefps);
    return preset;
}

bool TPresetTree::Pump()
{
    // The handler may call LoadPresetFiles again; that call only sets restart_, which is reported
    // here.
    if (OnProcessMessages) OnProcessMessages();
    return !restart_;
}

void TPresetTree::LoadPresetFiles(const std::string& internalFile, const std::string& userFile)
{
    internalFile_ = internalFile;
    userFile_ = userFile;
    // The running load reads internalFile_ and userFile_ afresh on each pass, so it picks up the
    // names stored just above.
    if (loading_) {
        restart_ = true;
        return;
    }
    TFlagScope loading(loading_);
    // Each pass clears and reads from the start; the user file is skipped when the internal one
    // was abandoned, and passes repeat while a nested call keeps setting restart_.
    do {
        restart_ = false;
        ClearPresetTree();
        ReadPresetFile(internalFile_);
        if (!restart_) ReadPresetFile(userFile_);
    } while (restart_);
}

void TPresetTree::ReadPresetFile(const std::string& fileName)
{
    const std::unique_ptr<TPresetFile> file = OpenForReading(fileName);
    // A foreign or unreadable file adds nothing and clears nothing.
    if (!file || !file->IsPresetFile()) return;
    TPresetFile& ini = *file;
    for (const std::string& id : ListedIds(ini, kClassIDList)) {
        const std::string section = "Class_" + id;
        // Ids listed without a section of their own are skipped silently.
        if (!ini.SectionExists(section)) continue;
        auto list = std::make_unique<TPresetClassList>();
        list->Class = {id, ini.ReadString(section, "caption", "")};
        list->Icon = ini.ReadInteger(section, "icon", 0);
        classes_.push_back(std::move(list));
        if (OnClassAdded) OnClassAdded(*classes_.back());
        // Returning here leaves the file half read; the outer loop in LoadPresetFiles clears it
        // all on the next pass.
        if (!Pump()) return;
    }
    for (const std::string& id : ListedIds(ini, kContentIDList)) {
        const std::string section = "Content_" + id;
        if (!ini.SectionExists(section)) continue;
        std::unique_ptr<TPresetContent> preset = ReadContent(ini, section);
        // The classes are looked up afresh for each preset: a clear while
        // messages pass may have dropped them.
        const int index = FindPresetClassIndex(preset ? preset->classid : std::string());
        // FindPresetClassIndex answers 0 for an unknown class, so this test fails only when there
        // are no classes; a null preset (bad format) is dropped and still pumped.
        if (preset && index < ClassCount()) {
            preset->SourceFile = fileName;
            preset->id = id;
            ClassList(index).Contents.push_back(std::move(preset));
        }
        if (!Pump()) return;
    }
}

void TPresetTree::ClearPresetTree()
{
    // The rows go first: nothing may show a list that is gone.
    if (OnCleared) OnCleared();
    // The vector owns the lists and their presets: pointers from the Find functions and the lists
    // given to OnClassAdded do not outlive this.
    classes_.clear();
}

// ---- Lookups ----

int TPresetTree::FindPresetClassIndex(const std::string& classId) const
{
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i]->Class.id == classId) return static_cast<int>(i);
    // 0 also when classes_ is empty, and ClassList(0) then throws through at(), so callers check
    // ClassCount first.
    return 0;
}

TPresetClass* TPresetTree::FindPresetClassByRef(const std::string& reference) const
{
    if (classes_.empty()) return nullptr;
    TStringList items;
    // Items split at commas only, not at spaces: "user,A B" gives "user" and "A B".
    items.StrictDelimiter = true;
    items.SetCommaText(reference);
    const int index = items.GetCount() > 0 ? FindPresetClassIndex(items.Get(0)) : 0;
    return &ClassList(index).Class;
}

TPresetContent* TPresetTree::FindPresetContentByRef(const std::string& reference) const
{
    if (classes_.empty()) return nullptr;
    TStringList items;
    items.StrictDelimiter = true;
    items.SetCommaText(reference);
    if (items.GetCount() == 1) return nullptr;
    // Trace for "": no items, so class 0 is searched, and with no id to match its first preset is
    // answered.
    const auto& contents = ClassList(items.GetCount() == 0 ? 0 : FindPresetClassIndex(items.Get(0))).Contents;
    if (contents.empty()) return nullptr;
    if (items.GetCount() > 1)
        for (const auto& preset : contents)
            if (preset->id == items.Get(1)) return preset.get();
    return contents.front().get();
}

// ---- Writing ----

std::string AppendUserPreset(const std::string& fileName, const TPresetContent& preset)
try {
    // The id is made before the file is opened.
    const std::string id = NewPresetId();
    TPresetFile ini(fileName);
    // Written on every save, so that a new file passes IsPresetFile when next read.
    ini.WriteString(kIdentifier, kPresetFileIDKey, kPresetFileID);
    // Every existing line is kept, comment lines too, and the new id goes last, so ReadPresetFile
    // reads it after the presets already there.
    std::vector<std::string> ids = SectionLines(ini, kContentIDList);
    ids.push_back(id);
    WriteSectionLines(ini, kContentIDList, ids);

    const std::string s = "Content_" + id;
    // ReadPresetFile puts it in the class with id "user" when a file lists one, else in the first
    // class.
    ini.WriteString(s, "classid", kUserPresetClassID);
    ini.WriteString(s, "caption", preset.caption);
    ini.WriteInteger(s, "icon", 0);
    ini.WriteString(s, "file_ext", preset.file_ext);
    ini.WriteBool(s, "visible_videobitrate", preset.visible_videobitrate);
    ini.WriteBool(s, "editable_transparent", preset.editable_transparent);
    ini.WriteBool(s, "editable_videobitrate", preset.editable_videobitrate);
    ini.WriteBool(s, "editable_fps", preset.editable_fps);
    ini.WriteBool(s, "editable_videosize", preset.editable_videosize);
    ini.WriteString(s, "list_videocodec", preset.list_videocodec);
    ini.WriteString(s, "list_videobitrate", preset.list_videobitrate);
    ini.WriteString(s, "list_fps", preset.list_fps);
    ini.WriteString(s, "list_videosize", preset.list_videosize);
    ini.WriteString(s, "list_aspectratiomode", preset.list_aspectratiomode);
    ini.WriteString(s, "list_audiocodec", preset.list_audiocodec);
    ini.WriteString(s, "list_audiobitrate", preset.list_audiobitrate);
    ini.WriteString(s, "list_samplerate", preset.list_samplerate);
    ini.WriteString(s, "list_samplebits", preset.list_samplebits);
    ini.WriteString(s, "list_channels", preset.list_channels);
    ini.WriteInteger(s, "default_targetfileformat", preset.default_targetfileformat);
    ini.WriteBool(s, "default_istransparent", preset.default_istransparent);
    // The codec lists hold the one codec saved: its index there is 0.
    ini.WriteInteger(s, "default_videocodecid", 0);
    ini.WriteInteger(s, "default_videobitrate", preset.default_videobitrate);
    ini.WriteInteger(s, "default_width", preset.default_width);
    ini.WriteInteger(s, "default_height", preset.default_height);
    ini.WriteInteger(s, "default_aspectratiomode", preset.default_aspectratiomode);
    // FloatText writes 29.97 rather than the longer digits of the float widened to double.
    ini.WriteString(s, "default_fps", FloatText(preset.default_fps));
    ini.WriteInteger(s, "default_audiocodecid", 0);
    ini.WriteInteger(s, "default_audiobitrate", preset.default_audiobitrate);
    ini.WriteInteger(s, "default_samplerate", preset.default_samplerate);
    ini.WriteInteger(s, "default_samplebits", preset.default_samplebits);
    ini.WriteInteger(s, "default_channels", preset.default_channels);
    ini.WriteBool(s, "iskeepSourcevideosize", preset.iskeepsourcevideosize);
    ini.WriteBool(s, "iskeepsourcefps", preset.iskeepsourcefps);
    ini.Commit();
    return id;
} catch (const EInOutError& e) {
    // The error code is kept and only the message gets the prefix.
    throw EInOutError("The preset could not be saved: " + e.Message(), e.ErrorCode);
}

bool RemoveUserPreset(const std::string& fileName, const std::string& id)
try {
    TPresetFile ini(fileName);
    // A foreign file is left untouched: nothing is committed.
    if (!ini.IsPresetFile()) return false;
    std::vector<std::string> ids = SectionLines(ini, kContentIDList);
    // Every line equal to Id goes, duplicates too; when Id is absent the list is unchanged, but
    // the file is still rewritten.
    std::erase(ids, id);
    WriteSectionLines(ini, kContentIDList, ids);
    ini.EraseSection("Content_" + id);
    ini.Commit();
    return true;
} catch (const EInOutError& e) {
    throw EInOutError("The preset could not be deleted: " + e.Message(), e.ErrorCode);
}
