// The posting run: configuration, options, poster and database, body, header, the three files,
// the counters, and the closing line.
#ifndef TOVAK_POSTING_POSTING_RUN_H_
#define TOVAK_POSTING_POSTING_RUN_H_

#include <string>

#include "platform/run_lock.h"
#include "posting/outcome.h"

namespace tovak {

// Runs everything after the version check on the command line `argument_text` and returns how the
// run ended: posted, or refused with the help, a configuration or a validation message. A failure
// of the run's own steps throws PostingFailure, which Main turns into "An error has occurred.".
// Warnings go to the console as they arise. The run takes `lock` before it reads the poster and
// leaves it held, so that the caller's failure line is written while no other run can write the
// board; a run that has no caller to log for it passes none and the lock ends with the run.
Outcome PostingRun(const std::string& argument_text, platform::RunLock* lock = nullptr);

}  // namespace tovak

#endif  // TOVAK_POSTING_POSTING_RUN_H_
