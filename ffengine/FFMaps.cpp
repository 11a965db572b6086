/*
 * Parses the texts of the stream, metadata and chapter map options into records, then copies
 * metadata and chapters between format contexts once the files are open. The parsers walk a
 * C-string pointer with Number and SkipSeparator, so any single character separates numbers.
 * CopyMetadataAndChapters runs in this order: metadata maps, then input 0's global metadata, then
 * chapter maps or the automatic chapter copy. On a bad index it calls DumpMapping, logs and
 * throws. A null input context stands for a program-fed input and is skipped for both metadata and
 * chapters.
 */
#include "FFMaps.h"

#include "FFLog.h"
#include "SysUtils.h"

#include <cstdlib>

namespace {

// A number at P, moving P past it.
int Number(const char*& p)
{
    // Base 0 reads "0x10" as 16 and a leading 0 as octal. When no digits are found the value is 0
    // and P does not move.
    char* end = nullptr;
    long value = std::strtol(p, &end, 0);
    p = end;
    return static_cast<int>(value);
}

void SkipSeparator(const char*& p)
{
    // Never steps past the terminating zero, so later reads just see empty text.
    if (*p) ++p;
}

TMetadataSpec MetadataSpec(const char*& p)
{
    TMetadataSpec specifier;
    specifier.File = Number(p);
    // With no comma, only the file number is set.
    if (*p != ',') return specifier;
    // The character right after the comma is the type.
    specifier.Type = *++p;
    switch (specifier.Type) {
    case 'g':
        ++p;
        break;
    case 's':
    case 'c':
    case 'p':
        ++p;
        // The colon before the index is optional: "0,s:1" and "0,s1" both name stream 1.
        if (*p == ':') ++p;
        specifier.Index = Number(p);
        break;
    default:
        throw FFmpegException(Format("Invalid metadata type %s.", std::string(1, specifier.Type)));
    }
    return specifier;
}

// The dictionary a side of a metadata map names, its index checked.
AVDictionary** Dictionary(AVFormatContext* context, const TMetadataSpec& specifier, const std::function<void()>& dump)
{
    // Rejects negative indices and any index at or past the count; for example, index 2 with 2
    // streams fails.
    auto check = [&](int index, unsigned count, const char* what) {
        if (index >= 0 && unsigned(index) < count) return;
        if (dump) dump();
        std::string message = Format("Invalid %s index %d while processing metadata maps", what, index);
        FFLogger().Log(nullptr, llError, message);
        throw FFmpegException(message);
    };
    switch (specifier.Type) {
    case 's':
        check(specifier.Index, context->nb_streams, "stream");
        return &context->streams[specifier.Index]->metadata;
    case 'c':
        check(specifier.Index, context->nb_chapters, "chapter");
        return &context->chapters[specifier.Index]->metadata;
    case 'p':
        check(specifier.Index, context->nb_programs, "program");
        return &context->programs[specifier.Index]->metadata;
    // Type 'g', or a spec with no type, names the file's global metadata.
    default:
        return &context->metadata;
    }
}

[[noreturn]] void ChapterMapError(const char* message, int index, const std::function<void()>& dump)
{
    if (dump) dump();
    std::string text = Format(message, index);
    FFLogger().Log(nullptr, llError, text);
    throw FFmpegException(text);
}

void CopyChapters(const TMetadataFiles& files, int input, int output, bool copyMetadata)
{
    AVFormatContext* in = files.Inputs[input];
    AVFormatContext* out = files.Outputs[output];
    for (unsigned i = 0; i < in->nb_chapters; ++i) {
        const AVChapter* chapter = in->chapters[i];
        // The window start in the chapter's time base is the output start time minus the input's
        // offset. For example, start 10 s, offset 0 and base 1/1000 give 10000.
        int64_t offset = ff::av_rescale_q(files.StartTime - files.InputOffsets[input], {1, 1000000}, chapter->time_base);
        bool limited = files.RecordingTime != AV_NOPTS_VALUE;
        // Without a recording time there is no upper limit.
        int64_t limit = limited ? ff::av_rescale_q(files.RecordingTime, {1, 1000000}, chapter->time_base) : INT64_MAX;
        // Chapters that end before the window are skipped. The loop stops at the first chapter
        // that starts after the window's end.
        if (chapter->end < offset) continue;
        if (limited && chapter->start > limit + offset) break;
        auto* copy = static_cast<AVChapter*>(ff::av_mallocz(sizeof(AVChapter)));
        if (!copy) throw FFmpegException("av_mallocz fail");
        copy->id = chapter->id;
        copy->time_base = chapter->time_base;
        // Times are shifted by the offset, with the start clamped to 0 and the end to the limit.
        // For example, chapter 5000–20000 with offset 10000 and limit 6000 becomes 0–6000.
        copy->start = std::max<int64_t>(0, chapter->start - offset);
        copy->end = std::min(limit, chapter->end - offset);
        if (copyMetadata) ff::av_dict_copy(&copy->metadata, chapter->metadata, 0);
        // Grows the output's chapter array by one. On failure the copy is freed before throwing,
        // and the output keeps its old array.
        void* grown = ff::av_realloc(out->chapters, (out->nb_chapters + 1) * sizeof(AVChapter*));
        if (!grown) {
            ff::av_dict_free(&copy->metadata);
            ff::av_free(copy);
            throw FFmpegException("av_realloc fail");
        }
        out->chapters = static_cast<AVChapter**>(grown);
        // From here the output context holds the copy.
        out->chapters[out->nb_chapters++] = copy;
    }
}

}

