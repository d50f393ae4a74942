// The posting run, step by step in the order the board's own posting code takes them.
#include "posting/posting_run.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bbsdata/board_files.h"
#include "bbsdata/databases.h"
#include "bbsdata/main_config.h"
#include "bbsdata/net_config.h"
#include "bbsdata/sequence.h"
#include "bbsdata/statistics.h"
#include "bbsdata/sys_paths.h"
#include "bbsdata/tagline.h"
#include "bbsdata/user_index.h"
#include "bbsdata/users.h"
#include "bbsdata/version_table.h"
#include "common/numbers.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "common/strings.h"
#include "common/text_file.h"
#include "common/time_stamps.h"
#include "console/console.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/run_lock.h"
#include "platform/stream_file.h"
#include "posting/get_param.h"
#include "posting/help_text.h"
#include "posting/load_cfg.h"
#include "posting/message_base.h"
#include "posting/post_header.h"
#include "posting/posting_failure.h"
#include "posting/run_warnings.h"
#include "spool/spool_judge.h"

namespace tovak {
namespace {

constexpr int kLockWaitMs = 30000;
constexpr char kCrLf[] = "\r\n";

// Every value is in the board's code page, as the board's own records are: the database name is
// compared with DatabaseName and names the base's files in the same text, so a name typed in
// UTF-8 and the board's own spelling reach the same files. The file layer finds each name on the
// disk as it stands or in UTF-8.
struct RunOptions {
  std::string file;
  std::string db;  // compared with DatabaseName; <db> of <db>.DAT and <db>.BIN
  std::string subject;
  std::string from;
  std::string alt_handle;
};

// A refusal that ends the run before anything is written, or none to go on.
using Refusal = std::optional<Outcome>;

Outcome CommandRefused(std::string line, std::string reason) {
  return {OutcomeKind::kCommandRefused, std::move(line), std::move(reason)};
}

void Warn(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) ConsoleWarn(warning);
}

RunOptions ReadOptions(const std::string& argument_text) {
  RunOptions options;
  options.file = Trim(GetBoardNameParam(argument_text, "/FILE"));
  options.db = Trim(GetBoardTextParam(argument_text, "/DB"));
  options.subject = Trim(GetBoardTextParam(argument_text, "/SUBJECT"));
  options.from = Trim(GetBoardTextParam(argument_text, "/FROM"));
  options.alt_handle = Trim(GetBoardTextParam(argument_text, "/ALTHANDLE"));
  return options;
}

// `kind` is what /FILE names, asked once for the run.
Refusal CheckOptions(const RunOptions& options, const SysPathsRecord& paths,
                     platform::StreamKind kind) {
  if (options.db.empty() || options.file.empty()) {
    return CommandRefused(HelpText(), options.file.empty() && options.db.empty()
                                          ? "/FILE and /DB are missing"
                                      : options.file.empty() ? "/FILE is missing"
                                                             : "/DB is missing");
  }
  // Existence first: a wildcard name that matches nothing is reported as not found. Standard
  // input ("-", /dev/stdin) is no file and is always there.
  if (kind == platform::StreamKind::kNone && !FileExists(options.file)) {
    const bool folder = DirExists(options.file);
    // A bare name is looked for in the board's main directory, the current one: say which.
    return CommandRefused(
        "File was not found.",
        options.file + (folder ? " is a directory"
                        : options.file.find_first_of("\\/:") != std::string::npos
                            ? ": no such file"
                            : ": no such file in " + Trim(paths.Text(sys_paths::kMainDir))));
  }
  if (HasWildcards(options.file))
    return CommandRefused("Wildcards are not permitted.", options.file);
  return std::nullopt;
}

// A /FILE without a length (/dev/stdin, a pipe, a FIFO) is read here, whole, before the run takes
// its lock: a slow writer holds up no other run. Empty when /FILE is a file read later.
Refusal ReadStreamText(const std::string& file, platform::StreamKind kind,
                       std::optional<std::string>* text) {
  switch (kind) {
    case platform::StreamKind::kNone:
    case platform::StreamKind::kFile:
      return std::nullopt;
    case platform::StreamKind::kTerminal:
      return CommandRefused("The file to post is a terminal.",
                            "pipe the text in, as in: fortune | tovak /FILE=- ...");
    case platform::StreamKind::kStream:
      break;
  }
  std::string read;
  if (const platform::Status s = ReadStrippedStream(file, kMaxTextLength, &read); !s.ok()) {
    throw PostingFailure(s.Of("read", Trim(file)).Message());
  }
  *text = std::move(read);
  return std::nullopt;
}

std::string SubjectFor(const std::string& given) {
  if (given.empty()) return "No Subject [Tovak]";
  // The clock is read once for each marker.
  std::string subject = ReplaceText(given, "$date", SubjectDateText(platform::LocalClock()));
  return ReplaceText(subject, "$time", SubjectTimeText(platform::LocalClock()));
}

std::string ComposeBody(const std::string& file, std::optional<std::string> stream_text,
                        const SysPathsRecord& paths, const DatabaseRecord& database) {
  // Nothing past the longest body is read: what lies there could never be stored.
  std::string body;
  const bool from_stream = stream_text.has_value();
  if (stream_text) {
    body = std::move(*stream_text);
  } else {
    platform::Status status;
    if (!ReadStrippedText(file, kMaxTextLength, &body, &status)) {
      // A read refused without a failure of the system is one of a file too long to measure.
      throw PostingFailure("Cannot read " + Trim(file) +
                           (!status.ok() ? ": " + status.ToString()
                            : FileLength(file) == kFileTooLarge
                                ? ": it is 2 GiB or longer, more than a text file can be"
                                : ""));
    }
  }
  Warn(TextWarnings(Trim(file), body, from_stream));
  body += kCrLf;
  body += kCrLf;
  body += kCrLf;
  body += std::string("Posted by Tovak v") + kProgramVersion + kCrLf;

  const int16_t tagline = database.Int16(databases::kTaglineNumber);
  if (tagline > 0) {
    const std::string path = TaglineFile(paths, tagline);
    // A tagline file that exists but cannot be read adds its line ends and no text. Whether it
    // exists is asked only when the read failed: a read that succeeds has answered it.
    std::string tagline_text;
    if (ReadStrippedText(path, kMaxTextLength, &tagline_text) || FileExists(path)) {
      body += kCrLf;
      body += kCrLf;
      body += tagline_text;
      body += kCrLf;
    }
  }
  Warn(MessageWarnings(body.size(), kMaxTextLength, "", 0));
  if (body.size() > kMaxTextLength) body.resize(kMaxTextLength);
  return body;
}

// The poster's user number: /FROM as a number, or the handle it names; user 1 without it.
Refusal ResolvePoster(const SysPathsRecord& paths, const RunOptions& options,
                      int32_t* user_number) {
  *user_number = 1;
  if (!options.from.empty()) {
    if (const auto number = ReadNumber(options.from)) {
      const double rounded = RoundHalfEven(*number);
      if (!(rounded >= std::numeric_limits<int32_t>::min() &&
            rounded <= std::numeric_limits<int32_t>::max())) {
        throw PostingFailure("Overflow in the /FROM user number", OutcomeKind::kCommandRefused);
      }
      *user_number = static_cast<int32_t>(rounded);
    } else {
      ErrorFlag flag = 0;
      // An index that cannot be read finds no one, as on the board; FindHandle logged why.
      *user_number = FindHandle(paths, options.from, &flag);
      if (*user_number == 0) {
        return CommandRefused("User was not found.",
                              "no handle \"" + options.from + "\" in " + HandleIndexFile(paths));
      }
    }
  }
  const int32_t count = GetUserCount(paths);
  if (*user_number > count || *user_number < 1) {
    return CommandRefused("User number is not valid.", "user " + std::to_string(*user_number) +
                                                           "; " + UserFile(paths) + " holds " +
                                                           std::to_string(count) +
                                                           (count == 1 ? " user" : " users"));
  }
  return std::nullopt;
}

// A record that could not be read would come back zeroed and, written back at the end, wipe the
// poster's stored record: the run stops before anything is written instead.
// It is read through the run lock's handle on the user file: the file is not opened again.
UserRecord ReadPoster(const platform::RunLock& lock, int32_t user_number) {
  ErrorFlag flag = 0;
  UserRecord poster = GetUser(lock, user_number, &flag);
  if (flag != 0) throw PostingFailure("Cannot read user record " + std::to_string(user_number));
  return poster;
}

Refusal FindTargetDatabase(const SysPathsRecord& paths, const std::string& db,
                           DatabaseRecord* database) {
  ErrorFlag flag = 0;
  // A table that cannot be read finds no database; FindDatabaseNo logged why. The record found is
  // the one GetDatabaseCfg would read: the table is opened once for both.
  if (FindDatabaseNo(paths, db, &flag, database) == 0) {
    return CommandRefused("Database was not found.",
                          "no database \"" + db + "\" in " + DatabaseFile(paths));
  }
  return std::nullopt;
}

// Network 1's system id (NET.1); empty when the board has none.
std::string SystemId(const SysPathsRecord& paths) { return GetNetEntry(paths, 1, "systemid"); }

// The header's time: the zone's offset, then the timestamp and the date text taken by it. A zone
// without an offset fails the run before the sequence number is drawn, the post's first write.
void StampTime(HeaderValues* values) {
  const std::string offset_text = TimeZoneOffset();
  if (offset_text.empty()) throw PostingFailure("The time zone offset is not available");
  values->timestamp = UnixTimestamp(TextToInt32(offset_text));
  values->date_text = HeaderDateText(platform::LocalClock()) + " " + offset_text;
}

// The steps the run goes on from when they fail, as the board's own run does: each failure is
// warned of with its log line's description, and a run that then posts says so by its outcome.
struct StepFailures {
  bool any = false;

