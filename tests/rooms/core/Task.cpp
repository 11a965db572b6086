#include "Task.h"
#include "Decoder.h"
