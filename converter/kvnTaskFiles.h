#pragma once
// The files a task reads and those its conversion writes, and whether two of
// them are one file on the disk, however each is spelt: so that no
// conversion deletes or overwrites a file its task, or another task of its
// batch, reads, nor one an earlier task of the batch wrote.
#include <string>
#include <utility>
#include <vector>

#include "kvnTavelomaticType.h"

struct TkvnTaskFile {
    // The file, or for an image sequence the stem of its pictures' names
    // (the target without its extension).
    std::string FileName;
    // An image sequence's pictures are FileName, "_", a number of six digits
    // or more and this extension; empty for one file.
    std::string SequenceExtension;
    // What the file is, as the messages name it: "the movie", ...
    std::string What;
};
using TkvnTaskFiles = std::vector<TkvnTaskFile>;

// The movie, the replacement sound when the task replaces the movie's, and
// the watermark picture when the task includes one.
TkvnTaskFiles TaskInputFiles(const TkvnTavelomaticSettings& settings);
// What a conversion of the task leaves: its target (with the extension the
// back end gives it), or an image sequence's pictures, and the ripped sound
// when the task rips it.
TkvnTaskFiles TaskOutputFiles(const TkvnTavelomaticSettings& settings);
// Every file a conversion of the task deletes or writes: its target as the
// task names it, which every back end deletes first (an image sequence's
// too, which then writes its pictures instead), and TaskOutputFiles.
TkvnTaskFiles TaskFilesWritten(const TkvnTavelomaticSettings& settings);
// Whether some file is both A and B: one file reached by two names, or a
// picture of an image sequence.
bool SameTaskFile(const TkvnTaskFile& a, const TkvnTaskFile& b);
// The first file of Files, with the one of Others, that some file is both;
// nulls when there is none. Each name is looked up on the disk once.
std::pair<const TkvnTaskFile*, const TkvnTaskFile*> FirstSameTaskFile(const TkvnTaskFiles& files,
                                                                        const TkvnTaskFiles& others);
// The file for a message: what it is and its name, an image sequence's
// pictures as "<stem>_NNNNNN<extension>".
std::string DescribeTaskFile(const TkvnTaskFile& file);
