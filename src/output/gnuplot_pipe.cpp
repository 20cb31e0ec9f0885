#include "output/gnuplot_pipe.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace morvex {

namespace {

// Where a child's standard streams come from: an open descriptor, or -1 to keep ours.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int error = -1;
};

int OpenForChild(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

void WaitFor(pid_t pid, int* status) {
  while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
  }
}

// In the child, between fork and exec: only system calls from here on.
[[noreturn]] void BecomeProgram(char* const* argv, ChildStreams streams, int reportFd) {
  // First out of the way of 0..2 (a caller whose own streams are closed hands
  // out descriptors in that range), then into place; dup2 clears close-on-exec.
  int moved[3] = {-1, -1, -1};
  const int sources[3] = {streams.input, streams.output, streams.error};
  for (int i = 0; i < 3; ++i) {
    if (sources[i] >= 0) moved[i] = fcntl(sources[i], F_DUPFD_CLOEXEC, 3);
  }
  for (int i = 0; i < 3; ++i) {
    if (moved[i] >= 0) dup2(moved[i], i);
  }
#ifdef CLOSE_RANGE_CLOEXEC
  // The program gets nothing else of ours (PVM sockets, other plot pipes).
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
  // Its own process group: an interrupt typed at the terminal is the run's to
  // handle, and the plots are still drawn afterwards.
  setpgid(0, 0);
  execvp(argv[0], argv);
  const int error = errno;
  ssize_t ignored = write(reportFd, &error, sizeof(error));
  (void)ignored;
  // The child of a fork: it must not flush the parent's buffers or tell its
  // peers anything, so it leaves without the program's ending function.
  _exit(127);
}

// Starts `arguments` with the given streams; the pid, or -1 with the reason in `why`.
pid_t Spawn(const std::vector<std::string>& arguments, ChildStreams streams, std::string* why) {
  if (arguments.empty()) {
    if (why) *why = "no program named";
    return -1;
  }
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The child reports a failed exec through this pipe; a successful exec closes it.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    if (why) *why = std::strerror(errno);
    return -1;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    BecomeProgram(argv.data(), streams, report[1]);
  }
  close(report[1]);
  if (pid < 0) {
    if (why) *why = std::strerror(errno);
    close(report[0]);
    return -1;
  }
  int error = 0;
  ssize_t n;
  while ((n = read(report[0], &error, sizeof(error))) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof(error))) {
    int status;
    WaitFor(pid, &status);
    if (why) *why = std::strerror(error);
    return -1;
  }
  return pid;
}

}  // namespace

GnuplotPipe::GnuplotPipe(GnuplotPipe&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pid_(std::exchange(other.pid_, -1)) {}

GnuplotPipe& GnuplotPipe::operator=(GnuplotPipe&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

bool GnuplotPipe::Open(const ProgramLaunch& launch, std::string* why) {
  Close();
  int commands[2];
  if (pipe2(commands, O_CLOEXEC) != 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  ChildStreams streams;
  streams.input = commands[0];
  int output = -1, error = -1;
  if (!launch.outputFile.empty() && (output = OpenForChild(launch.outputFile)) < 0) {
    if (why) *why = launch.outputFile + ": " + std::strerror(errno);
  } else if (!launch.errorFile.empty() && (error = OpenForChild(launch.errorFile)) < 0) {
    if (why) *why = launch.errorFile + ": " + std::strerror(errno);
  } else {
    streams.output = output;
    streams.error = error;
    pid_ = Spawn(launch.arguments, streams, why);
  }
  CloseIfOpen(output);
  CloseIfOpen(error);
  close(commands[0]);
  if (pid_ < 0) {
    close(commands[1]);
    return false;
  }
  fd_ = commands[1];
  return true;
}

bool GnuplotPipe::Write(std::string_view text) {
  if (fd_ < 0) return false;
  // A reader that has gone raises SIGPIPE on the writer: hold it back for the
  // write and take it if it was ours, so the run only sees the failed write.
  sigset_t pipeSignal, previous, pending;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigprocmask(SIG_BLOCK, &pipeSignal, &previous);
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  bool written = true;
  while (!text.empty()) {
    const ssize_t n = write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      written = false;
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!written && !alreadyPending) {
    const timespec now{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (!written) Close();
  return written;
}

bool GnuplotPipe::Close() {
  CloseIfOpen(fd_);
  bool clean = true;
  if (pid_ > 0) {
    int status = 0;
    WaitFor(pid_, &status);
    clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  pid_ = -1;
  return clean;
}

bool RunForOutput(const std::vector<std::string>& arguments, std::string* output, std::string* why) {
  int pipeOut[2];
  if (pipe2(pipeOut, O_CLOEXEC) != 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  ChildStreams streams;
  streams.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  streams.output = pipeOut[1];
  const pid_t pid = Spawn(arguments, streams, why);
  CloseIfOpen(streams.input);
  close(pipeOut[1]);
  if (pid < 0) {
    close(pipeOut[0]);
    return false;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(pipeOut[0], buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output) output->append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeOut[0]);
  int status = 0;
  WaitFor(pid, &status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (why) *why = "it ended with an error";
    return false;
  }
  return true;
}

}  // namespace morvex