  void Tell(const std::string& what, const ErrorFlag& flag) {
    ConsoleWarn(what + " (" + flag.description + ")");
    any = true;
  }
};

// The next sequence number, stored in DBSEQ.DAT and on the disk before the text that carries it.
int32_t DrawSequenceNumber(const SysPathsRecord& paths, StepFailures* failures) {
  ErrorFlag flag = 0;
  // A number that cannot be drawn is 0, and the post goes on with it as the board's does;
  // GetSeqNum logged why.
  const int32_t number = GetSeqNum(paths, &flag);
  if (flag != 0) {
    failures->Tell("no sequence number could be drawn from " + SequenceFile(paths) +
                       ": the message is stored with 0",
                   flag);
  }
  return number;
}

// Raises the statistics' two post counters and the poster's two, and writes both records back.
// Their failures are logged by the accessors and warned of; the message stays posted.
void CountPost(const SysPathsRecord& paths, const MainConfigRecord& main_config,
               int32_t user_number, UserRecord* poster, StepFailures* failures) {
  // A statistics file that exists but could not be read is left as it is; a missing one, the
  // board's first state, is created from the zeroed record without a word.
  ErrorFlag flag = 0;
  const StatsRaise raised = RaiseStatKorbDat(
      paths,
      [](StatisticsRecord* stats) {
        stats->SetInt32(statistics::kPostCounterA,
                        CheckedAdd(stats->Int32(statistics::kPostCounterA), 1, "PostCounterA"));
        stats->SetInt32(statistics::kPostCounterB,
                        CheckedAdd(stats->Int32(statistics::kPostCounterB), 1, "PostCounterB"));
      },
      &flag);
  if (raised != StatsRaise::kRaised) {
    failures->Tell("the board's post counters are not raised: cannot " +
                       std::string(raised == StatsRaise::kNotRead ? "read " : "write ") +
                       StatisticsFile(paths),
                   flag);
  }

  poster->SetInt32(users::kPostCount, CheckedAdd(poster->Int32(users::kPostCount), 1, "PostCount"));
  poster->SetInt32(users::kPostValueTotal,
                   CheckedAdd(poster->Int32(users::kPostValueTotal),
                              main_config.Int16(main_config::kPostValue), "PostValueTotal"));
  if (!PutUser(paths, user_number, *poster, &flag)) {
    failures->Tell("user " + std::to_string(user_number) +
                       "'s post counters are not raised: cannot write " + UserFile(paths),
                   flag);
  }
}

// The wait for another run, said once to a person watching.
void SayWaiting(const std::string& lock_path) {
  ConsoleNotice("waiting for another run to finish: it holds the run lock on " + lock_path +
                " (up to " + std::to_string(kLockWaitMs / 1000) + " seconds)");
}

[[noreturn]] void LockFailed(const platform::RunLock& lock, const std::string& lock_path) {
  switch (lock.failure()) {
    case platform::RunLock::Failure::kTimedOut:
      throw PostingFailure("Another run held the run lock on " + lock_path + " for " +
                               std::to_string(kLockWaitMs / 1000) + " seconds",
                           OutcomeKind::kBusy);
    case platform::RunLock::Failure::kCannotOpen:
      throw PostingFailure(
          "Cannot open " + lock_path + " for the run lock: " + lock.status().ToString(),
          OutcomeKind::kSetupRefused);
    default:
      throw PostingFailure(lock.status().Message());
  }
}

// The folder the run starts in, looked at once: whose board it is, and whether the directory table
// names another.
struct StartFolder {
  std::string name;  // as the system names it; empty when it cannot be asked
  platform::Status look;
  platform::FolderId id;
};

StartFolder LookAtStartFolder() {
  StartFolder start;
  start.name = platform::CurrentFolder();
  start.look = platform::LookAtFolder(start.name.empty() ? "." : start.name, &start.id);
  return start;
}

// A board copied whole keeps a directory table that names the original's main directory, so the
// post goes there: said, with the board it goes to. The folders are compared as the system knows
// them, not by their text.
void WarnOtherBoard(const StartFolder& start, const platform::FolderId& main_dir_id,
                    const SysPathsRecord& paths) {
  if (start.name.empty() || !start.look.ok() || start.id.SameFolder(main_dir_id)) return;
  ConsoleWarn(std::string(board_files::kSysPaths) + " in " + start.name +
              " names the main directory " + Trim(paths.Text(sys_paths::kMainDir)) +
              ": the post goes to the board there");
}

// A run started as root becomes the owner of the folder it starts in, the board's user, before it
// reads anything of the board. Only a run that could not make the change is refused.
Refusal TakeBoardOwnersIdentity(const StartFolder& start, platform::RunIdentity* identity) {
  *identity = platform::TakeFolderOwnersIdentity(start.name.empty() ? "." : start.name, start.look,
                                                 start.id);
  if (identity->kind == platform::RunIdentity::Kind::kFailed) {
    return Outcome{OutcomeKind::kSetupRefused, kErrorLine, identity->reason};
  }
  if (identity->kind == platform::RunIdentity::Kind::kTaken) {
    ConsoleNotice("running as user " + std::to_string(identity->owner) + ", group " +
                  std::to_string(identity->group) + ", who owns this folder, rather than as root");
  }
  return std::nullopt;
}

// A run as root posts only to a board whose main directory the start folder's owner owns: another
// user's board would be written as someone else.
Refusal CheckMainDirOwner(const platform::RunIdentity& identity,
                          const platform::FolderId& main_dir_id, const SysPathsRecord& paths) {
  if (identity.kind == platform::RunIdentity::Kind::kNotRoot) return std::nullopt;
  if (main_dir_id.owner == identity.owner) return std::nullopt;
  const std::string main_dir = Trim(paths.Text(sys_paths::kMainDir));
  return Outcome{OutcomeKind::kSetupRefused, kErrorLine,
                 main_dir + ", the main directory " + board_files::kSysPaths +
                     " names, does not belong to user " + std::to_string(identity.owner) +
                     ", who owns the folder the run started in"};
}

// A run that stays root (its start folder is root's) reads and writes as root, so it keeps to
// root's folders: one the tables name that belongs to another user is refused.
Refusal CheckRootKeepsToRootsFolders(const platform::RunIdentity& identity,
                                     const SysPathsRecord& paths) {
  if (identity.kind != platform::RunIdentity::Kind::kRoot) return std::nullopt;
  std::string why = FolderRootMayNotUse(paths);
  if (why.empty()) return std::nullopt;
  return Outcome{OutcomeKind::kSetupRefused, kErrorLine, std::move(why)};
}

}  // namespace

