#pragma once
// The maps an engine is given: which input stream feeds each output stream
// ("map"), where an output's metadata ("map_metadata") and chapters
// ("map_chapters") come from, and their copying when the run is set up.
#include "AVFormatStubs.h"
#include "FFOptions.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// "file.stream" and optionally ".syncfile.syncstream", each number followed
// by any one separator character.
TStreamMap ParseStreamMap(const std::string& text);
// "outfile[,type[:index]]" then a separator and "infile[,type[:index]]";
// a type other than g, s, c, p raises "Invalid metadata type <type>.".
TMetadataMap ParseMetadataMap(const std::string& text);
// "outfile" a separator and "infile".
std::pair<int, int> ParseChapterMap(const std::string& text);

// What the copying needs to know of the files: the outputs' and inputs'
// contexts, each input's time offset, and the recording window.
struct TMetadataFiles {
    std::vector<AVFormatContext*> Outputs, Inputs;
    std::vector<int64_t> InputOffsets;  // microseconds
    int64_t StartTime = 0;  // microseconds
    int64_t RecordingTime = AV_NOPTS_VALUE;
    // Called before a map's error is raised: the set-up dumps its mapping.
    std::function<void()> DumpMapping;
};

// Applies the metadata maps, the automatic copy of input 0's metadata, and
// the chapter maps or, without any, the chapters of the first input that
// has them. Raises FFmpegException "Invalid %s index %d while processing
// metadata maps", "Invalid input file index %d in chapter mapping." and
// "Invalid output file index %d in chapter mapping.".
void CopyMetadataAndChapters(const TMetadataFiles& files, const TEngineSettings& settings);
