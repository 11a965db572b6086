#pragma once
// A named pipe (\\.\pipe\...) read in small waits, so that a stop or the
// I/O time-out ends a read that has nothing to read: the file protocol's
// read would block until the writer wrote or went away.
#include "AVFormatStubs.h"
#include "AVUtilStubs.h"

#include <string>

bool IsPipeName(const std::wstring& fileName);
// Null with Error when the pipe cannot be opened.
AVIOContext* OpenPipeReader(const std::wstring& fileName, const AVIOInterruptCB& interrupt, std::string& error);
void ClosePipeReader(AVIOContext*& reader);
