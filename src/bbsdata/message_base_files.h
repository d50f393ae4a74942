// The names of a message base's files: <db>.DAT holds the headers and <db>.BIN the texts, both in
// the message base directory.
#ifndef TOVAK_BBSDATA_MESSAGE_BASE_FILES_H_
#define TOVAK_BBSDATA_MESSAGE_BASE_FILES_H_

#include <string>

namespace tovak {

inline constexpr char kBaseHeaderExtension[] = ".DAT";
inline constexpr char kBaseTextExtension[] = ".BIN";

// True when `path` ends in .DAT, in any letter case.
bool IsBaseHeaderFile(const std::string& path);

// The .BIN beside a .DAT, its extension all lower case when the .DAT's is, else upper case.
std::string BaseTextFileOf(const std::string& dat_path);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_MESSAGE_BASE_FILES_H_
