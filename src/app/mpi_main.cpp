// morvex-mpi: the farm in a job that mpirun or srun starts, rank 0 the master
// and every other rank a worker. A program of its own, beside the PVM one, so
// that each links only the library it runs on and a PVM run never needs MPI.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>

#include "farm/farm.h"
#include "farm/mpi_transport.h"
#include "farm/usage.h"
#include "simulation/simulation.h"

namespace {

extern "C" void OnStopRequest(int signal) {
  morvex::EndNowIfSettingUp(signal);
  static const char kLine[] = "Exiting MPI processes: be patient\n";
  ssize_t ignored = write(STDOUT_FILENO, kLine, sizeof(kLine) - 1);
  (void)ignored;
  morvex::gInterrupted = 1;
  std::signal(signal, SIG_DFL);
}

// mpirun ends every rank with SIGTERM when a rank has failed or died, or when
// mpirun itself is interrupted; mpirun's own message names the rank.
extern "C" void OnJobEndedByMpi(int signal) {
  static const char kLine[] =
      "# Error: MPI is ending this job (a rank ended with an error or died, or mpirun was interrupted; "
      "mpirun names the rank): the output of the current simulation is not complete.\n";
  ssize_t ignored = write(STDERR_FILENO, kLine, sizeof(kLine) - 1);
  (void)ignored;
  std::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

int main(int argc, char** argv) {
  // Before MPI starts: help and a missing input name need no ranks.
  morvex::HandleHelpAndMissingInput(argc, argv);
  static morvex::Simulation sim;
  const std::time_t start = std::time(nullptr);
  morvex::MpiTransport transport(argc, argv);
  // The master ends the run early as Ctrl-C does under PVM: on SIGINT sent to
  // it, or on SIGUSR1, which mpirun passes on to every rank. Workers leave
  // the decision to the master.
  if (transport.IsWorker()) {
    // What a worker prints for itself (its own column headers) is the
    // master's to print; its progress and errors stay on the standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::perror("/dev/null");
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGUSR1, SIG_IGN);
  } else {
    morvex::gInterrupted = 0;
    std::signal(SIGINT, OnStopRequest);
    std::signal(SIGUSR1, OnStopRequest);
    std::signal(SIGTERM, OnJobEndedByMpi);
  }
  const int status = morvex::RunFarm(sim, argc, argv, transport, start);
  transport.Finish();
  return status;
}