// "0:1" maps file 0 stream 1 and syncs it to itself; "0:1:2:3" syncs it to file 2 stream 3.
TStreamMap ParseStreamMap(const std::string& text)
{
    TStreamMap map;
    const char* p = text.c_str();
    map.File = Number(p);
    SkipSeparator(p);
    map.Stream = Number(p);
    // Any text left after the stream number means the sync numbers follow.
    if (*p) {
        SkipSeparator(p);
        map.SyncFile = Number(p);
        SkipSeparator(p);
        map.SyncStream = Number(p);
    } else {
        map.SyncFile = map.File;
        map.SyncStream = map.Stream;
    }
    return map;
}

TMetadataMap ParseMetadataMap(const std::string& text)
{
    TMetadataMap map;
    const char* p = text.c_str();
    map.Output = MetadataSpec(p);
    SkipSeparator(p);
    map.Input = MetadataSpec(p);
    return map;
}

std::pair<int, int> ParseChapterMap(const std::string& text)
{
    const char* p = text.c_str();
    int output = Number(p);
    SkipSeparator(p);
    // Output comes first, then input: "1,0" copies input 0's chapters to output 1.
    return {output, Number(p)};
}

void CopyMetadataAndChapters(const TMetadataFiles& files, const TEngineSettings& settings)
{
    for (const TMetadataMap& map : settings.MetadataMaps) {
        // A negative file number disables a map without raising an error.
        if (map.Output.File < 0 || map.Input.File < 0) continue;
        auto checkFile = [&](int index, size_t count, const char* what) {
            // Only the upper bound is checked here, because negative numbers were skipped above.
            if (index < int(count)) return;
            if (files.DumpMapping) files.DumpMapping();
            std::string message = Format("Invalid %s index %d while processing metadata maps", what, index);
            FFLogger().Log(nullptr, llError, message);
            throw FFmpegException(message);
        };
        checkFile(map.Output.File, files.Outputs.size(), "output file");
        checkFile(map.Input.File, files.Inputs.size(), "input file");
        AVFormatContext* input = files.Inputs[map.Input.File];
        // A program-fed input has no metadata of its own.
        if (!input) continue;
        AVDictionary** to = Dictionary(files.Outputs[map.Output.File], map.Output, files.DumpMapping);
        AVDictionary** from = Dictionary(input, map.Input, files.DumpMapping);
        // Keys already in the output, including ones set by earlier maps, are kept.
        ff::av_dict_copy(to, *from, AV_DICT_DONT_OVERWRITE);
    }
    // Input 0's global metadata fills keys still missing in every output, unless a 'g' map turned
    // this off.
    if (settings.CopyGlobalMetadata && !files.Inputs.empty() && files.Inputs[0])
        for (AVFormatContext* output : files.Outputs)
            ff::av_dict_copy(&output->metadata, files.Inputs[0]->metadata, AV_DICT_DONT_OVERWRITE);
    // A negative number on either side disables a chapter map.
    for (const auto& [output, input] : settings.ChapterMaps) {
        if (output < 0 || input < 0) continue;
        if (input >= int(files.Inputs.size()))
            ChapterMapError("Invalid input file index %d in chapter mapping.", input, files.DumpMapping);
        if (output >= int(files.Outputs.size()))
            ChapterMapError("Invalid output file index %d in chapter mapping.", output, files.DumpMapping);
        if (files.Inputs[input]) CopyChapters(files, input, output, settings.CopyChapterMetadata);
    }
    // Any chapter map, even a disabled one, turns off the automatic chapter copy.
    if (!settings.ChapterMaps.empty()) return;
    // Automatic copy: the first input that has chapters gives them to every output, and the search
    // ends there.
    for (size_t input = 0; input < files.Inputs.size(); ++input) {
        if (!files.Inputs[input] || !files.Inputs[input]->nb_chapters) continue;
        for (size_t output = 0; output < files.Outputs.size(); ++output)
            CopyChapters(files, int(input), int(output), settings.CopyChapterMetadata);
        break;
    }
}
