/* Thread stacks on Linux: gdb, run in batch mode on this process, writes a
 * backtrace of every thread to the error stream.  The machines that run
 * the suite have gdb; where it is missing or cannot attach, its own
 * message says so and the test ends all the same. */
#include "thread_stacks.h"

#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

void PrintThreadStacks(unsigned ulTimeoutS) {
  fflush(stdout);
  fflush(stderr);
  // Lets a debugger that is not this process's parent attach to it, where
  // the kernel asks for that.
  prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string sPid = std::to_string(getpid());
  const pid_t iChild = fork();
  if (iChild < 0) {
    perror("thread stacks: fork");
    return;
  }
  if (iChild == 0) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    execlp("gdb", "gdb", "-batch", "-nx", "-p", sPid.c_str(), "-ex", "thread apply all bt", static_cast<char *>(nullptr));
    perror("thread stacks: gdb");
    _exit(127);
  }
  // Polled, so that a debugger that hangs itself cannot keep the test from
  // ending.
  const struct timespec tPoll = {0, 100 * 1000 * 1000};
  for (unsigned ulTicks = 0; ulTicks < ulTimeoutS * 10u; ++ulTicks) {
    if (waitpid(iChild, nullptr, WNOHANG) == iChild) return;
    nanosleep(&tPoll, nullptr);
  }
  kill(iChild, SIGKILL);
  waitpid(iChild, nullptr, 0);
  fprintf(stderr, "thread stacks: gdb did not finish within %u s\n", ulTimeoutS);
}
