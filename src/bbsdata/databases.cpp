// The database table: finding a database by name and reading its record.
#include "bbsdata/databases.h"

#include <string>

#include "bbsdata/board_files.h"
#include "bbsdata/field_match.h"
#include "common/strings.h"
#include "platform/text_case.h"

namespace tovak {

// Every lookup in this file builds the table path through this function from the main directory of
// `paths`, so the two functions below always read the same file.
std::string DatabaseFile(const SysPathsRecord& paths) {
  return DirPath(paths, sys_paths::kMainDir, board_files::kDatabaseTable);
}

// The key is trimmed and upper-cased once, then records are scanned in file order; the callback
// returns true on the first match, so a later record with the same name is never reported.
int32_t FindDatabaseNo(const SysPathsRecord& paths, std::string_view name, ErrorFlag* flag,
                       DatabaseRecord* found_record) {
  // The flag is cleared first, so a caller's old value never survives a successful scan; only a
  // failed scan sets it again.
  if (flag != nullptr) *flag = 0;
  // Record numbers start at 1, so 0 means both "no match" and "the table could not be read".
  int32_t found = 0;
  const std::string key = platform::UpperCase(Trim(name));
  // Record bytes are folded through the same upper-case mapping as the key, so accented letters of
  // the board's code page compare without regard to case.
  const CaseTable upper = MakeCaseTable(platform::UpperCase);
  ScanRecordsOrFail<DatabaseRecord>(
      DatabaseFile(paths),
      [&](int32_t number, const DatabaseRecord& database) {
        // All 8 characters take part: a NUL inside the name is not padding.
        if (!TrimmedFieldEquals(database, databases::kDatabaseName, key, upper)) {
          return false;
        }
        found = number;
        if (found_record != nullptr) *found_record = database;
        return true;
      },
      "FindDatabaseNo", kModuleNelb, flag);
  return found;
}

DatabaseRecord GetDatabaseCfg(const SysPathsRecord& paths, int32_t number, ErrorFlag* flag) {
  if (flag != nullptr) *flag = 0;
  // The record starts zeroed and is returned as it is when the read fails.
  DatabaseRecord database;
  ReadRecordOrFail(DatabaseFile(paths), number, &database, "GetDatabaseCfg", kModuleNelb, flag);
  return database;
}

}  // namespace tovak
