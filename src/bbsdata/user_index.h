// The handle index (USERFILE.IDX in the data directory): the users' handles and their user
// numbers, in no order the program relies on.
#ifndef TOVAK_BBSDATA_USER_INDEX_H_
#define TOVAK_BBSDATA_USER_INDEX_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

struct HandleIndexRecordTag;  // tags the fields below as this record's
using HandleIndexRecord = Record<82, HandleIndexRecordTag>;

namespace user_index {

// USERFILE.IDX, one record per entry.
inline constexpr auto kHandleIndexLayout = std::to_array<Field>({
    {0, 40, FieldKind::kText, ""},
    {40, 40, FieldKind::kText, "Handle"},
    {80, 2, FieldKind::kInt16, "UserNumber"},
});
static_assert(IsPackedLayout(kHandleIndexLayout, HandleIndexRecord::kSize));
inline constexpr TextField<HandleIndexRecord> kHandle = FieldNamed(kHandleIndexLayout, "Handle");
inline constexpr Int16Field<HandleIndexRecord> kUserNumber =
    FieldNamed(kHandleIndexLayout, "UserNumber");

}  // namespace user_index

// <DataDir>\USERFILE.IDX.
std::string HandleIndexFile(const SysPathsRecord& paths);

// The user number of the first index record whose handle equals `handle`, both trimmed of spaces
// and compared without regard to letter case (the board's code page, accented letters too). The
// number is returned as stored, zero or negative included. 0 when nothing matches, and on failure
// (a missing index).
int32_t FindHandle(const SysPathsRecord& paths, std::string_view handle, ErrorFlag* flag);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_USER_INDEX_H_
