/*
 * Hands the task model its two source file info readers at start-up.
 */
#include "SourceReaders.h"

#include "FFSourceInfo.h"
#include "kvnSWFStreamReader.h"
#include "kvnTavelomaticTask.h"

void GiveSourceReaders()
{
    SetSourceFileReaders({ReadMovieFileInfo, ReadVideoFileInfo});
}
