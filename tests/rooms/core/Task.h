#pragma once
#include "Streams.h"
