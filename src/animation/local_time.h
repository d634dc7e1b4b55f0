#pragma once
// The computer's local time, the time of day clocks show unless the player fixes one.
#include "render/local_time.h"

bool SystemLocalTime(TimeOfDay& out);
