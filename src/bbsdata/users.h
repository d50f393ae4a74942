// The user file (USERFILE.DAT in the data directory): one record per user, the user number being
// the record number.
#ifndef TOVAK_BBSDATA_USERS_H_
#define TOVAK_BBSDATA_USERS_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"
#include "platform/run_lock.h"

namespace tovak {

struct UserRecordTag;  // tags the fields below as this record's
using UserRecord = Record<1048, UserRecordTag>;

namespace users {

// USERFILE.DAT. Rows marked "x n" are n consecutive fields of that type, carried as bytes. The
// record is written back whole, so every field this program does not use keeps its bytes.
inline constexpr auto kUserLayout = std::to_array<Field>({
    {0, 40, FieldKind::kText, "Handle"},
    {40, 40, FieldKind::kText, "RealName"},
    {80, 40, FieldKind::kText, ""},
    {120, 32, FieldKind::kText, ""},
    {152, 3, FieldKind::kText, ""},
    {155, 10, FieldKind::kText, ""},
    {165, 24, FieldKind::kRaw, ""},  // char[12] x 2
    {189, 8, FieldKind::kText, ""},
    {197, 2, FieldKind::kInt16, ""},
    {199, 40, FieldKind::kText, ""},
    {239, 4, FieldKind::kRaw, ""},  // 4-byte value
    {243, 80, FieldKind::kText, ""},
    {323, 2, FieldKind::kInt16, ""},
    {325, 8, FieldKind::kRaw, ""},   // 4-byte value x 2
    {333, 10, FieldKind::kRaw, ""},  // int16 x 5
    {343, 26, FieldKind::kText, ""},
    {369, 4, FieldKind::kRaw, ""},  // 4-byte value
    {373, 2, FieldKind::kInt16, ""},
    {375, 6, FieldKind::kText, ""},
    {381, 4, FieldKind::kRaw, ""},    // int16 x 2
    {385, 8, FieldKind::kRaw, ""},    // 4-byte value x 2
    {393, 6, FieldKind::kRaw, ""},    // int16 x 3
    {399, 7, FieldKind::kRaw, ""},    // char[1] x 7
    {406, 96, FieldKind::kRaw, ""},   // char[12] x 8
    {502, 320, FieldKind::kRaw, ""},  // char[160] x 2
    {822, 16, FieldKind::kRaw, ""},   // 4-byte value x 4
    {838, 4, FieldKind::kInt32, "PostCount"},
    {842, 8, FieldKind::kRaw, ""},  // 4-byte value x 2
    {850, 2, FieldKind::kInt16, ""},
    {852, 4, FieldKind::kInt32, "PostValueTotal"},
    {856, 16, FieldKind::kText, ""},
    {872, 1, FieldKind::kText, ""},
    {873, 3, FieldKind::kText, ""},
    {876, 4, FieldKind::kText, ""},
    {880, 22, FieldKind::kText, ""},
    {902, 12, FieldKind::kRaw, ""},  // char[6] x 2
    {914, 4, FieldKind::kRaw, ""},   // 4-byte value
    {918, 2, FieldKind::kInt16, ""},
    {920, 128, FieldKind::kText, ""},
});
static_assert(IsPackedLayout(kUserLayout, UserRecord::kSize));
inline constexpr TextField<UserRecord> kHandle = FieldNamed(kUserLayout, "Handle");
// The user's personal name, as opposed to the handle.
inline constexpr TextField<UserRecord> kRealName = FieldNamed(kUserLayout, "RealName");
// Raised by 1 for every post.
inline constexpr Int32Field<UserRecord> kPostCount = FieldNamed(kUserLayout, "PostCount");
// Raised by the configuration's PostValue for every post.
inline constexpr Int32Field<UserRecord> kPostValueTotal = FieldNamed(kUserLayout, "PostValueTotal");

}  // namespace users

// <DataDir>\USERFILE.DAT, which also carries the run lock.
std::string UserFile(const SysPathsRecord& paths);

// Whole records in USERFILE.DAT, without opening it; 0 when the file is missing or on failure.
int32_t GetUserCount(const SysPathsRecord& paths);

// Record `user_number` of USERFILE.DAT; what lies past the end of the file reads as zero bytes.
// Zeroed on failure (a missing file, a number below 1).
UserRecord GetUser(const SysPathsRecord& paths, int32_t user_number, ErrorFlag* flag);
// The same record, read through the run lock held on USERFILE.DAT instead of a new open of it;
// logged as GetUser logs.
UserRecord GetUser(const platform::RunLock& lock, int32_t user_number, ErrorFlag* flag);

// Writes `user` whole as record `user_number`, creating the file when missing; no other byte of
// the file changes. False on failure (a number below 1 included), with `*flag` (when given) set as
// the readers set it.
bool PutUser(const SysPathsRecord& paths, int32_t user_number, const UserRecord& user,
             ErrorFlag* flag = nullptr);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_USERS_H_
