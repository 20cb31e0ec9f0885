// A plotting process that reads its commands from a pipe. It is started with
// an argument list, never through a command shell, so no file name in its
// arguments is ever interpreted; a process that has gone away makes a write
// fail instead of raising SIGPIPE.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvex {

struct ProgramLaunch {
  std::vector<std::string> arguments;  // arguments[0] is the program, looked up in PATH
  std::string outputFile;              // its standard output into this file; empty: ours
  std::string errorFile;               // its standard error into this file; empty: ours
};

class GnuplotPipe {
 public:
  GnuplotPipe() = default;
  ~GnuplotPipe() { Close(); }
  GnuplotPipe(const GnuplotPipe&) = delete;
  GnuplotPipe& operator=(const GnuplotPipe&) = delete;
  GnuplotPipe(GnuplotPipe&& other) noexcept;
  GnuplotPipe& operator=(GnuplotPipe&& other) noexcept;

  // Starts the program with a pipe to its standard input; false, with the
  // reason in `why`, when it cannot be started.
  bool Open(const ProgramLaunch& launch, std::string* why);
  bool IsOpen() const { return fd_ >= 0; }
  // Writes all of `text`; false when the process no longer reads (the pipe
  // is then closed).
  bool Write(std::string_view text);
  // Ends the input and waits until the process has done its work and ended;
  // false when it ended with an error (a command it could not carry out).
  bool Close();

 private:
  int fd_ = -1;
  pid_t pid_ = -1;
};

// Runs a program to its end with an empty standard input and returns what it
// wrote on its standard output; false, with the reason in `why`, when it
// cannot be started or does not end with status 0.
bool RunForOutput(const std::vector<std::string>& arguments, std::string* output, std::string* why);

}  // namespace morvex
