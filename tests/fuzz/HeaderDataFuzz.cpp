// Any bytes as the header's streamed sections: the reader either raises or
// hands back sections whose column numbers name each section once, whose
// parents are all there and form no loop, and which the writer writes back
// to the same sections once they hold tags of their own, as the header
// gives sections of the older forms.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "GtHeaderData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TGtSectionData> sections;
    bool tagsStored = false;
    try {
        TGtMemorySource source(data, size);
        sections = ReadHeaderSections(source, &tagsStored);
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (!tagsStored)
        for (size_t i = 0; i < sections.size(); ++i) sections[i].UniqueTag = static_cast<int32_t>(i);
    const std::vector<int> parents = ResolveSectionParents(sections);
    for (size_t i = 0; i < sections.size(); ++i) {
        if ((parents[i] >= 0) != (sections[i].ParentNumber >= 0)) std::abort();
        size_t steps = 0;
        for (int at = parents[i]; at >= 0; at = parents[at])
            if (++steps > sections.size()) std::abort();
    }
    TGtMemorySink sink;
    WriteHeaderSections(sink, sections);
    TGtMemorySource again(sink.Bytes.data(), sink.Bytes.size());
    if (ReadHeaderSections(again) != sections) std::abort();
    return 0;
}
