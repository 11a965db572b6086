/*
 * Decides whether two task files are one file on the disk. Each file is wrapped in a
 * TkvnResolvedTaskFile, which looks up its full long path, name and folder only when a comparison
 * first asks. Overlap compares plain files by key, and numbered files (picture sequences and split
 * parts) by stem, extension and folder; a plain file against a numbered one is matched by parsing
 * its name. FirstSameTaskFile walks the written files against the read files and then the kept
 * ones. TaskOutputFiles asks the back-end choice on a copy of the settings, so the target and
 * parts it names are the ones the chosen back end writes.
 */
#include "kvnTaskFiles.h"

#include <optional>

#include "MclBackEnd.h"
#include "SysUtils.h"
#include "kvnAudioEncoder.h"
#include "kvnBackEndChoice.h"
#include "kvnImageSequenceWriter.h"
#include "kvnTools.h"

namespace {

// The target as the settings window names it.
constexpr const char* kOutputFile = "the output file";

}

// A task file as Windows resolves it, each part looked up on the disk once,
// when a comparison first needs it.
class TkvnResolvedTaskFile {
public:
    explicit TkvnResolvedTaskFile(const TkvnTaskFile& file) : File(file) {}
    TkvnTaskFile File;

    // Of one file.
    const std::string& Key() const { return Once(key_, [&] { return FileKey(File.FileName); }); }
    // Its long name, or the stem's.
    const std::string& Name() const { return Once(name_, [&] { return ExtractFileName(Full()); }); }
    const std::string& FolderKey() const { return Once(folderKey_, [&] { return FileKey(ExtractFileDir(Full())); }); }

private:
    // Fills the cache on the first call only; the mutable optionals let const getters cache.
    template <class Make>
    static const std::string& Once(std::optional<std::string>& value, Make make)
    {
        if (!value) value = make();
        return *value;
    }
    const std::string& Full() const { return Once(full_, [&] { return LongFullPathName(File.FileName); }); }

    // Empty until first asked, so files that are never compared are never looked up.
    mutable std::optional<std::string> key_, name_, folderKey_, full_;
};

namespace {

// An image sequence's pictures, or a split file's parts.
bool IsNumbered(const TkvnTaskFile& file)
{
    return file.SplitParts || !file.SequenceExtension.empty();
}

// Whether Number is one a run writes: a part's from 2 on, a picture's of
// six digits, or more without a leading zero.
bool IsRunNumber(const std::string& number, bool part)
{
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return false;
    // For a part, "2" and "10" pass, while "1" and "02" do not. For a picture, "000042" passes, as
    // does "1234567", but "0123456" does not.
    if (part) return number[0] != '0' && number != "1";
    return number.size() == 6 || (number.size() > 6 && number[0] != '0');
}

// Whether File is one of Numbered's pictures or parts.
bool IsNumberedFile(const TkvnResolvedTaskFile& file, const TkvnResolvedTaskFile& numbered)
{
    const std::string& name = file.Name();
    const std::string prefix = numbered.Name() + "_";
    const std::string& extension = numbered.File.SequenceExtension;
    // Ensures the number between the prefix and the extension has at least one character.
    if (name.size() <= prefix.size() + extension.size()) return false;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // The prefix and extension are compared case-insensitively. The folder is checked last because
    // it is the only step that may touch the disk.
    return AnsiSameText(name.substr(0, prefix.size()), prefix) &&
           AnsiSameText(name.substr(name.size() - extension.size()), extension) &&
           IsRunNumber(number, numbered.File.SplitParts) && file.FolderKey() == numbered.FolderKey();
}

bool Overlap(const TkvnResolvedTaskFile& a, const TkvnResolvedTaskFile& b)
{
    // An empty name stands for no file, so it overlaps nothing.
    if (a.File.FileName.empty() || b.File.FileName.empty()) return false;
    // Pictures and parts of one stem and extension share the numbers from
    // 100000 on.
    if (IsNumbered(a.File) && IsNumbered(b.File))
        return AnsiSameText(a.File.SequenceExtension, b.File.SequenceExtension) && AnsiSameText(a.Name(), b.Name()) &&
               a.FolderKey() == b.FolderKey();
    if (IsNumbered(a.File)) return IsNumberedFile(b, a);
    if (IsNumbered(b.File)) return IsNumberedFile(a, b);
    return a.Key() == b.Key();
}

std::vector<TkvnResolvedTaskFile> ResolveAll(const TkvnTaskFiles& files)
{
    // Wraps each file without resolving it; the lookups wait for Overlap.
    return {files.begin(), files.end()};
}

}

