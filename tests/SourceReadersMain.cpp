// The main of the test programs whose tasks read their sources: they are
// given the readers as the program is at its start.
#include <gtest/gtest.h>

#include "SourceReaders.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GiveSourceReaders();
    return RUN_ALL_TESTS();
}
