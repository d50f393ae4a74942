// The board's version table (KQZDATA.DAT in the main directory): one version slot for each of the
// board's tools, this program's among them.
#ifndef TOVAK_BBSDATA_VERSION_TABLE_H_
#define TOVAK_BBSDATA_VERSION_TABLE_H_

#include <array>

#include "bbsdata/record.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

struct VersionTableRecordTag;  // tags the fields below as this record's
using VersionTableRecord = Record<261, VersionTableRecordTag>;

namespace version_table {

// KQZDATA.DAT, record 1: a 6-character field and seventeen 15-character version slots; slot k lies
// at 6 + 15 * (k - 1).
inline constexpr auto kVersionTableLayout = std::to_array<Field>({
    {0, 6, FieldKind::kText, ""},
    {6, 195, FieldKind::kRaw, ""},                // char[15] x 13: slots 1 to 13
    {201, 15, FieldKind::kText, "TovakVersion"},  // slot 14
    {216, 45, FieldKind::kRaw, ""},               // char[15] x 3: slots 15 to 17
});
static_assert(IsPackedLayout(kVersionTableLayout, VersionTableRecord::kSize));
inline constexpr TextField<VersionTableRecord> kTovakVersion =
    FieldNamed(kVersionTableLayout, "TovakVersion");

}  // namespace version_table

// <MainDir>\KQZDATA.DAT.
std::string VersionTableFile(const SysPathsRecord& paths);

// Stamps the program version into slot 14 of KQZDATA.DAT in the main directory, creating the file
// when missing; every other byte stays. Failures are only logged.
void UpdateKQZDat(const SysPathsRecord& paths);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_VERSION_TABLE_H_
