// The posting run, step by step in the order the board's own posting code takes them.
#include "posting/posting_run.h"

#include <limits>
#include <optional>

#include "bbsdata/databases.h"
#include "bbsdata/main_config.h"
#include "bbsdata/net_config.h"
#include "bbsdata/sequence.h"
#include "bbsdata/spool.h"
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
#include "platform/clock.h"
#include "platform/run_lock.h"
#include "posting/get_param.h"
#include "posting/help_text.h"
#include "posting/load_cfg.h"
#include "posting/message_base.h"
#include "posting/post_header.h"
#include "posting/posting_failure.h"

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

// A closing line that ends the run before anything is written, or none to go on.
using Refusal = std::optional<std::string>;

RunOptions ReadOptions(const std::string& argument_text) {
  RunOptions options;
  options.file = Trim(GetBoardNameParam(argument_text, "/FILE"));
  options.db = Trim(GetBoardTextParam(argument_text, "/DB"));
  options.subject = Trim(GetBoardTextParam(argument_text, "/SUBJECT"));
  options.from = Trim(GetBoardTextParam(argument_text, "/FROM"));
  options.alt_handle = Trim(GetBoardTextParam(argument_text, "/ALTHANDLE"));
  return options;
}

Refusal CheckOptions(const RunOptions& options) {
  if (options.db.empty() || options.file.empty()) return HelpText();
  // Existence first: a wildcard name that matches nothing is reported as not found.
  if (!FileExists(options.file)) return "File was not found.";
  if (HasWildcards(options.file)) return "Wildcards are not permitted.";
  return std::nullopt;
}

std::string SubjectFor(const std::string& given) {
  if (given.empty()) return "No Subject [Tovak]";
  // The clock is read once for each marker.
  std::string subject = ReplaceText(given, "$date", SubjectDateText(platform::LocalClock()));
  return ReplaceText(subject, "$time", SubjectTimeText(platform::LocalClock()));
}

std::string ComposeBody(const std::string& file, const SysPathsRecord& paths,
                        const DatabaseRecord& database) {
  // Nothing past the longest body is read: what lies there could never be stored.
  std::string body;
  platform::Status status;
  if (!ReadStrippedText(file, kMaxTextLength, &body, &status)) {
    throw PostingFailure("Cannot read " + Trim(file) +
                         (status.ok() ? "" : ": " + status.ToString()));
  }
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
        throw PostingFailure("Overflow in the /FROM user number");
      }
      *user_number = static_cast<int32_t>(rounded);
    } else {
      ErrorFlag flag = 0;
      // An index that cannot be read finds no one, as on the board; FindHandle logged why.
      *user_number = FindHandle(paths, options.from, &flag);
      if (*user_number == 0) return "User was not found.";
    }
  }
  if (*user_number > GetUserCount(paths) || *user_number < 1) return "User number is not valid.";
  return std::nullopt;
}

// A record that could not be read would come back zeroed and, written back at the end, wipe the
// poster's stored record: the run stops before anything is written instead.
UserRecord ReadPoster(const SysPathsRecord& paths, int32_t user_number) {
  ErrorFlag flag = 0;
  UserRecord poster = GetUser(paths, user_number, &flag);
  if (flag != 0) throw PostingFailure("Cannot read user record " + std::to_string(user_number));
  return poster;
}

Refusal FindTargetDatabase(const SysPathsRecord& paths, const std::string& db,
                           DatabaseRecord* database) {
  ErrorFlag flag = 0;
  // A table that cannot be read finds no database; FindDatabaseNo logged why. The record found is
  // the one GetDatabaseCfg would read: the table is opened once for both.
  if (FindDatabaseNo(paths, db, &flag, database) == 0) return "Database was not found.";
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

// The next sequence number, stored in DBSEQ.DAT and on the disk before the text that carries it.
int32_t DrawSequenceNumber(const SysPathsRecord& paths) {
  ErrorFlag flag = 0;
  // A number that cannot be drawn is 0, and the post goes on with it as the board's does;
  // GetSeqNum logged why.
  return GetSeqNum(paths, &flag);
}

// Raises the statistics' two post counters and the poster's two, and writes both records back.
// Their write failures are logged by the accessors and do not change the outcome.
void CountPost(const SysPathsRecord& paths, const MainConfigRecord& main_config,
               int32_t user_number, UserRecord* poster) {
  // A statistics file that exists but could not be read is left as it is; a missing one is
  // created from the zeroed record. Whether it exists is asked only when the read failed: a read
  // that succeeds has answered it.
  ErrorFlag flag = 0;
  StatisticsRecord stats = GetStatKorbDat(paths, &flag);
  if (flag == 0 || !FileExists(StatisticsFile(paths))) {
    stats.SetInt32(statistics::kPostCounterA,
                   CheckedAdd(stats.Int32(statistics::kPostCounterA), 1, "PostCounterA"));
    stats.SetInt32(statistics::kPostCounterB,
                   CheckedAdd(stats.Int32(statistics::kPostCounterB), 1, "PostCounterB"));
    PutStatKorbDat(paths, stats);
  }

  poster->SetInt32(users::kPostCount, CheckedAdd(poster->Int32(users::kPostCount), 1, "PostCount"));
  poster->SetInt32(users::kPostValueTotal,
                   CheckedAdd(poster->Int32(users::kPostValueTotal),
                              main_config.Int16(main_config::kPostValue), "PostValueTotal"));
  PutUser(paths, user_number, *poster);
}

}  // namespace

std::string PostingRun(const std::string& argument_text, platform::RunLock* held_lock) {
  SysPathsRecord paths;
  MainConfigRecord main_config;
  if (auto fatal = LoadCfg(&paths, &main_config)) return *fatal;
  UpdateKQZDat(paths);  // a version slot that cannot be written is only logged

  const RunOptions options = ReadOptions(argument_text);
  if (auto refusal = CheckOptions(options)) return *refusal;
  HeaderValues values;
  values.subject = SubjectFor(options.subject);
  values.alt_handle = options.alt_handle;
  if (auto refusal = ResolvePoster(paths, options, &values.user_number)) return *refusal;

  // Overlapping runs take turns from the poster's read to the poster's write, so each gets its own
  // text position and sequence number and no counter increment is lost.
  const std::string lock_path = UserFile(paths);
  platform::RunLock own_lock;
  platform::RunLock& lock = held_lock != nullptr ? *held_lock : own_lock;
  if (!lock.Acquire(lock_path, kLockWaitMs)) {
    throw PostingFailure("Cannot take the run lock on " + lock_path);
  }
  values.poster = ReadPoster(paths, values.user_number);
  if (auto refusal = FindTargetDatabase(paths, options.db, &values.database)) return *refusal;

  const std::string body = ComposeBody(options.file, paths, values.database);
  values.text_length = static_cast<int32_t>(body.size());
  const MessagePaths files =
      MessageBasePaths(paths, options.db, values.database.Int16(databases::kValidateFlag));
  // The spool's tail is judged before anything of the post is written: any wait for another
  // writer comes while the base holds nothing of the post.
  const spool::Plan spool_plan = spool::JudgeSpool(files.spool, paths);
  const TextPlacement placement = PlaceText(files, values.text_length);
  values.text_offset = placement.position;
  values.system_id = SystemId(paths);
  StampTime(&values);
  values.sequence_number = DrawSequenceNumber(paths);
  AppendMessage(files, placement, spool_plan, BuildHeader(values), body);
  CountPost(paths, main_config, values.user_number, &values.poster);
  return "Message successfully posted.";
}

}  // namespace tovak
