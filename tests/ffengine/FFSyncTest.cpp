// The video sync method: how often each picture is written for where its
// time puts it against where the output is.
#include "FFOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TSyncCase {
    const char* Name;
    int Method;
    bool VariableFps;
    int64_t Start;  // the output position before the first picture
    std::vector<double> Syncs;  // each picture's position asked for
    std::vector<int> Repeats;  // how often each is written
    int64_t End;  // the output position after the last
};

const TSyncCase Cases[] = {
    // Three frames behind: the next two are dropped, the third written.
    {"behind", 1, false, 3, {0, 1, 2}, {0, 0, 1}, 4},
    // Three frames ahead: written three times; 2.5 ahead rounds to even, twice.
    {"ahead", 1, false, 0, {3}, {3}, 3},
    {"halfway", 1, false, 0, {2.5}, {2}, 2},
    // Within 1.1 of the output a picture is written once.
    {"near", 1, false, 0, {1.05, 1.9}, {1, 1}, 2},
    // Every picture once, the output following its time.
    {"passthrough", 0, false, 0, {0, 5, 5.4}, {1, 1, 1}, 6},
    // No duplicates where the muxer takes any rate: a picture ahead moves
    // the output to it; one 0.6 or more behind is dropped.
    {"variable", 2, false, 0, {0, 4, 4.3}, {1, 1, 0}, 5},
    {"auto-variable", -1, true, 0, {0, 4}, {1, 1}, 5},
    {"auto-constant", -1, false, 0, {0, 4}, {1, 3}, 4},
};

}

TEST(VideoSync, EachMethodWritesPicturesAsTheirTimesAsk)
{
    for (const TSyncCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        int64_t syncOpts = c.Start;
        std::vector<int> repeats;
        for (double sync : c.Syncs) {
            int n = VideoSyncRepeats(sync, syncOpts, c.Method, c.VariableFps);
            repeats.push_back(n);
            syncOpts += n;
        }
        EXPECT_EQ(repeats, c.Repeats);
        EXPECT_EQ(syncOpts, c.End);
    }
}
