// The process's identity as the error log names it.
#include "platform/process.h"

#include <gtest/gtest.h>

namespace tovak::platform {
namespace {

// The test program is tovak_tests (tovak_tests.exe on Windows): no directory, no extension.
TEST(ProcessTest, ProgramNameIsTheBareExecutableName) {
  SetProcessArguments(0, nullptr);  // no recorded argv: the name comes from the executable itself
  EXPECT_EQ(ProgramName(), "tovak_tests");
}

}  // namespace
}  // namespace tovak::platform
