// The JSON document as a script reads it: parsed back, with the board's bytes as UTF-8, the
// problems, and null for a text the file does not hold.
#include "dump/json_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/fixture_board.h"
#include "tests/message_files.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::dump {
namespace {

using nlohmann::json;

struct Written {
  int status = -1;
  std::string text;
  std::string error;
};

Written Write(const std::string& path) {
  Written w;
  // Every piece passed to the output is appended, since text pieces are written without their
  // quotes and only the joined string parses.
  w.status = WriteJsonDocument(
      path, [&w](std::string_view s) { w.text += s; }, &w.error);
  return w;
}

TEST(JsonWriterTest, BaseWithEveryFieldTheTextAsUtf8AndItsProblems) {
  ScopedTempDir dir;
  // Windows-1252: e acute, euro sign, an undefined byte, a NUL.
  const std::string text("Caf\xE9 \x80 5\r\n\x81", 11);
  BaseBytes base = BaseOf({text, std::string("x\0y", 3)});
  // A third message whose text lies outside the .BIN: it is the one problem, reported on message
  // 3, the reason for kStatusDamaged, and its "text" is null.
  base.dat += MessageHeaderBytes(500, 10, 44, "Gone");  // lies outside the .BIN
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.DAT"), base.dat));
  ASSERT_TRUE(WriteFileBytes(dir.File("GENERAL.BIN"), base.bin));

  const Written w = Write(dir.File("GENERAL.DAT"));
  EXPECT_EQ(w.status, kStatusDamaged);
  const json doc = json::parse(w.text);
  EXPECT_EQ(doc["file"], dir.File("GENERAL.DAT"));
  EXPECT_EQ(doc["kind"], "base");
  EXPECT_EQ(doc["text_file"], dir.File("GENERAL.BIN"));
  EXPECT_EQ(doc["summary"], json::parse(R"({"messages":3,"problems":1,"warnings":0})"));
  ASSERT_EQ(doc["problems"].size(), 1u);
  EXPECT_EQ(doc["problems"][0]["message"], 3);
  EXPECT_EQ(doc["problems"][0]["severity"], "problem");

  const json& messages = doc["messages"];
  ASSERT_EQ(messages.size(), 3u);
  const json& first = messages[0];
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["header"], json::parse(R"({
      "UserNumber": 1, "PosterName": "Sysop", "SystemId": "1234", "Timestamp": 1372442709,
      "SequenceNumber": 42, "Subject": "Test", "DateText": "Fri Jun 28, 2013 14:05:09 -0400",
      "DatabaseName": "GENERAL", "TextOffset": 1, "TextLength": 11})"));
  EXPECT_EQ(first["unnamed_fields"]["248"], 1);
  EXPECT_EQ(first["unnamed_fields"]["48"], "");
  // The field at offset 494 is raw bytes shown as hex, two digits a byte, so 24 zero bytes read as
  // 48 '0's.
  EXPECT_EQ(first["unnamed_fields"]["494"], std::string(48, '0'));
  EXPECT_EQ(first["text"], "Caf\xC3\xA9 \xE2\x82\xAC 5\r\n\xC2\x81");
  // "byte" is 1-based: a text at the .BIN's first byte reads 1.
  EXPECT_EQ(first["text_position"],
            json({{"file", dir.File("GENERAL.BIN")}, {"byte", 1}, {"length", 11}}));
  EXPECT_EQ(messages[1]["text"], std::string("x\0y", 3));
  EXPECT_EQ(messages[2]["header"]["Subject"], "Gone");
  EXPECT_TRUE(messages[2]["text"].is_null());
}

TEST(JsonWriterTest, SpoolTextsArePlacedInTheSpoolItself) {
  ScopedTempDir dir;
  std::string spool = SpoolOf({"one\r\n", "two\r\n"});
  // Dropping the last byte leaves the second text 4 of its 5 bytes, so that text is null and the
  // file is damaged.
  spool.resize(spool.size() - 1);  // the last entry is torn
  ASSERT_TRUE(WriteFileBytes(dir.File("SPOOL.NET"), spool));
  const Written w = Write(dir.File("SPOOL.NET"));
  EXPECT_EQ(w.status, kStatusDamaged);
  const json doc = json::parse(w.text);
  EXPECT_EQ(doc["kind"], "spool");
  // Each header takes 582 bytes before its text, so the first text starts at byte 583 and the
  // second at 583 + 5 + 582.
  EXPECT_EQ(doc["messages"][0]["text_position"]["byte"], 583);
  EXPECT_EQ(doc["messages"][0]["text"], "one\r\n");
  EXPECT_EQ(doc["messages"][1]["text_position"]["byte"], 583 + 5 + 582);
  EXPECT_TRUE(doc["messages"][1]["text"].is_null());
  EXPECT_EQ(doc["problems"][0]["what"],
            "torn entry of message 43 of GENERAL, subject \"Test\", 586 bytes from byte 588: the "
            "text is cut short, 4 of 5 bytes; --repair drops them: its base is looked at only in "
            "the board's main folder; check it there; by hand, where the repair cannot run: cut "
            "the file to its first 587 bytes");
}

TEST(JsonWriterTest, NothingIsWrittenForAFileThatCannotBeOpened) {
  ScopedTempDir dir;
  const Written w = Write(dir.File("MISSING.DAT"));
  EXPECT_EQ(w.status, kStatusUnreadable);
  // Nothing at all is written, since both readers are opened before the head goes out.
  EXPECT_EQ(w.text, "");
  EXPECT_EQ(w.error, dir.File("MISSING.DAT") + ": no such file");
}

}  // namespace
}  // namespace tovak::dump
