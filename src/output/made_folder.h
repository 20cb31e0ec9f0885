// The output folder as a run found it: a run refused before any ion (a wrong
// input, no "load", no workers) leaves behind no folder that it made, so the
// next try starts clean and no empty result folder suggests a run took place;
// a folder that was there before is left as it is.
#pragma once

#include <string>

namespace morvex {

class MadeFolder {
 public:
  // Notes `path` before the run may make it: made by this run when it does
  // not exist now.
  void Note(const std::string& path);
  // The run has begun its ions: the folder holds results and stays.
  void Keep() { path_.clear(); }
  // Removes the folder with what the run put into it, when this run made it
  // and has not kept it; nothing otherwise.
  void RemoveIfMade();

 private:
  std::string path_;  // empty: nothing to remove
};

}  // namespace morvex
