// The posting run, step by step in the order the board's own posting code takes them.
#include "posting/posting_run.h"

#include <cmath>
#include <limits>
#include <optional>

#include "bbsdata/databases.h"
#include "bbsdata/load_cfg.h"
#include "bbsdata/main_config.h"
#include "bbsdata/net_config.h"
#include "bbsdata/sequence.h"
#include "bbsdata/statistics.h"
#include "bbsdata/sys_paths.h"
#include "bbsdata/user_index.h"
#include "bbsdata/users.h"
#include "bbsdata/version_table.h"
#include "common/path_checks.h"
#include "common/program_version.h"
#include "common/strings.h"
#include "common/text_file.h"
#include "common/time_stamps.h"
#include "platform/clock.h"
#include "platform/run_lock.h"
#include "posting/entry.h"
#include "posting/get_param.h"
#include "posting/message_base.h"
#include "posting/posting_failure.h"

namespace tovak {
namespace {

constexpr size_t kMaxBodyLength = 30000;
constexpr int kLockWaitMs = 30000;
constexpr char kCrLf[] = "\r\n";

// The values that are board text or are compared with it are in the board's code page; /FILE
// and the <db> file name are names for the file layer, kept as typed.
struct RunOptions {
  std::string file;
  std::string db;
  std::string db_name;  // compared with DatabaseName
  std::string subject;
  std::string from;
  std::string alt_handle;
};

// A closing line that ends the run before anything is written, or none to go on.
using Refusal = std::optional<std::string>;

RunOptions ReadOptions(const std::string& argument_text) {
  RunOptions options;
  options.file = Trim(GetParam(argument_text, "/FILE"));
  options.db = Trim(GetParam(argument_text, "/DB"));
  options.db_name = Trim(GetBoardTextParam(argument_text, "/DB"));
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
  if (!ReadStrippedText(file, kMaxBodyLength, &body))
    throw PostingFailure("Cannot read " + Trim(file));
  body += kCrLf;
  body += kCrLf;
  body += kCrLf;
  body += std::string("Posted by Tovak v") + kProgramVersion + kCrLf;

  const int16_t tagline = database.Int16(databases::kTaglineNumber);
  if (tagline > 0) {
    const std::string path =
        DirPath(paths, sys_paths::kTaglineDir, "TAGLINE." + std::to_string(tagline));
    if (FileExists(path)) {
      body += kCrLf;
      body += kCrLf;
      std::string tagline_text;  // a tagline that cannot be read adds nothing
      ReadStrippedText(path, kMaxBodyLength, &tagline_text);
      body += tagline_text;
      body += kCrLf;
    }
  }
  if (body.size() > kMaxBodyLength) body.resize(kMaxBodyLength);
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
  const int32_t number = FindDatabaseNo(paths, db, &flag);
  if (number == 0) return "Database was not found.";
  *database = GetDatabaseCfg(paths, number, &flag);
  return std::nullopt;
}

std::string PosterName(const RunOptions& options, const DatabaseRecord& database,
                       const UserRecord& poster) {
  if (!options.alt_handle.empty()) return options.alt_handle;
  switch (database.Int16(databases::kPosterNameMode)) {
    case 1:
      return Trim(poster.Text(users::kRealName));
    case 2:
      return "Anonymous";
    default:
      return Trim(poster.Text(users::kHandle));
  }
}

// The header of the message whose text of `text_length` bytes goes at `text_offset`. The time
// zone is checked before the sequence number is drawn, the first write of a message; the
// timestamp is taken before it too.
MessageHeaderRecord BuildHeader(const SysPathsRecord& paths, const RunOptions& options,
                                const std::string& subject, int32_t user_number,
                                const UserRecord& poster, const DatabaseRecord& database,
                                int32_t text_offset, int32_t text_length) {
  ErrorFlag flag = 0;
  std::string system_id = GetNetEntry(paths, 1, "systemid", &flag);
  if (system_id.empty()) system_id = "0";
  const std::string offset_text = TimeZoneOffset();
  if (offset_text.empty()) throw PostingFailure("The time zone offset is not available");

  MessageHeader header;
  header.user_number = user_number;
  header.poster_name = PosterName(options, database, poster);
  header.system_id = system_id;
  header.timestamp = UnixTimestamp(TextToInt32(offset_text));
  header.sequence_number = GetSeqNum(paths, &flag);
  header.subject = subject;
  header.date_text = HeaderDateText(platform::LocalClock()) + " " + offset_text;
  header.database_name = database.Text(databases::kDatabaseName);
  header.text_offset = text_offset;
  header.text_length = text_length;
  return EncodeMessageHeader(header);
}

// Raises the statistics' two post counters and the poster's two, and writes both records back.
// Their write failures are logged by the accessors and do not change the outcome.
void CountPost(const SysPathsRecord& paths, const MainConfigRecord& main_config,
               int32_t user_number, UserRecord* poster) {
  // A statistics file that exists but could not be read is left as it is; a missing one is
  // created from the zeroed record.
  const bool stats_existed = FileExists(DirPath(paths, sys_paths::kDataDir, "STATKORB.DAT"));
  ErrorFlag flag = 0;
  StatisticsRecord stats = GetStatKorbDat(paths, &flag);
  if (flag == 0 || !stats_existed) {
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
  UpdateKQZDat(paths);

  const RunOptions options = ReadOptions(argument_text);
  if (auto refusal = CheckOptions(options)) return *refusal;
  const std::string subject = SubjectFor(options.subject);
  int32_t user_number = 1;
  if (auto refusal = ResolvePoster(paths, options, &user_number)) return *refusal;

  // Overlapping runs take turns from the poster's read to the poster's write, so each gets its own
  // text position and sequence number and no counter increment is lost.
  const std::string lock_path = DirPath(paths, sys_paths::kDataDir, "USERFILE.DAT");
  platform::RunLock own_lock;
  platform::RunLock& lock = held_lock != nullptr ? *held_lock : own_lock;
  if (!lock.Acquire(lock_path, kLockWaitMs)) {
    throw PostingFailure("Cannot take the run lock on " + lock_path);
  }
  UserRecord poster = ReadPoster(paths, user_number);
  DatabaseRecord database;
  if (auto refusal = FindTargetDatabase(paths, options.db_name, &database)) return *refusal;

  const std::string body = ComposeBody(options.file, paths, database);
  const auto text_length = static_cast<int32_t>(body.size());
  const MessagePaths files =
      MessageBasePaths(paths, options.db, database.Int16(databases::kValidateFlag));
  const TextPlacement placement = PlaceText(files, text_length);
  const MessageHeaderRecord header = BuildHeader(paths, options, subject, user_number, poster,
                                                 database, placement.position, text_length);
  AppendMessage(files, placement, header, body);
  CountPost(paths, main_config, user_number, &poster);
  return "Message successfully posted.";
}

}  // namespace tovak
