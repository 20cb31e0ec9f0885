// The line a finished run appends to "Total_time" in its folder.
#pragma once

#include <ctime>

namespace morvex {

// Appends " Elapsed time : <seconds> sec.\t\t<input>" to "Total_time" in the
// current folder; a line that cannot be written is reported on standard error
// with the reason. Returns whether the line was written (the run's status
// says when it was not).
bool AppendTotalTime(std::time_t start, const char* inputName);

}  // namespace morvex
