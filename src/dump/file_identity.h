// Whether a file named to tovak-dump is plainly something other than a message base or spool file,
// so that a check does not report another of the board's files as a damaged base.
#ifndef TOVAK_DUMP_FILE_IDENTITY_H_
#define TOVAK_DUMP_FILE_IDENTITY_H_

#include <string>

namespace tovak::dump {

// What `path` is when it is plainly no message base or spool file: one of the board's other files
// by its name (USERFILE.DAT, DATABASE.CFG, ...), or a file whose first record cannot be a
// message header (a text position below 1 or a negative text length, where the bytes are not all
// NUL as a power cut leaves them). A file named neither as a base (.DAT) nor as a spool
// (SPOOL.NET, VALIDATE.<n>) must also start as a spool does: a whole header whose text lies whole
// after it. Empty when it may be one, or cannot be read (the reader says why).
std::string NotMessagesWhy(const std::string& path);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_FILE_IDENTITY_H_
