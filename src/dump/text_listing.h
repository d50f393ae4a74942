// tovak-dump's plain listing: each message's named header fields and its text, for an operator
// reading what was posted, followed by the findings of the check.
#ifndef TOVAK_DUMP_TEXT_LISTING_H_
#define TOVAK_DUMP_TEXT_LISTING_H_

#include <string>

#include "dump/output.h"

namespace tovak::dump {

// Lists the messages of `path` to `out`, then the check's findings and its summary line. Answers
// the exit status as WriteJsonDocument does.
int WriteTextListing(const std::string& path, const Output& out, std::string* error);

// "YYYY-MM-DD hh:mm:ss UTC" for seconds since 1970.
std::string UtcText(int32_t seconds);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_TEXT_LISTING_H_
