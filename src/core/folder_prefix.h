// A folder named by an environment variable, used as the prefix of the names
// of the files inside it.
#pragma once

#include <string>

namespace morvex {

// The variable's value, or `fallback` when it is unset, ending in '/': a
// value without the final slash ("/data/Tables") gets it, so that the files
// go inside that folder and not beside it ("/data/TablesZel0505.dat"). An
// empty value stays empty (the current folder). The text lives in `storage`.
const char* FolderPrefix(const char* variable, const char* fallback, std::string& storage);

}  // namespace morvex
