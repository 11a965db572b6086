#pragma once
// The movies whose version byte a conversion changes for its run. Each is
// put on record before its byte is written, in a file of the program's own
// beside the executable, and taken off once its own byte is back: a crash
// or a kill in between leaves the record, and the next start puts the byte
// back.
#include <cstdint>
#include <string>
#include <vector>

struct TVersionPatch {
    std::string FileName;
    uint8_t Version = 0;  // the movie's own
    uint8_t Patched = 0;  // written for the run
    int64_t Size = 0;     // the movie's, which the patch does not change
};

// The executable's path with ".patches".
std::string VersionPatchesFileName();

// The records of RecordFile; a missing file holds none. EInOutError when it
// cannot be read.
std::vector<TVersionPatch> ReadVersionPatches(const std::string& recordFile);
// Puts Patch on record in place of any of the same movie. The file is
// written whole beside itself and on the disk before it takes the old one's
// place; EInOutError when that fails, and then it is as it was.
void RecordVersionPatch(const std::string& recordFile, const TVersionPatch& patch);
// Takes the movie off the record (the file goes with the last one);
// EInOutError when that cannot be written.
void ForgetVersionPatch(const std::string& recordFile, const std::string& movie);

// Writes Version into the version byte of the movie file FileName; raises
// when the file cannot be opened or written.
void WriteSwfVersionByte(const std::string& fileName, uint8_t version);

// Writes the movie's own byte back when the movie still holds the patched
// one at the size recorded. A movie that is gone, or holds anything else,
// was put back or replaced since and is left alone. False, with Why, only
// when the movie could not be read or its byte not written.
bool PutBackVersion(const TVersionPatch& patch, std::string& why);

struct TVersionPutBackFailure {
    TVersionPatch Patch;
    std::string Why;
};
// Puts back every movie on record and takes it off the record; those that
// could not be put back stay on it and are answered. A record file that
// cannot be read is answered as one failure with no movie.
std::vector<TVersionPutBackFailure> PutBackVersionPatches(const std::string& recordFile);
