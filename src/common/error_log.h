// The board's shared error log: one line per caught failure, appended, never rewritten.
#ifndef TOVAK_COMMON_ERROR_LOG_H_
#define TOVAK_COMMON_ERROR_LOG_H_

#include <string>

namespace tovak {

inline constexpr char kErrorLogFile[] = "KQZERROR.LOG";

// Appends "<Ddd yyyy-mm-dd hh:nn:ss> <program> v<version>  <module> <procedure> - <description>"
// and CR LF to `log_file`. The version is kept as passed; the other pieces are trimmed. Control
// bytes in any piece (a subject or a name read from a board file may hold CR LF) are written in
// caret notation, CR as "^M", so that every entry stays one line. Never fails outward: false when
// the line could not be written.
bool LogError(const std::string& procedure_name, const std::string& version,
              const std::string& module_name, const std::string& description,
              const std::string& log_file);

}  // namespace tovak

#endif  // TOVAK_COMMON_ERROR_LOG_H_
