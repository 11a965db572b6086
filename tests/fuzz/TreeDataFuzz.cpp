// Any bytes as the tree's item stream: the reader either raises or builds a
// tree which the writer writes in the current form, and which reads back
// from that equal to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include "TreeDataNodes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tvmtest::TItemNode root;
    try {
        TGtMemorySource source(data, size);
        ReadTreeItem(source, root);
    } catch (const std::runtime_error&) {
        return 0;
    }
    TGtMemorySink sink;
    root.Write(sink);
    tvmtest::TItemNode again;
    TGtMemorySource written(sink.Bytes.data(), sink.Bytes.size());
    ReadTreeItem(written, again);
    // Older forms lack fields that the writer writes as a new item's: the
    // second reading is the one to compare with.
    TGtMemorySink second;
    again.Write(second);
    if (second.Bytes != sink.Bytes) std::abort();
    return 0;
}
