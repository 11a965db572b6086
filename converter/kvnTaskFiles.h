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
    // The file, or for an image sequence or a split file's parts the stem
    // of their names (the target without its extension).
    std::string FileName;
    // An image sequence's pictures are FileName, "_", a number of six digits
    // or more and this extension; empty for one file.
    std::string SequenceExtension;
    // What the file is, as the messages name it: "the movie", ...
    std::string What;
    // The parts a split file may have beside its target: FileName, "_", a
    // number from 2 on and SequenceExtension, the target's own extension
    // (empty for a target without one).
    bool SplitParts = false;
};
using TkvnTaskFiles = std::vector<TkvnTaskFile>;
class TkvnResolvedTaskFile;

// The movie, the replacement sound when the task replaces the movie's, and
// the watermark picture when the task includes one.
TkvnTaskFiles TaskInputFiles(const TkvnTavelomaticSettings& settings);
// What a conversion of the task leaves: its target (with the extension the
// back end gives it) and the parts a split may add beside it, or an image
// sequence's pictures, and the ripped sound when the task rips it.
TkvnTaskFiles TaskOutputFiles(const TkvnTavelomaticSettings& settings);
// Every file a conversion of the task deletes or writes: its target as the
// task names it, which every back end deletes first (an image sequence's
// too, which then writes its pictures instead), and TaskOutputFiles.
TkvnTaskFiles TaskFilesWritten(const TkvnTavelomaticSettings& settings);
// Whether some file is both A and B: one file reached by two names, or a
// picture of an image sequence or a part of a split file.
bool SameTaskFile(const TkvnTaskFile& a, const TkvnTaskFile& b);

// Files no conversion may delete or overwrite, each looked up on the disk
// once, when a comparison first needs it, and never again: a check of a
// task against them looks up the task's own files alone, however many are
// kept.
class TkvnKeptFiles {
public:
    TkvnKeptFiles();
    explicit TkvnKeptFiles(const TkvnTaskFiles& files);
    ~TkvnKeptFiles();
    TkvnKeptFiles(TkvnKeptFiles&&) noexcept;
    TkvnKeptFiles& operator=(TkvnKeptFiles&&) noexcept;

    void Add(const TkvnTaskFile& file);
    void Clear();

private:
    friend std::pair<const TkvnTaskFile*, const TkvnTaskFile*> FirstSameTaskFile(const TkvnTaskFiles&,
                                                                               const TkvnTaskFiles&,
                                                                               const TkvnKeptFiles&);
    std::vector<TkvnResolvedTaskFile> files_;
};

// The first file of Files, with the one of Others, else of Kept, that some
// file is both; nulls when there is none. Each name of Files and Others is
// looked up on the disk once.
std::pair<const TkvnTaskFile*, const TkvnTaskFile*> FirstSameTaskFile(const TkvnTaskFiles& files,
                                                                        const TkvnTaskFiles& others,
                                                                        const TkvnKeptFiles& kept = {});
// The file for a message: what it is and its name, an image sequence's
// pictures as "<stem>_NNNNNN<extension>", a split file's parts as
// "<stem>_N<extension>".
std::string DescribeTaskFile(const TkvnTaskFile& file);
