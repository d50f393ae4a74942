// Lays a realistic board tree in a folder for the unit and end-to-end tests: the directory table,
// the configuration, users and their index, databases, counters, network file and taglines, each
// record packed at its offsets with seeded random bytes in every field the program must preserve.
#ifndef TOVAK_TESTS_FIXTURE_BOARD_H_
#define TOVAK_TESTS_FIXTURE_BOARD_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/sys_paths.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {

struct FixtureUser {
  std::string handle;
  std::string real_name;
  int32_t post_count = 0;
  int32_t post_value_total = 0;
};

struct FixtureIndexEntry {
  std::string handle;
  int16_t user_number = 0;
};

struct FixtureDatabase {
  std::string name;  // DatabaseName, padded with spaces to 8 characters
  int16_t tagline_number = 0;
  int16_t poster_name_mode = 0;
  int16_t validate_flag = 0;
};

// What BuildBoard lays down. The defaults are a small, complete board.
struct BoardSpec {
  // Seeds the random bytes of the fields the program does not interpret.
  uint32_t seed = 20130628;

  // How SYSPATHS.CFG names the root folder; empty: the root as given, with "\" separators. Set it
  // when the program sees the tree under another name (Z:\... under wine).
  std::string root_text{};
  // The subfolders of the directory table; MainDir is the root itself.
  std::string data_subdir = "DATA";
  std::string tagline_subdir = "TAGS";
  std::string message_base_subdir = "MSGS";
  // Replaces the MainDir text (a directory that does not exist, surrounding spaces ...).
  std::optional<std::string> main_dir_text{};

  // MAIN.CFG.
  std::string time1 = "8:5";
  std::string time2 = "23:59";
  int16_t post_value = 5;

  // Slot 14 of KQZDATA.DAT: what an earlier run stamped there.
  std::string kqz_version = "1.8.120312";

  // USERFILE.DAT: user n is users[n - 1].
  std::vector<FixtureUser> users = {
      {"Sysop", "Mara Lindqvist", 1520, 7600},
      {"Night Owl", "Jonas Brandt", 88, 440},
      {"\xC9lodie", "\xC9lodie Marchand", 0, 0},  // "Élodie" in the board's code page
      {"Gray Fox", "Pieter de Vries", 311, -12},
  };
  // USERFILE.IDX: one entry per user (its handle and number), then these.
  std::vector<FixtureIndexEntry> extra_index_entries{};

  // DATABASE.CFG: database n is databases[n - 1].
  std::vector<FixtureDatabase> databases = {
      {"GENERAL", 1, 0, 0},
      {"SYSOP", 0, 1, 0},
      {"ANON", 2, 2, 1},
      {"NEWS", -1, 3, 1},
  };

  // DBSEQ.DAT: the sequence number handed out last.
  int32_t sequence_number = 41;
  // STATKORB.DAT.
  int32_t post_counter_a = 5120;
  int32_t post_counter_b = 734;

  // NET.<n> in the data folder: the file's whole text.
  std::map<int32_t, std::string> net_files = {
      {1, "NetName=NELB Test Net\r\nSystemID=1234\r\nHub=0\r\n"},
  };
  // TAGLINE.<n> in the tagline folder.
  std::map<int32_t, std::string> taglines = {
      {1, "... A board without taglines is like a day without coffee.\r\n"},
      {2, "--- Sent from the back room of the NELB test board\r\n"},
  };

  // Files not to write, by name: "SYSPATHS.BAK", "MAIN.CFG", "KQZDATA.DAT", "DATABASE.CFG",
  // "USERFILE.DAT", "USERFILE.IDX", "DBSEQ.DAT", "STATKORB.DAT", "NET.1", "TAGLINE.2" ...
  std::set<std::string> omit = {};
};

struct BuiltBoard {
  std::string error;  // empty when the whole tree was laid
  // The folders as file-system paths.
  std::string main_dir;
  std::string data_dir;
  std::string tagline_dir;
  std::string message_base_dir;
  // The directory table as written to SYSPATHS.CFG.
  SysPathsRecord sys_paths;

  bool ok() const { return error.empty(); }
  // A file in one of the folders, as a file-system path.
  std::string MainFile(std::string_view name) const;
  std::string DataFile(std::string_view name) const;
  std::string TaglineFile(std::string_view name) const;
  std::string MessageBaseFile(std::string_view name) const;
};

// Lays the board described by `plan` in the existing folder `root`, which becomes the main
// directory. Fails (with `error` set) when a directory text does not fit its 40 characters: keep
// the roots short.
BuiltBoard BuildBoard(const std::string& root, const BoardSpec& plan = {});

// The bytes of a file; empty when it is missing.
std::string ReadFileBytes(const std::string& path);
// Replaces the file's content by `bytes`. False when it cannot be written.
bool WriteFileBytes(const std::string& path, std::string_view bytes);
// Adds `bytes` at the end of the file, as another writer beside a run does. False when it cannot.
bool AppendFileBytes(const std::string& path, std::string_view bytes);

// The little-endian int32 at `offset` of a file's bytes, and the bytes with one replaced.
int32_t Int32At(const std::string& bytes, size_t offset);
std::string WithInt32At(std::string bytes, size_t offset, int32_t value);

// The lines of an error log, each without its CR LF and cut after the time stamp, program name and
// version: "modNELB GetUser - ...". A line of another shape is kept whole.
std::vector<std::string> ErrorLogEntries(const std::string& path);

// Makes `path` the current directory until the end of the scope.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& path);
  ~ScopedCurrentDir();
  ScopedCurrentDir(const ScopedCurrentDir&) = delete;
  ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

 private:
  std::string saved_;
};

}  // namespace tovak

#endif  // TOVAK_TESTS_FIXTURE_BOARD_H_
