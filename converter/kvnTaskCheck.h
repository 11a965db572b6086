#pragma once
// The check every back end makes of a task before it converts.
#include <string>

#include "kvnTaskFiles.h"
#include "kvnTavelomaticType.h"

// The first failing check decides: 8 a conversion is already running, 2 the
// source is missing, 16 the player cannot draw its stage or the target's
// encoders cannot write the size it is written at (FrameSizeRefusal), 3 a
// file the conversion would delete or write is one the task reads or one of
// Kept, or the target exists and cannot be deleted (it is deleted
// otherwise), 7 the target's folder cannot be made. Else 0, after the start
// and stop frames, the aspect of a transparent stage and the crop rectangle
// have been fitted to the source in Settings. Reason tells why a size or a
// target is refused.
int ValidateTask(TkvnTavelomaticSettings& settings, const TkvnKeptFiles& kept = {}, std::string* reason = nullptr);
