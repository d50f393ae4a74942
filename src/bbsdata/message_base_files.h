// The files a post goes into: <db>.DAT holds the headers and <db>.BIN the texts, both in the
// message base directory; the spool file (SPOOL.NET, or VALIDATE.0 for a database whose posts are
// validated first) in the data directory holds each header followed by its text.
#ifndef TOVAK_BBSDATA_MESSAGE_BASE_FILES_H_
#define TOVAK_BBSDATA_MESSAGE_BASE_FILES_H_

#include <cstdint>
#include <string>

#include "bbsdata/sys_paths.h"

namespace tovak {

struct MessagePaths {
  std::string dat;    // <MessageBaseDir>\<db>.DAT
  std::string bin;    // <MessageBaseDir>\<db>.BIN
  std::string spool;  // <DataDir>\SPOOL.NET, or <DataDir>\VALIDATE.0 when the database validates
};

// `db` is the /DB value (trimmed) in the board's code page, the text compared with DatabaseName;
// `validate_flag` is the database's ValidateFlag.
MessagePaths MessageBasePaths(const SysPathsRecord& paths, const std::string& db,
                              int16_t validate_flag);

inline constexpr char kBaseHeaderExtension[] = ".DAT";
inline constexpr char kBaseTextExtension[] = ".BIN";

// True when `path` ends in .DAT, in any letter case.
bool IsBaseHeaderFile(const std::string& path);

// True when `path` ends in .BIN, in any letter case.
bool IsBaseTextFile(const std::string& path);

// The .BIN beside a .DAT, its extension all lower case when the .DAT's is, else upper case.
std::string BaseTextFileOf(const std::string& dat_path);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_MESSAGE_BASE_FILES_H_
