/*
 * Stores the patch record through TReplacedIniFile, with three keys per movie section. The writing
 * calls each open the record afresh, edit it and finish with Commit, or with Save, which deletes
 * the file once no section is left. ReadPatch is the one gate for reading: ReadVersionPatches
 * skips a record it rejects and PutBackVersionPatches erases it. PutBackVersion checks the movie
 * itself before WriteSwfVersionByte touches it.
 */
#include "kvnVersionPatches.h"

#include "Exceptions.h"
#include "FastIni.h"
#include "ProjectorMovie.h"
#include "Streams.h"
#include "SysUtils.h"

// One section per movie, named by its path (so one movie has one record
// whatever the case of its spelling), with its own byte, the patched one
// and its size.
namespace {

// Key names as stored in the file; renaming one leaves earlier records unreadable.
constexpr const char* kVersion = "Version";
constexpr const char* kPatched = "Patched";
constexpr const char* kSize = "Size";

// False when damage left the record of no use.
bool ReadPatch(TFastIniFile& ini, const std::string& section, TVersionPatch& patch)
{
    const int32_t version = ini.ReadInteger(section, kVersion, -1);
    const int32_t patched = ini.ReadInteger(section, kPatched, -1);
    int64_t size = -1;
    // A missing key reads as -1 and fails the range check. A record whose two bytes agree has
    // nothing to put back, and Size is parsed from text as 64-bit.
    if (version < 0 || version > 255 || patched < 0 || patched > 255 || version == patched ||
        !TryStrToInt64(ini.ReadString(section, kSize, ""), size) || size < 0)
        return false;
    patch = {section, static_cast<uint8_t>(version), static_cast<uint8_t>(patched), size};
    return true;
}

std::vector<std::string> Sections(TFastIniFile& ini)
{
    TStringList names;
    ini.ReadSections(names);
    std::vector<std::string> sections;
    // The names are copied out, so callers can erase sections while walking the list.
    for (int i = 0; i < names.GetCount(); ++i) sections.push_back(names.Get(i));
    return sections;
}

// The file goes with its last record.
void Save(TReplacedIniFile& ini)
{
    // Only a successful delete discards the edits; if the file stays, the empty record is
    // committed instead.
    if (Sections(ini).empty() && DeleteFile(ini.FileName()))
        ini.Discard();
    else
        ini.Commit();
}

}

std::string VersionPatchesFileName()
{
    return ChangeFileExt(ParamStr(0), ".patches");
}

std::vector<TVersionPatch> ReadVersionPatches(const std::string& recordFile)
{
    TReplacedIniFile ini(recordFile);
    std::vector<TVersionPatch> patches;
    for (const std::string& section : Sections(ini)) {
        TVersionPatch patch;
        if (ReadPatch(ini, section, patch)) patches.push_back(patch);
    }
    return patches;
}

void RecordVersionPatch(const std::string& recordFile, const TVersionPatch& patch)
{
    TReplacedIniFile ini(recordFile);
    // Erasing first stops keys of an earlier record for the same movie from surviving.
    ini.EraseSection(patch.FileName);
    ini.WriteInteger(patch.FileName, kVersion, patch.Version);
    ini.WriteInteger(patch.FileName, kPatched, patch.Patched);
    ini.WriteString(patch.FileName, kSize, IntToStr(patch.Size));
    ini.Commit();
}

void ForgetVersionPatch(const std::string& recordFile, const std::string& movie)
{
    TReplacedIniFile ini(recordFile);
    ini.EraseSection(movie);
    // Nothing is written when the movie had no section.
    if (ini.Modified()) Save(ini);
}

void WriteSwfVersionByte(const std::string& fileName, uint8_t version)
{
    TFileStream movie(fileName, fmOpenReadWrite | fmShareDenyWrite);
    movie.SetPosition(kSwfVersionOffset);
    movie.WriteBuffer(&version, 1);
}

bool PutBackVersion(const TVersionPatch& patch, std::string& why)
{
    try {
        if (!FileExists(patch.FileName)) return true;
        char header[kSwfVersionOffset + 1];
        {
            // The reading stream closes at the end of this block, before WriteSwfVersionByte opens
            // the file for writing.
            TFileStream movie(patch.FileName, fmOpenRead | fmShareDenyNone);
            if (movie.GetSize() != patch.Size || movie.Read(header, sizeof header) != sizeof header) return true;
        }
        if (!SwfSignatureKind(header) || static_cast<uint8_t>(header[kSwfVersionOffset]) != patch.Patched)
            return true;
        WriteSwfVersionByte(patch.FileName, patch.Version);
        return true;
    } catch (const Exception& e) {
        why = e.Message();
        return false;
    }
}

std::vector<TVersionPutBackFailure> PutBackVersionPatches(const std::string& recordFile)
{
    std::vector<TVersionPutBackFailure> failures;
    try {
        TReplacedIniFile ini(recordFile);
        for (const std::string& section : Sections(ini)) {
            // Only a readable record whose put-back failed is kept; a valid record that was put
            // back and a damaged one are both erased.
            TVersionPutBackFailure failure;
            // A damaged record cannot be acted on, and is dropped with the rest.
            if (ReadPatch(ini, section, failure.Patch) && !PutBackVersion(failure.Patch, failure.Why))
                failures.push_back(failure);
            else
                ini.EraseSection(section);
        }
        if (ini.Modified()) Save(ini);
    } catch (const EInOutError& e) {
        // The failure answered here has an empty Patch, so it names no movie.
        TVersionPutBackFailure unreadable;
        unreadable.Why = e.Message();
        failures.push_back(unreadable);
    }
    return failures;
}
