// What the Windows file layer adds to the seam: the hidden, system and read-only attributes as
// the file system keeps them, drives, and the console on redirected handles in a child process.
// Our headers come first: <windows.h> would rename the declaration of our FirstMatchingEntry.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/console_io.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

TEST(Win32FileSystemTest, HiddenAndSystemFilesQualifyOnlyWithTheirBit) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("h.txt"), "x"));
  ASSERT_TRUE(WriteFileBytes(dir.File("s.dat"), "x"));
  ASSERT_TRUE(SetFileAttributesA(dir.File("h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(dir.File("s.dat").c_str(), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_EQ(FileAttributes(dir.File("h.txt")).value_or(0) & kAttrHidden, kAttrHidden);
  ASSERT_EQ(FileAttributes(dir.File("s.dat")).value_or(0) & kAttrSystem, kAttrSystem);

  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), kAttrArchive), "");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), kAttrHidden), "h.txt");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), 39), "h.txt");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.dat"), kAttrArchive | kAttrHidden), "");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.dat"), kAttrSystem), "s.dat");
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.dat"), 39), "s.dat");
}

// The causes the system gives, in the short words of the error log: a missing file or folder, a
// folder opened as a file, the read-only attribute, and another program's handle that shares
// nothing. (Under wine as root the read-only attribute stops a removal but not a write.)
TEST(Win32FileSystemTest, EachCauseHasItsShortText) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("ro.dat"), "x"));
  ASSERT_TRUE(WriteFileBytes(dir.File("held.dat"), "x"));
  ASSERT_TRUE(SetFileAttributesA(dir.File("ro.dat").c_str(), FILE_ATTRIBUTE_READONLY));
  const HANDLE held = CreateFileA(dir.File("held.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const struct {
    std::string path;
    OpenMode mode;
    const char* text;
  } cases[] = {
      {dir.File("none.dat"), OpenMode::kRead, "File not found"},
      {dir.File("none\\x.dat"), OpenMode::kRead, "Path not found"},
      {dir.File("none\\x.dat"), OpenMode::kReadWrite, "Path not found"},
      {dir.path(), OpenMode::kRead, "Permission denied"},
      {dir.File("held.dat"), OpenMode::kRead, "Locked by another program"},
      {dir.File("held.dat"), OpenMode::kReadWrite, "Locked by another program"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    File file;
    EXPECT_EQ(file.Open(c.path, c.mode).ToString(), c.text);
  }
  EXPECT_EQ(RemoveFile(dir.File("ro.dat")).ToString(), "Permission denied");
  EXPECT_EQ(RemoveFile(dir.File("held.dat")).ToString(), "Locked by another program");
  EXPECT_EQ(ChangeDirectory(dir.File("none")).ToString(), "Path not found");
  CloseHandle(held);
  ASSERT_TRUE(SetFileAttributesA(dir.File("ro.dat").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST(Win32FileSystemTest, ReadOnlyAttributeNeverExcludesAFile) {
  ScopedTempDir dir;
  ASSERT_TRUE(WriteFileBytes(dir.File("r.txt"), "x"));
  ASSERT_TRUE(SetFileAttributesA(dir.File("r.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(FileAttributes(dir.File("r.txt")).value_or(0) & kAttrReadOnly, kAttrReadOnly);
  EXPECT_EQ(FirstMatchingEntry(dir.File("*.txt"), 0), "r.txt");
  SetFileAttributesA(dir.File("r.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32FileSystemTest, DriveLettersSelectDrives) {
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  EXPECT_TRUE(ChangeDrive('c'));
  EXPECT_FALSE(ChangeDrive('?'));
  SetCurrentDirectoryA(before);
}

// The console sequence of a run, in a child started with its output redirected to a file. The
// child is this test program again, told by the environment what to do before any test runs.
constexpr char kChildVariable[] = "TOVAK_CONSOLE_CHILD";

const bool kChildRun = [] {
  if (std::getenv(kChildVariable) == nullptr) return false;
  ConsoleOpen();
  ConsoleWriteBytes("\r\nbanner\r\n", 10);
  ConsoleWriteBytes(ConsoleFlushInput() ? "T\r\n" : "F\r\n", 3);
  ConsoleRestore();
  ExitProcessWith(0);
}();

TEST(Win32ConsoleTest, RedirectedOutputGetsTheBytesAndTheExitCodeIsZero) {
  ASSERT_FALSE(kChildRun);
  ScopedTempDir dir;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA(dir.File("out.txt").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(out, INVALID_HANDLE_VALUE);
  ASSERT_NE(in, INVALID_HANDLE_VALUE);

  char self[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  std::string command = std::string("\"") + self + "\" --gtest_filter=None";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process = {};
  SetEnvironmentVariableA(kChildVariable, "1");
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  CloseHandle(out);
  CloseHandle(in);
  ASSERT_TRUE(started);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 99;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  EXPECT_EQ(exit_code, 0u);
  // Redirected input is no console: the flush is refused.
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "\r\nbanner\r\nF\r\n");
}

}  // namespace
}  // namespace tovak::platform
