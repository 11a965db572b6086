// Any bytes as a skin archive, with the password the seeds are locked with,
// and the member it yields as skin data; the bytes themselves as skin data
// too. Every entry read must come from inside the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "SkSkinArchive.h"

namespace {

void Parse(const std::vector<uint8_t>& data)
{
    std::vector<TSkinEntry> entries;
    if (!ParseSkinData(data.data(), data.size(), entries)) return;
    // Each record is read once, at an offset of its own.
    if (entries.size() > data.size()) std::abort();
    for (const TSkinEntry& entry : entries)
        if (entry.Kind > skStringEntry || entry.Name.size() > 64 || entry.Data.size() > data.size()) std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TSkinArchiveBytes archive(data, size);
    std::vector<uint8_t> member;
    const int answer = ExtractZipMember(archive, "SKINDATA.SKD", "harbour", member);
    if (answer < zaExtracted || answer > zaPasswordOrSize) std::abort();
    if (answer == zaExtracted) Parse(member);
    Parse(std::vector<uint8_t>(data, data + size));
    return 0;
}