Outcome PostingRun(const std::string& argument_text, platform::RunLock* held_lock) {
  const StartFolder start = LookAtStartFolder();
  platform::RunIdentity identity;
  if (auto refusal = TakeBoardOwnersIdentity(start, &identity)) return *refusal;
  SysPathsRecord paths;
  MainConfigRecord main_config;
  std::string setup_reason;
  platform::FolderId main_dir_id;
  if (auto fatal = LoadCfg(&paths, &main_config, &setup_reason, &main_dir_id)) {
    return {OutcomeKind::kSetupRefused, *fatal, setup_reason};
  }
  if (auto refusal = CheckMainDirOwner(identity, main_dir_id, paths)) return *refusal;
  if (auto refusal = CheckRootKeepsToRootsFolders(identity, paths)) return *refusal;
  WarnOtherBoard(start, main_dir_id, paths);
  UpdateKQZDat(paths);  // a version slot that cannot be written is only logged

  Warn(OptionWarnings(argument_text));
  const RunOptions options = ReadOptions(argument_text);
  const platform::StreamKind file_kind = platform::StreamKindOf(options.file);
  if (auto refusal = CheckOptions(options, paths, file_kind)) return *refusal;
  std::optional<std::string> stream_text;
  if (auto refusal = ReadStreamText(options.file, file_kind, &stream_text)) return *refusal;
  HeaderValues values;
  values.subject = SubjectFor(options.subject);
  Warn(MessageWarnings(0, 0, values.subject, message_header::kSubject.width));
  values.alt_handle = options.alt_handle;
  if (auto refusal = ResolvePoster(paths, options, &values.user_number)) return *refusal;

  // Overlapping runs take turns from the poster's read to the poster's write, so each gets its own
  // text position and sequence number and no counter increment is lost.
  const std::string lock_path = UserFile(paths);
  platform::RunLock own_lock;
  platform::RunLock& lock = held_lock != nullptr ? *held_lock : own_lock;
  if (!lock.Acquire(lock_path, kLockWaitMs, [&] { SayWaiting(lock_path); })) {
    LockFailed(lock, lock_path);
  }
  values.poster = ReadPoster(lock, values.user_number);
  if (auto refusal = FindTargetDatabase(paths, options.db, &values.database)) return *refusal;

  const std::string body =
      ComposeBody(options.file, std::move(stream_text), paths, values.database);
  values.text_length = static_cast<int32_t>(body.size());
  const MessagePaths files =
      MessageBasePaths(paths, options.db, values.database.Int16(databases::kValidateFlag));
  // The spool's tail is judged before anything of the post is written: any wait for another
  // writer comes while the base holds nothing of the post.
  const spool::Plan spool_plan = spool::JudgeSpool(files.spool, paths);
  TextPlacement placement = PlaceText(files);
  values.text_offset = placement.position;
  values.system_id = SystemId(paths);
  StampTime(&values);
  StepFailures failures;
  values.sequence_number = DrawSequenceNumber(paths, &failures);
  AppendMessage(files, std::move(placement), spool_plan, BuildHeader(values), body);
  try {
    CountPost(paths, main_config, values.user_number, &values.poster, &failures);
  } catch (const PostingFailure& failure) {
    // The message is stored: the failure must not read as if nothing was posted.
    throw PostingFailure(failure.what(), OutcomeKind::kPostedWithError);
  }
  return {failures.any ? OutcomeKind::kPostedStepFailed : OutcomeKind::kPosted, kPostedLine, ""};
}

}  // namespace tovak
