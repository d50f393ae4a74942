// How a run ended, as one value that both end paths read: the kind of outcome, the closing line
// the board's program prints for it, and the reason where the run knows one. The Windows program
// prints the line and ends with exit code 0, as the board's events expect; the native program
// tells the kind by its exit status, below, and writes refusals and failures to standard error
// with their reason.
#ifndef TOVAK_POSTING_OUTCOME_H_
#define TOVAK_POSTING_OUTCOME_H_

#include <string>

namespace tovak {

enum class OutcomeKind {
  kPosted,            // the message is stored and counted
  kAnswered,          // the help or the version, asked for
  kCommandRefused,    // fix the command: a missing /FILE or /DB (the help), a file, user or
                      // database not found, wildcards, a /FROM number out of range, a terminal
  kSetupRefused,      // fix the board's setup: SYSPATHS.CFG, the main directory, MAIN.CFG, a user
                      // file the run lock cannot open
  kBusy,              // try again later: another run held the run lock for the whole wait
  kFailed,            // a read or write failed; nothing was posted
  kPostedWithError,   // the message is in the base, but a step at or after its write failed
  kPostedStepFailed,  // the message is stored and says so, but a step the run went on from failed
                      // (its sequence number, the board's or the poster's counters): warned
};

// The native program's exit statuses. Where <sysexits.h> has a value for the case, it is that
// value; a posted message with an error line, or with a failed step the run went on from, has a
// status of its own, which claims nothing about what was lost. The Windows program always ends
// with 0.
namespace exit_status {
inline constexpr int kSuccess = 0;          // posted; help or version asked for
inline constexpr int kPostedWithError = 1;  // posted, but a step failed: do not post it again
inline constexpr int kUsage = 64;           // EX_USAGE: fix the command
inline constexpr int kIoError = 74;         // EX_IOERR: a read or write failed, nothing posted
inline constexpr int kTryAgain = 75;        // EX_TEMPFAIL: the run lock stayed held; try later
inline constexpr int kBoardSetup = 78;      // EX_CONFIG: fix the board's setup
}  // namespace exit_status

inline int NativeExitStatus(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::kPosted:
    case OutcomeKind::kAnswered:
      return exit_status::kSuccess;
    case OutcomeKind::kPostedWithError:
    case OutcomeKind::kPostedStepFailed:
      return exit_status::kPostedWithError;
    case OutcomeKind::kCommandRefused:
      return exit_status::kUsage;
    case OutcomeKind::kSetupRefused:
      return exit_status::kBoardSetup;
    case OutcomeKind::kBusy:
      return exit_status::kTryAgain;
    case OutcomeKind::kFailed:
      break;
  }
  return exit_status::kIoError;
}

// Whether the closing line reports a refusal or a failure (standard error on the native program)
// rather than what was asked for (standard output).
inline bool IsRefusalOrFailure(OutcomeKind kind) {
  return kind != OutcomeKind::kPosted && kind != OutcomeKind::kAnswered &&
         kind != OutcomeKind::kPostedStepFailed;
}

struct Outcome {
  OutcomeKind kind = OutcomeKind::kFailed;
  std::string line;    // the closing line, as the board's program prints it
  std::string reason;  // why, where the run knows: the error log's description, the OS's reason
};

inline constexpr char kErrorLine[] = "An error has occurred.";
inline constexpr char kPostedLine[] = "Message successfully posted.";

}  // namespace tovak

#endif  // TOVAK_POSTING_OUTCOME_H_