TkvnTaskFiles TaskInputFiles(const TkvnTavelomaticSettings& settings)
{
    // The movie comes first even when its name is empty; Overlap skips empty names.
    TkvnTaskFiles files{{settings.FileInfo.FileName, {}, "the movie"}};
    const TkvnAudioSettings& audio = settings.AudioSettings;
    if (audio.IsAudioReplaced && !audio.ReplacedAudioFileName.empty())
        files.push_back({audio.ReplacedAudioFileName, {}, "the replacement sound"});
    const TkvnVideoSettings& video = settings.VideoSettings;
    if (video.IsWaterMarkIncluded && !video.WaterMarkImageFileName.empty())
        files.push_back({video.WaterMarkImageFileName, {}, "the watermark picture"});
    return files;
}

TkvnTaskFiles TaskOutputFiles(const TkvnTavelomaticSettings& settings)
{
    // ChooseBackEnd takes a non-const record and may prepare it for its back end, so it works on a
    // copy and the target is read back from that copy.
    TkvnTavelomaticSettings prepared = settings;
    const TkvnBackEndKind kind = ChooseBackEnd(prepared).Kind;
    const std::string target = prepared.TargetFilePath + prepared.TargetFileName;
    TkvnTaskFiles files;
    if (kind == bkImageSequence) {
        const TkvnImageSequenceWriter pictures(target, prepared.VideoSettings.CodecID, 0);
        files.push_back({pictures.Stem(), pictures.Extension(), "the image sequence"});
    } else if (kind != bkNone) {
        files.push_back({target, {}, kOutputFile});
        if (kind == bkMcl && MclSplitsTarget(prepared)) {
            const MclPartNames parts = MclSplitPartNames(target);
            files.push_back({parts.Stem, parts.Extension, "the target's further parts", true});
        }
    }
    const TkvnAudioSettings& audio = settings.AudioSettings;
    // With no back end chosen, nothing is written, so no ripped sound is listed either.
    if (kind != bkNone && audio.IsAudioRipped) {
        const std::string ripped = TkvnAudioEncoder::FileNameFor(audio.RippedAudioFileName);
        if (!ripped.empty()) files.push_back({ripped, {}, "the ripped sound"});
    }
    return files;
}

TkvnTaskFiles TaskFilesWritten(const TkvnTavelomaticSettings& settings)
{
    TkvnTaskFiles files = TaskOutputFiles(settings);
    // Put first: every back end deletes the target as named before writing, even when the back end
    // renames it.
    files.insert(files.begin(), {settings.TargetFilePath + settings.TargetFileName, {}, kOutputFile});
    return files;
}

bool SameTaskFile(const TkvnTaskFile& a, const TkvnTaskFile& b)
{
    // Both files are resolved afresh, so each call looks up both names.
    return Overlap(TkvnResolvedTaskFile(a), TkvnResolvedTaskFile(b));
}

// The special members are defined here, where TkvnResolvedTaskFile is complete, as a vector of it
// requires.
TkvnKeptFiles::TkvnKeptFiles() = default;
TkvnKeptFiles::TkvnKeptFiles(const TkvnTaskFiles& files) : files_(ResolveAll(files)) {}
TkvnKeptFiles::~TkvnKeptFiles() = default;
TkvnKeptFiles::TkvnKeptFiles(TkvnKeptFiles&&) noexcept = default;
TkvnKeptFiles& TkvnKeptFiles::operator=(TkvnKeptFiles&&) noexcept = default;

void TkvnKeptFiles::Add(const TkvnTaskFile& file)
{
    files_.emplace_back(file);
}

void TkvnKeptFiles::Clear()
{
    files_.clear();
}

std::pair<const TkvnTaskFile*, const TkvnTaskFile*> FirstSameTaskFile(const TkvnTaskFiles& files,
                                                                        const TkvnTaskFiles& others,
                                                                        const TkvnKeptFiles& kept)
{
    // Files and others are resolved once per call. Kept files keep their cache across calls.
    const std::vector<TkvnResolvedTaskFile> resolvedFiles = ResolveAll(files), resolvedOthers = ResolveAll(others);
    for (size_t i = 0; i < files.size(); ++i) {
        for (size_t j = 0; j < others.size(); ++j)
            if (Overlap(resolvedFiles[i], resolvedOthers[j])) return {&files[i], &others[j]};
        for (const TkvnResolvedTaskFile& other : kept.files_)
            if (Overlap(resolvedFiles[i], other)) return {&files[i], &other.File};
    }
    return {nullptr, nullptr};
}

std::string DescribeTaskFile(const TkvnTaskFile& file)
{
    std::string name = file.FileName;
    // SplitParts is tested first, because a split file also counts as numbered. A stem "clip" with
    // ".png" as a sequence reads "clip_NNNNNN.png".
    if (file.SplitParts)
        name += "_N" + file.SequenceExtension;
    else if (IsNumbered(file))
        name += "_NNNNNN" + file.SequenceExtension;
    return file.What + " \"" + name + "\"";
}
