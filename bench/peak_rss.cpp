/* Runs a program and records its peak resident memory, so that a change
 * which makes the library or the simulator allocate shows up in the
 * benchmark results without GNU time being installed.
 *
 * Usage: fennick_peak_rss OUTFILE PROGRAM [ARG...]
 * The program runs with this process's standard streams; when it has ended,
 * OUTFILE receives one line, its peak resident set in KiB.  The exit status
 * is the program's own (or 1 when it could not be run or did not exit).
 */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kiFirstProgramArg = 2;
constexpr int kiExecFailed = 127;

}  // namespace

int main(int argc, char **argv) {
  if (argc <= kiFirstProgramArg) {
    fprintf(stderr, "usage: %s OUTFILE PROGRAM [ARG...]\n", argv[0]);
    return 1;
  }
  const pid_t iChild = fork();
  if (iChild < 0) {
    perror("fork");
    return 1;
  }
  if (iChild == 0) {
    execvp(argv[kiFirstProgramArg], argv + kiFirstProgramArg);
    perror(argv[kiFirstProgramArg]);
    _exit(kiExecFailed);
  }
  int iWaitStatus = 0;
  struct rusage tUsage;
  if (wait4(iChild, &iWaitStatus, 0, &tUsage) != iChild) {
    perror("wait4");
    return 1;
  }
  FILE *pfOut = fopen(argv[1], "w");
  if (pfOut == nullptr) {
    perror(argv[1]);
    return 1;
  }
  // Linux gives ru_maxrss in KiB.
  fprintf(pfOut, "%ld\n", tUsage.ru_maxrss);
  fclose(pfOut);
  return WIFEXITED(iWaitStatus) ? WEXITSTATUS(iWaitStatus) : 1;
}
