#pragma once
// Where the road tests find the built program and keep their files, as
// road-run gives them on the command line.
#include <string>

namespace road {

struct RoadConfig {
    // The built program folder, copied for every installation.
    std::string program;
    // The roads' own folder: installations and what they leave.
    std::string work;
    // An ordinary user folder: the movies the roads add, in "Movies", and
    // the outputs beside them.
    std::string documents;
};

const RoadConfig& Config();

}
