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

}  // namespace
}  // namespace tovak::platform
