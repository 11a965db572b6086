// road_tests --program FOLDER --work FOLDER --documents FOLDER [--screenshots FOLDER] [gtest flags]
// (Windows folders, each with its trailing backslash).
#include <gtest/gtest.h>

#include <cstring>

#include "RoadConfig.h"
#include "RoadDriving.h"
#include "RoadMovies.h"

namespace road {

namespace {

RoadConfig config;

// Every road adds from the movies folder: the test support's movies join
// those ffmpeg wrote there before.
class RoadMovies : public testing::Environment {
public:
    void SetUp() override { WriteRoadMovies(config.documents + "Movies\\"); }
};

}

const RoadConfig& Config()
{
    return config;
}

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0) road::config.program = argv[i + 1];
        else if (std::strcmp(argv[i], "--work") == 0) road::config.work = argv[i + 1];
        else if (std::strcmp(argv[i], "--documents") == 0) road::config.documents = argv[i + 1];
        else if (std::strcmp(argv[i], "--screenshots") == 0) road::SetScreenshotFolder(argv[i + 1]);
        else {
            std::fprintf(stderr, "road_tests: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (road::config.program.empty() || road::config.work.empty() || road::config.documents.empty()) {
        std::fprintf(stderr,
                     "usage: road_tests --program FOLDER --work FOLDER --documents FOLDER [--screenshots FOLDER]\n");
        return 2;
    }
    testing::AddGlobalTestEnvironment(new road::RoadMovies);
    return RUN_ALL_TESTS();
}
