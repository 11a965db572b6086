#pragma once
// Small routines shared by the task model, the SWF reader, the converter and
// the windows: colour byte order, system folders, temporary names, chunked
// stream copies, movie references, projector executables and whether two
// names lead to one file.
#include <cstdint>
#include <functional>
#include <string>

#include "Streams.h"

uint32_t ColorToBGR(uint32_t color);
uint32_t BGRToColor(uint32_t color);

std::string GetWindowsFolder();
std::string GetSystemFolder();
std::string GetTempFolder();
// A new unique name "KVN....tmp" in the temporary folder; no file is left behind.
std::string MakeTempFileName();
// Deletes FileName and its ".TMP" sibling where they exist; False only when
// something went wrong.
bool DeleteFileAndTmp(const std::string& fileName);

// FileName as a full path with its relative parts, "." and ".." and forward
// slashes resolved, and the short 8.3 names of the parts that exist in their
// long form: the name Windows resolves it to, whatever spelling it was given
// in (but for letter case). Empty for an empty name.
std::string LongFullPathName(const std::string& fileName);
// What tells a file or folder whatever name it is reached by: for one that
// exists its volume and file index, so that every spelling of its name and a
// second hard link give one key; for one that does not yet its long full
// path, without regard to case. One that exists never has the key of one
// that does not. Empty for an empty name.
std::string FileKey(const std::string& fileName);
// Whether A and B lead to one file or folder: they have one key.
bool SameFile(const std::string& a, const std::string& b);

// Told the bytes copied so far and the total, after every block.
using TCopyProgress = std::function<void(int64_t copied, int64_t total)>;
constexpr int32_t kCopyBlockSize = 61440;
// Count 0 copies the whole Source from its start; a negative Count copies
// nothing. Answers the bytes copied.
int64_t CopyStreamWithProgress(TStream& source, TStream& dest, int64_t count, const TCopyProgress& progress = {});

// A movie reference is a path, optionally followed by "?" and FlashVars.
std::string ExtractMovieFileName(const std::string& reference);
std::string ExtractFlashVars(const std::string& reference);  // from "?" on, or empty
int32_t GetMovieFileSize(const std::string& reference);

// Copies the movie stored at the end of a projector executable into
// TargetFile (a new temporary ".swf" when empty) and answers True with
// MovieFile set to it. Answers False, leaving MovieFile alone, when the file
// is no projector holding an "FWS" or "CWS" movie.
bool ExtractSWFFromProjector(const std::string& fileName, const std::string& targetFile,
                             const TCopyProgress& progress, std::string& movieFile);
