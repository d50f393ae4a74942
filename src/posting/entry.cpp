// Main: banner, /? and /VER, the posting run, the single error path and the end path.
#include "posting/entry.h"

#include <exception>
#include <string>

#include "common/error_log.h"
#include "common/program_version.h"
#include "console/console.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/run_lock.h"
#include "posting/get_param.h"
#include "posting/help_text.h"
#include "posting/outcome.h"
#include "posting/posting_failure.h"
#include "posting/posting_run.h"

namespace tovak {
namespace {

// The end path shared by every outcome: the closing line where its kind goes, then the status.
[[noreturn]] void EndRun(const Outcome& outcome) {
  if (IsRefusalOrFailure(outcome.kind)) {
    ConsoleWriteError(outcome.line, outcome.reason);
  } else {
    ConsoleWrite(outcome.line);
  }
  FlushConsoleInput();
  ConsoleTerminate(NativeExitStatus(outcome.kind));
}

}  // namespace

std::string BannerText() {
  return std::string("Tovak v") + kProgramVersion +
         "\r\n"
         "Command-line message posting utility for NELB\r\n" +
         std::string(45, '=') + "\r\n";
}

void Main() {
  Outcome outcome;
  // Declared outside the error path: a failure line is written while the run still holds the lock,
  // so it can never land between another run's lines.
  platform::RunLock lock;
  try {
    ConsoleInit();
    ConsoleWrite("");
    ConsoleWrite(BannerText());
    const std::string arguments = platform::ArgumentText();
    if (!GetParam(arguments, "/?").empty()) EndRun({OutcomeKind::kAnswered, HelpText(), ""});
    // Both lookups are always made.
    const bool ver = !GetParam(arguments, "/VER").empty();
    const bool version = !GetParam(arguments, "/VERSION").empty();
    if (ver || version) EndRun({OutcomeKind::kAnswered, kProgramVersion, ""});
    outcome = PostingRun(arguments, &lock);
  } catch (const PostingFailure& failure) {
    // Whatever file the failing step held was closed as the failure left it.
    LogError("Main", kProgramVersion, "modStartup", failure.what(), kErrorLogFile);
    outcome = {failure.kind(), kErrorLine, failure.what()};
  } catch (const std::exception& failure) {
    LogError("Main", kProgramVersion, "modStartup", failure.what(), kErrorLogFile);
    outcome = {OutcomeKind::kFailed, kErrorLine, failure.what()};
  } catch (...) {
    LogError("Main", kProgramVersion, "modStartup", "Unexpected failure", kErrorLogFile);
    outcome = {OutcomeKind::kFailed, kErrorLine, "Unexpected failure"};
  }
  // What the file layer noticed on the way (two files on the disk for one board name) is told
  // once, whatever the outcome.
  for (const std::string& note : platform::TakeFileNotes()) {
    LogError("PostingRun", kProgramVersion, "modStartup", note, kErrorLogFile);
  }
  lock.Release();
  EndRun(outcome);
}

}  // namespace tovak
