#include "kvnTaskFiles.h"

#include <optional>

#include "SysUtils.h"
#include "kvnAudioEncoder.h"
#include "kvnBackEndChoice.h"
#include "kvnImageSequenceWriter.h"
#include "kvnTools.h"

namespace {

// The target as the settings window names it.
constexpr const char* kOutputFile = "the output file";

bool IsSequence(const TkvnTaskFile& file)
{
    return !file.SequenceExtension.empty();
}

// A task file as Windows resolves it, each part looked up on the disk once,
// when a comparison first needs it.
class TResolvedFile {
public:
    explicit TResolvedFile(const TkvnTaskFile& file) : File(file) {}
    const TkvnTaskFile& File;

    // Of one file.
    const std::string& Key() { return Once(key_, [&] { return FileKey(File.FileName); }); }
    // Its long name, or the stem's.
    const std::string& Name() { return Once(name_, [&] { return ExtractFileName(Full()); }); }
    const std::string& FolderKey() { return Once(folderKey_, [&] { return FileKey(ExtractFileDir(Full())); }); }

private:
    template <class Make>
    static const std::string& Once(std::optional<std::string>& value, Make make)
    {
        if (!value) value = make();
        return *value;
    }
    const std::string& Full() { return Once(full_, [&] { return LongFullPathName(File.FileName); }); }

    std::optional<std::string> key_, name_, folderKey_, full_;
};

// Whether File is one of Sequence's pictures: a number as a run writes them,
// of six digits, or more without a leading zero.
bool IsSequencePicture(TResolvedFile& file, TResolvedFile& sequence)
{
    const std::string& name = file.Name();
    const std::string prefix = sequence.Name() + "_";
    const std::string& extension = sequence.File.SequenceExtension;
    if (name.size() < prefix.size() + 6 + extension.size()) return false;
    const std::string number = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    return AnsiSameText(name.substr(0, prefix.size()), prefix) &&
           AnsiSameText(name.substr(name.size() - extension.size()), extension) &&
           number.find_first_not_of("0123456789") == std::string::npos && (number.size() == 6 || number[0] != '0') &&
           file.FolderKey() == sequence.FolderKey();
}

bool Overlap(TResolvedFile& a, TResolvedFile& b)
{
    if (a.File.FileName.empty() || b.File.FileName.empty()) return false;
    if (IsSequence(a.File) && IsSequence(b.File))
        return AnsiSameText(a.File.SequenceExtension, b.File.SequenceExtension) && AnsiSameText(a.Name(), b.Name()) &&
               a.FolderKey() == b.FolderKey();
    if (IsSequence(a.File)) return IsSequencePicture(b, a);
    if (IsSequence(b.File)) return IsSequencePicture(a, b);
    return a.Key() == b.Key();
}

std::vector<TResolvedFile> ResolveAll(const TkvnTaskFiles& files)
{
    return {files.begin(), files.end()};
}

}

TkvnTaskFiles TaskInputFiles(const TkvnTavelomaticSettings& settings)
{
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
    TkvnTavelomaticSettings prepared = settings;
    const TkvnBackEndKind kind = ChooseBackEnd(prepared).Kind;
    const std::string target = prepared.TargetFilePath + prepared.TargetFileName;
    TkvnTaskFiles files;
    if (kind == bkImageSequence) {
        const TkvnImageSequenceWriter pictures(target, prepared.VideoSettings.CodecID, 0);
        files.push_back({pictures.Stem(), pictures.Extension(), "the image sequence"});
    } else if (kind != bkNone) {
        files.push_back({target, {}, kOutputFile});
    }
    const TkvnAudioSettings& audio = settings.AudioSettings;
    if (kind != bkNone && audio.IsAudioRipped) {
        const std::string ripped = TkvnAudioEncoder::FileNameFor(audio.RippedAudioFileName);
        if (!ripped.empty()) files.push_back({ripped, {}, "the ripped sound"});
    }
    return files;
}

TkvnTaskFiles TaskFilesWritten(const TkvnTavelomaticSettings& settings)
{
    TkvnTaskFiles files = TaskOutputFiles(settings);
    files.insert(files.begin(), {settings.TargetFilePath + settings.TargetFileName, {}, kOutputFile});
    return files;
}

bool SameTaskFile(const TkvnTaskFile& a, const TkvnTaskFile& b)
{
    TResolvedFile resolvedA(a), resolvedB(b);
    return Overlap(resolvedA, resolvedB);
}

std::pair<const TkvnTaskFile*, const TkvnTaskFile*> FirstSameTaskFile(const TkvnTaskFiles& files,
                                                                        const TkvnTaskFiles& others)
{
    std::vector<TResolvedFile> resolvedFiles = ResolveAll(files), resolvedOthers = ResolveAll(others);
    for (TResolvedFile& file : resolvedFiles)
        for (TResolvedFile& other : resolvedOthers)
            if (Overlap(file, other)) return {&file.File, &other.File};
    return {nullptr, nullptr};
}

std::string DescribeTaskFile(const TkvnTaskFile& file)
{
    const std::string name = IsSequence(file) ? file.FileName + "_NNNNNN" + file.SequenceExtension : file.FileName;
    return file.What + " \"" + name + "\"";
}
