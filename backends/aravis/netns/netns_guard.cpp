/* The namespace check: the process must be root and its network namespace
 * must be the very one the script bound at /run/netns/<name>, and not the
 * namespace of the machine's first process. */
#include "netns_guard.h"

#include <stdio.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kszOwnNamespace[] = "/proc/self/ns/net";
constexpr char kszMachineNamespace[] = "/proc/1/ns/net";
constexpr char kszNamedNamespaces[] = "/run/netns/";
constexpr size_t kulPathSize = 512;
constexpr int kiDecimal = 10;

// An inode number is unique only within one file system, so the device number has to match as
// well.
bool SameFile(const struct stat &tA, const struct stat &tB) {
  return tA.st_dev == tB.st_dev && tA.st_ino == tB.st_ino;
}

}  // namespace

// The checks run in order and the first that fails decides the verdict. Each return is preceded by
// a write to szWhy, which snprintf cuts to ulWhySize.
eArvNetnsVerdict ArvNetnsCheck(char *szWhy, size_t ulWhySize) {
  if (geteuid() != 0) {
    snprintf(szWhy, ulWhySize, "not root: the network namespaces that keep Aravis's discovery off the machine's "
                               "network cannot be made");
    return kArvNetnsNotRoot;
  }
  const char *szName = getenv(FENNICK_ARAVIS_ENV_NETNS);
  if (szName == nullptr || *szName == '\0') {
    snprintf(szWhy, ulWhySize, "%s is not set: run this program through scripts/aravis-netns.sh",
             FENNICK_ARAVIS_ENV_NETNS);
    return kArvNetnsOutside;
  }
  char szPath[kulPathSize];
  // The prefix takes 11 characters and the terminator one, so names of up to 500 characters fit
  // whole.
  snprintf(szPath, sizeof(szPath), "%s%s", kszNamedNamespaces, szName);
  struct stat tNamed {};
  struct stat tOwn {};
  struct stat tMachine {};
  // stat follows the /proc link to the namespace itself, which is what a name bound under
  // /run/netns also resolves to; lstat would describe the link and never match.
  if (stat(szPath, &tNamed) != 0 || stat(kszOwnNamespace, &tOwn) != 0) {
    snprintf(szWhy, ulWhySize, "cannot look at %s or %s", szPath, kszOwnNamespace);
    return kArvNetnsOutside;
  }
  if (!SameFile(tNamed, tOwn)) {
    snprintf(szWhy, ulWhySize, "this process is not inside the network namespace %s", szName);
    return kArvNetnsOutside;
  }
  // A name bound to the first process's namespace would pass the comparison above, so that case is
  // refused here.
  if (stat(kszMachineNamespace, &tMachine) == 0 && SameFile(tMachine, tOwn)) {
    snprintf(szWhy, ulWhySize, "the namespace %s is the machine's own", szName);
    return kArvNetnsOutside;
  }
  snprintf(szWhy, ulWhySize, "inside the network namespace %s", szName);
  return kArvNetnsInside;
}

int ArvNetnsEnvInt(const char *szName, int iDefault) {
  const char *szValue = getenv(szName);
  if (szValue == nullptr || *szValue == '\0') return iDefault;
  char *szEnd = nullptr;
  const long lValue = strtol(szValue, &szEnd, kiDecimal);
  // The whole text must be digits after optional blanks or a sign: "8" gives 8, while "8x" stops
  // at the x and "-1" is negative, so both give iDefault.
  if (*szEnd != '\0' || lValue < 0 || lValue > INT32_MAX) return iDefault;
  return static_cast<int>(lValue);
}
