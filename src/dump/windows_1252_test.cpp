// The dump's JSON takes every byte of the board's text through the code page table.
#include "platform/windows_1252.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace tovak::dump {
namespace {

TEST(Windows1252Test, EveryByteGivesTextTheJsonLibraryWritesWithoutComplaint) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = platform::Windows1252ToUtf8(all);
  // dump() throws on bytes that are not UTF-8; with the strict handler that is the check.
  const std::string dumped = nlohmann::json(utf8).dump(-1, ' ', false);
  EXPECT_EQ(nlohmann::json::parse(dumped).get<std::string>(), utf8);
}

}  // namespace
}  // namespace tovak::dump
