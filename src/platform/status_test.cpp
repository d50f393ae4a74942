// The short texts of the causes, fixed whatever the locale.
#include "platform/status.h"

#include <gtest/gtest.h>

namespace tovak::platform {
namespace {

TEST(StatusTest, EachCauseHasOneFixedShortText) {
  const struct {
    Status status;
    const char* text;
  } cases[] = {
      {Status(), "OK"},
      {Status(Cause::kFileNotFound, 2), "File not found"},
      {Status(Cause::kPathNotFound, 3), "Path not found"},
      {Status(Cause::kPermissionDenied, 5), "Permission denied"},
      {Status(Cause::kDiskFull, 112), "Disk full"},
      {Status(Cause::kLocked, 32), "Locked by another program"},
      {Status(Cause::kTooManyOpenFiles, 24), "Too many open files"},
      {Status(Cause::kOther, 1117), "System error 1117"},
      {Status(Cause::kOther, -1), "System error -1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.ToString(), c.text);
    EXPECT_EQ(c.status.ok(), c.status.cause() == Cause::kNone);
  }
}

TEST(StatusTest, TheLineNamesTheStepAndTheFileBesideTheCause) {
  const struct {
    Status status;
    const char* line;
  } cases[] = {
      {Status(Cause::kDiskFull, 28).Of("write", "C:\\BBS\\GENERAL.DAT"),
       "Cannot write C:\\BBS\\GENERAL.DAT: Disk full"},
      {Status(Cause::kOther, 1117).Of("flush", "/bbs/USERFILE.DAT"),
       "Cannot flush /bbs/USERFILE.DAT: System error 1117"},
      // A step refused where the system reported nothing: the line stops at the file.
      {Status().Of("measure", "/bbs/GENERAL.BIN"), "Cannot measure /bbs/GENERAL.BIN"},
      // No step named: the cause alone, as before.
      {Status(Cause::kLocked, 33), "Locked by another program"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.status.Message(), c.line);

  // Naming the step changes neither the cause nor the code, and a success stays one.
  const Status said = Status(Cause::kPermissionDenied, 13).Of("open", "/bbs/STATKORB.DAT");
  EXPECT_EQ(said.cause(), Cause::kPermissionDenied);
  EXPECT_EQ(said.code(), 13);
  EXPECT_EQ(said.step(), "open");
  EXPECT_EQ(said.path(), "/bbs/STATKORB.DAT");
  EXPECT_TRUE(Status().Of("open", "/bbs/STATKORB.DAT").ok());
}

}  // namespace
}  // namespace tovak::platform
