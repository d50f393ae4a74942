// The record accessors refuse a field of another kind or width: named fields when the program
// compiles, rows of a layout table when they are used.
#include "bbsdata/record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "bbsdata/databases.h"
#include "bbsdata/message_header.h"
#include "bbsdata/users.h"

namespace tovak {
namespace {

template <typename R, typename F>
concept ReadsAsInt32 = requires(const R& r, const F& f) {
  r.Int32(f);
};
template <typename R, typename F>
concept ReadsAsInt16 = requires(const R& r, const F& f) {
  r.Int16(f);
};
template <typename R, typename F>
concept ReadsAsText = requires(const R& r, const F& f) {
  r.Text(f);
};
template <typename R, typename F>
concept TakesInt32 = requires(R& r, const F& f) {
  r.SetInt32(f, 0);
};

static_assert(ReadsAsInt32<UserRecord, decltype(users::kPostCount)>);
static_assert(!ReadsAsInt32<UserRecord, decltype(users::kHandle)>);
static_assert(!TakesInt32<UserRecord, decltype(users::kHandle)>);
static_assert(!ReadsAsInt16<MessageHeaderRecord, decltype(message_header::kTextOffset)>);
static_assert(!ReadsAsText<MessageHeaderRecord, decltype(message_header::kMarker)>);
static_assert(ReadsAsText<MessageHeaderRecord, decltype(message_header::kSubject)>);
// Both 8-byte text fields: only the record in the field's type tells them apart.
static_assert(ReadsAsText<MessageHeaderRecord, decltype(message_header::kDatabaseName)>);
static_assert(!ReadsAsText<MessageHeaderRecord, decltype(databases::kDatabaseName)>);
static_assert(!ReadsAsText<DatabaseRecord, decltype(message_header::kDatabaseName)>);

TEST(RecordTest, LayoutRowsReadAtRunTimeUseTheirOwnKind) {
  // Rows taken from a table in a loop carry no kind in their type: they are checked when used.
  MessageHeaderRecord r;
  for (const Field& f : message_header::kMessageHeaderLayout) {
    if (f.kind == FieldKind::kText) r.SetText(f, "x");
    if (f.kind == FieldKind::kInt32) r.SetInt32(f, -2);
  }
  EXPECT_EQ(r.Text(message_header::kSubject), "x" + std::string(63, ' '));
  EXPECT_EQ(r.Int32(message_header::kTextLength), -2);
  EXPECT_EQ(r.Int16(message_header::kMarker), 0);
}

#if GTEST_HAS_DEATH_TEST
TEST(RecordDeathTest, ARowOfAnotherKindOrPastTheEndStopsTheProgram) {
  MessageHeaderRecord r;
  const Field text_row = message_header::kMessageHeaderLayout[2];  // PosterName
  EXPECT_DEATH(r.Int32(text_row), "PosterName");
  const Field past_end{580, 4, FieldKind::kInt32, "PastEnd"};
  EXPECT_DEATH(r.SetInt32(past_end, 1), "PastEnd");
}
#endif

}  // namespace
}  // namespace tovak
