// Reading what the field diagnostics wrote (trace_file.h).
#include "trace_file.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <list>
#include <set>
#include <sstream>

namespace {

// Kinds whose second word is a name rather than a key=value pair.
const std::set<std::string> &NamedKinds() {
  static const std::set<std::string> kNamed = {"call", "export-in", "export-out"};
  return kNamed;
}

}  // namespace

std::string FileText(const std::string &sPath) {
  std::ifstream tFile(sPath, std::ios::binary);
  std::ostringstream tText;
  tText << tFile.rdbuf();
  return tText.str();
}

std::vector<TraceRecord> ReadTrace(const std::string &sPath) {
  std::vector<TraceRecord> atRecords;
  std::istringstream tLines(FileText(sPath));
  std::string sLine;
  bool bFirst = true;
  while (std::getline(tLines, sLine)) {
    if (bFirst) {
      EXPECT_EQ(sLine.rfind("# fennick-trace 1 ", 0), 0u) << sLine;
      bFirst = false;
      continue;
    }
    std::istringstream tWords(sLine);
    TraceRecord tRecord;
    if (!(tWords >> tRecord.llUs >> tRecord.ulTid >> tRecord.sKind)) {
      ADD_FAILURE() << "not a trace line: " << sLine;
      continue;
    }
    if (NamedKinds().count(tRecord.sKind) != 0) tWords >> tRecord.sName;
    std::string sPair;
    while (tWords >> sPair) {
      const size_t ulAssign = sPair.find('=');
      if (ulAssign == std::string::npos) {
        ADD_FAILURE() << "no key=value: " << sPair << " in " << sLine;
        continue;
      }
      tRecord.mArgs[sPair.substr(0, ulAssign)] = sPair.substr(ulAssign + 1);
    }
    atRecords.push_back(tRecord);
  }
  EXPECT_FALSE(bFirst) << sPath << " has no first line";
  return atRecords;
}

std::string TempPath(const std::string &sName) {
  const std::string sPath = testing::TempDir() + "fennick_" + sName;
  remove(sPath.c_str());
  remove((sPath + ".1").c_str());
  return sPath;
}

void SetEnv(const char *szName, const std::string &sValue) {
  // putenv keeps the text itself, so every text given to it lives on here;
  // "NAME=" clears the variable on Windows and leaves it empty, which the
  // library takes as not set, elsewhere.
  static std::list<std::string> s_asTexts;
  s_asTexts.push_back(std::string(szName) + "=" + sValue);
  putenv(s_asTexts.back().data());
}
