/* The services behind the field diagnostics (field_services.h), the real
 * Windows ones under wine and the stand-in elsewhere: a file opened twice is
 * appended to, a rename replaces its target, a file in a missing folder is
 * not opened, thread ids tell threads apart, the local time is a time, and
 * the library's folder (here the test program's) is a folder. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "field_services.h"

namespace {

std::string Text(const std::string &sPath) {
  std::ifstream tFile(sPath, std::ios::binary);
  std::ostringstream tText;
  tText << tFile.rdbuf();
  return tText.str();
}

void Write(HANDLE hFile, const char *szText) {
  ASSERT_TRUE(FieldFileWrite(hFile, szText, static_cast<DWORD>(strlen(szText))));
}

TEST(FieldServices, FileIsAppendedToAndRenamedOverAnother) {
  const std::string sPath = testing::TempDir() + "fennick_field_services.txt";
  const std::string sOld = sPath + ".1";
  remove(sPath.c_str());
  remove(sOld.c_str());
  for (const char *szLine : {"one\n", "two\n"}) {
    HANDLE hFile = FieldFileOpenAppend(sPath.c_str());
    ASSERT_NE(hFile, nullptr);
    Write(hFile, szLine);
    EXPECT_TRUE(FieldFileClose(hFile));
  }
  EXPECT_EQ(Text(sPath), "one\ntwo\n");
  {
    HANDLE hFile = FieldFileOpenAppend(sOld.c_str());
    ASSERT_NE(hFile, nullptr);
    Write(hFile, "older\n");
    EXPECT_TRUE(FieldFileClose(hFile));
  }
  EXPECT_TRUE(FieldFileReplace(sPath.c_str(), sOld.c_str()));
  EXPECT_EQ(Text(sOld), "one\ntwo\n");
  EXPECT_EQ(Text(sPath), "");
  remove(sOld.c_str());
}

TEST(FieldServices, FileInAMissingFolderIsNotOpened) {
  const std::string sPath = testing::TempDir() + "fennick_no_such_folder/x.txt";
  EXPECT_EQ(FieldFileOpenAppend(sPath.c_str()), nullptr);
  EXPECT_EQ(FieldFileOpenAppend(nullptr), nullptr);
  EXPECT_FALSE(FieldFileWrite(nullptr, "x", 1));
  EXPECT_FALSE(FieldFileClose(nullptr));
  EXPECT_FALSE(FieldFileReplace(sPath.c_str(), (sPath + ".1").c_str()));
}

TEST(FieldServices, ThreadIdsTellThreadsApart) {
  const DWORD dwMine = FieldCurrentThreadId();
  DWORD dwOther = dwMine;
  std::thread([&] { dwOther = FieldCurrentThreadId(); }).join();
  EXPECT_NE(dwMine, 0u);
  EXPECT_NE(dwOther, dwMine);
  EXPECT_EQ(FieldCurrentThreadId(), dwMine);
}

TEST(FieldServices, LocalTimeIsATime) {
  tWallClock tNow{};
  FieldLocalTime(&tNow);
  EXPECT_GE(tNow.nYear, 2024);
  EXPECT_GE(tNow.nMonth, 1);
  EXPECT_LE(tNow.nMonth, 12);
  EXPECT_GE(tNow.nDay, 1);
  EXPECT_LE(tNow.nDay, 31);
  EXPECT_LE(tNow.nHour, 23);
  EXPECT_LE(tNow.nMinute, 59);
  EXPECT_LE(tNow.nSecond, 60);
  EXPECT_LE(tNow.nMillisecond, 999);
}

TEST(FieldServices, LibraryFolderIsWhereTheProgramLies) {
  char szFolder[512];
  const size_t ulLength = FieldLibraryFolder(szFolder, sizeof(szFolder));
  ASSERT_GT(ulLength, 0u);
  EXPECT_EQ(strlen(szFolder), ulLength);
  EXPECT_TRUE(szFolder[ulLength - 1] == '/' || szFolder[ulLength - 1] == '\\') << szFolder;
  // The folder is there: a file can be made in it.
  const std::string sProbe = std::string(szFolder) + "fennick_field_services_probe.txt";
  HANDLE hFile = FieldFileOpenAppend(sProbe.c_str());
  ASSERT_NE(hFile, nullptr) << sProbe;
  EXPECT_TRUE(FieldFileClose(hFile));
  remove(sProbe.c_str());
  char szSmall[2];
  EXPECT_EQ(FieldLibraryFolder(szSmall, sizeof(szSmall)), 0u);
  EXPECT_STREQ(szSmall, "");
}

}  // namespace
