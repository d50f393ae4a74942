// tovak-dump --json: one JSON document for a base or spool file, written as a stream so that
// memory does not grow with the file: the problems first (from a checking pass), then the
// messages one at a time, each text converted from Windows-1252 to UTF-8 piece by piece.
#ifndef TOVAK_DUMP_JSON_WRITER_H_
#define TOVAK_DUMP_JSON_WRITER_H_

#include <string>

#include "dump/checks.h"
#include "dump/output.h"

namespace tovak::dump {

// Writes the document for `path` to `out` and answers the exit status: kStatusWhole or
// kStatusDamaged; kStatusUnreadable with `*error` set when a file cannot be read, in which case
// nothing was written if it could not be opened, and an incomplete document if a read failed on
// the way.
//
// {"file": ..., "kind": "base"|"spool", "text_file": ...,
//  "problems": [{"file", "message" (0: the file as a whole), "severity": "problem"|"warning",
//                "what"}, ...],
//  "summary": {"messages", "problems", "warnings"},
//  "messages": [{"number", "header": {every named field}, "unnamed_fields": {offset: value},
//                "text_position": {"file", "byte" (1-based), "length"},
//                "text": the text, or null when it does not lie whole in the file}, ...]}
int WriteJsonDocument(const std::string& path, const Output& out, std::string* error);

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_JSON_WRITER_H_
