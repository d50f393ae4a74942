// The database table (DATABASE.CFG in the main directory): one record per message database, the
// record number being the database's position in the file.
#ifndef TOVAK_BBSDATA_DATABASES_H_
#define TOVAK_BBSDATA_DATABASES_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

struct DatabaseRecordTag;  // tags the fields below as this record's
using DatabaseRecord = Record<131, DatabaseRecordTag>;

namespace databases {

// DATABASE.CFG. Rows marked "x n" are n consecutive fields of that type, carried as bytes.
inline constexpr auto kDatabaseLayout = std::to_array<Field>({
    {0, 8, FieldKind::kText, "DatabaseName"},
    {8, 32, FieldKind::kText, ""},
    {40, 32, FieldKind::kText, ""},
    {72, 2, FieldKind::kInt16, ""},
    {74, 1, FieldKind::kText, ""},
    {75, 8, FieldKind::kRaw, ""},  // int16 x 4
    {83, 4, FieldKind::kRaw, ""},  // 4-byte value
    {87, 2, FieldKind::kInt16, "TaglineNumber"},
    {89, 2, FieldKind::kInt16, "PosterNameMode"},
    {91, 6, FieldKind::kRaw, ""},  // int16 x 3
    {97, 2, FieldKind::kInt16, "ValidateFlag"},
    {99, 4, FieldKind::kRaw, ""},  // int16 x 2
    {103, 1, FieldKind::kText, ""},
    {104, 27, FieldKind::kText, ""},
});
static_assert(IsPackedLayout(kDatabaseLayout, DatabaseRecord::kSize));
// Also the base name of the database's message files.
inline constexpr TextField<DatabaseRecord> kDatabaseName =
    FieldNamed(kDatabaseLayout, "DatabaseName");
// Above 0: the tagline file TAGLINE.<n> appended to every post; 0 or less: none.
inline constexpr Int16Field<DatabaseRecord> kTaglineNumber =
    FieldNamed(kDatabaseLayout, "TaglineNumber");
// 1: post under the RealName; 2: as "Anonymous"; any other value: under the Handle.
inline constexpr Int16Field<DatabaseRecord> kPosterNameMode =
    FieldNamed(kDatabaseLayout, "PosterNameMode");
// 1: the copy of a post goes to VALIDATE.0; any other value: to SPOOL.NET.
inline constexpr Int16Field<DatabaseRecord> kValidateFlag =
    FieldNamed(kDatabaseLayout, "ValidateFlag");

}  // namespace databases

// <MainDir>\DATABASE.CFG.
std::string DatabaseFile(const SysPathsRecord& paths);

// The position of the first database whose name equals `name`, both trimmed of spaces and
// compared in upper case (the board's code page, accented letters too). A name longer than 8
// characters never matches. 0 when nothing matches, and on failure (a missing DATABASE.CFG).
// With `found`, the matching record is handed out too, as GetDatabaseCfg would read it: the table
// is then opened once for both.
int32_t FindDatabaseNo(const SysPathsRecord& paths, std::string_view name, ErrorFlag* flag,
                       DatabaseRecord* found = nullptr);

// Record `number` of DATABASE.CFG; what lies past the end of the file reads as zero bytes. Zeroed
// on failure (a missing file, a number below 1).
DatabaseRecord GetDatabaseCfg(const SysPathsRecord& paths, int32_t number, ErrorFlag* flag);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_DATABASES_H_
