// Reading what the field diagnostics wrote, for their tests: the trace's
// lines as records, a file's whole text, and the settings' environment
// variables set and cleared the same way on Linux and under wine.
#ifndef FENNICK_TESTS_TRACE_FILE_H
#define FENNICK_TESTS_TRACE_FILE_H

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

// One line of a trace after its first: "<us> <tid> <kind> [<name>] key=value...".
struct TraceRecord {
  int64_t llUs = 0;
  uint32_t ulTid = 0;
  std::string sKind;                        // "call", "frame-in", "export-out" ...
  std::string sName;                        // the operation or export; "" for the kinds without one
  std::map<std::string, std::string> mArgs; // key=value pairs, values as written
};

// The whole text of a file; "" for one that cannot be read.
std::string FileText(const std::string &sPath);
// The lines of a trace file after its first; fails the test on a line that
// is not in the trace's format.
std::vector<TraceRecord> ReadTrace(const std::string &sPath);
// A fresh path in the test's temporary folder, with no file there.
std::string TempPath(const std::string &sName);
// Sets (or, with "", clears) an environment variable for the library.
void SetEnv(const char *szName, const std::string &sValue);

#endif
