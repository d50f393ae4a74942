// The case generator: a complete board from the record layouts (tests/fixture_board), message
// bases and spools built entry by entry so that every whole piece is known, then damage drawn from
// the seed, a command line from a small grammar, and what the board does beside the run.
#include "tests/e2e/board_fuzz/board_case.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <random>
#include <system_error>

#include "tests/board_offsets.h"
#include "tests/e2e/e2e_support.h"
#include "tests/fixture_board.h"

namespace tovak::board_fuzz {
namespace {

namespace fs = std::filesystem;

class Draw {
 public:
  explicit Draw(uint64_t seed) : random_(seed) {}
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(Between(0, static_cast<int>(items.size()) - 1))];
  }
  char Byte() { return static_cast<char>(Between(0, 255)); }

 private:
  std::mt19937_64 random_;
};

void PutInt32(std::string* bytes, size_t offset, int32_t value) {
  for (size_t i = 0; i < 4; ++i) {
    (*bytes)[offset + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
  }
}

void PutText(std::string* bytes, size_t offset, size_t width, const std::string& text) {
  for (size_t i = 0; i < width; ++i) (*bytes)[offset + i] = i < text.size() ? text[i] : ' ';
}

// A message header as the board stores it: the fields a reader uses set, the rest random.
std::string Header(Draw* draw, const std::string& database, int32_t offset, int32_t length,
                   int32_t sequence, const std::string& subject) {
  std::string h(offsets::kHeaderSize, '\0');
  for (char& c : h) c = draw->Byte();
  PutInt32(&h, offsets::kHeaderUserNumber, draw->Between(1, 4));
  PutText(&h, offsets::kHeaderPosterName, 40, draw->Chance(0.5) ? "Sysop" : "\xC9lodie");
  PutText(&h, offsets::kHeaderSubject, 64, subject);
  PutInt32(&h, offsets::kHeaderSequenceNumber, sequence);
  PutText(&h, offsets::kHeaderDatabaseName, 8, database);
  PutInt32(&h, offsets::kHeaderTextOffset, offset);
  PutInt32(&h, offsets::kHeaderTextLength, length);
  return h;
}

// A message text: CR LF lines of letters, now and then a byte of the upper half.
std::string Text(Draw* draw, int length) {
  std::string text;
  while (static_cast<int>(text.size()) < length) {
    if (draw->Chance(0.04)) {
      text += "\r\n";
    } else if (draw->Chance(0.03)) {
      text += static_cast<char>(draw->Between(0xC0, 0xFF));
    } else {
      text += static_cast<char>(draw->Between('a', 'z'));
    }
  }
  text.resize(static_cast<size_t>(length));
  return text;
}

// A file built piece by piece, each piece whole or not.
class Pieces {
 public:
  void Whole(const std::string& bytes, const std::string& what) {
    whole_.push_back({"", static_cast<int64_t>(bytes_.size()), bytes, what});
    bytes_ += bytes;
  }
  void Broken(const std::string& bytes) { bytes_ += bytes; }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  // Writes the file and records its whole pieces under its case-relative name.
  void Lay(const std::string& root, const std::string& relative, BoardCase* board_case) {
    WriteFileBytes(root + "/" + relative, bytes_);
    for (WholePiece piece : whole_) {
      piece.file = relative;
      piece.what += " of " + relative;
      board_case->whole.push_back(std::move(piece));
    }
  }

 private:
  std::string bytes_;
  std::vector<WholePiece> whole_;
};

struct Message {
  std::string header;
  std::string text;
};

// The damage a torn append leaves, drawn: a NUL run, a header cut short, a header with part of
// its text, or a header claiming more text than follows.
std::string TornEntry(Draw* draw, const Message& message, std::vector<std::string>* damage,
                      const std::string& where) {
  switch (draw->Between(0, 3)) {
    case 0:
      damage->push_back(where + ": NUL run");
      return std::string(static_cast<size_t>(draw->Between(1, 700)), '\0');
    case 1:
      damage->push_back(where + ": header cut short");
      return message.header.substr(0, static_cast<size_t>(draw->Between(1, 581)));
    case 2:
      damage->push_back(where + ": header with part of its text");
      return message.header +
             message.text.substr(0, message.text.empty()
                                        ? 0
                                        : static_cast<size_t>(draw->Between(
                                              0, static_cast<int>(message.text.size()) - 1)));
    default: {
      damage->push_back(where + ": header claiming more text than it holds");
      std::string header = message.header;
      PutInt32(&header, offsets::kHeaderTextLength,
               static_cast<int32_t>(message.text.size()) + draw->Between(1, 5000));
      return header + message.text;
    }
  }
}

bool SetImmutable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags |= FS_IMMUTABLE_FL;
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

void ClearImmutable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return;
  int flags = 0;
  if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL) != 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  close(fd);
}

// The folder text as the program sees `path`: itself natively, Z:\... under wine, "\" between.
std::string Seen(const std::string& path, bool under_wine) {
  std::string seen = under_wine ? "Z:" + path : path;
  std::replace(seen.begin(), seen.end(), '/', '\\');
  return seen;
}

class Generator {
 public:
  Generator(uint64_t seed, const std::string& root, bool under_wine) : draw_(seed), root_(root) {
    case_.seed = seed;
    case_.under_wine = under_wine;
    case_.root = root;
  }

  BoardCase Run() {
    Lay();
    Bases();
    if (draw_.Chance(0.15)) DamageRecords();
    if (draw_.Chance(0.1)) DamageDirectoryTable();
    Texts();
    CommandLine();
    Writer();
    if (!case_.under_wine && draw_.Chance(0.03)) FullDisk();
    if (draw_.Chance(0.004)) SpoolStillWritten();
    Settle();
    if (!case_.under_wine && draw_.Chance(0.05)) OtherUser();
    if (draw_.Chance(0.04)) ReadOnly();
    return std::move(case_);
  }

 private:
  std::string Abs(const std::string& relative) const { return root_ + "/" + relative; }

  // The board's folders: plain paths, or below drive C: of a prefix of the case's own, the main
  // folder's name now and then accented (stored in UTF-8, as wine stores names).
  void Lay() {
    // Wine stores the accented name in UTF-8 and the records hold it in the board's code page: a
    // drive letter or wine's Z: maps one to the other. A plain path is taken as its bytes.
    bool accented = draw_.Chance(0.25);
    const std::string disk_name = accented ? "Caf\xC3\xA9" : "b";
    const std::string record_name = accented ? "Caf\xE9" : "b";
    // Native runs get a prefix of the case's own: without one a drive letter would resolve through
    // the machine's.
    fs::create_directories(Abs("p"));
    if (!case_.under_wine) case_.environment.push_back("WINEPREFIX=" + Abs("p"));
    BoardSpec plan = PlanOfBoard();
    if (!case_.under_wine && draw_.Chance(0.35)) {
      drive_ = true;
      fs::create_directories(Abs("p/dosdevices"));
      fs::create_directories(Abs("d"));
      fs::create_directory_symlink(Abs("d"), Abs("p/dosdevices/c:"));
      main_ = "d/" + disk_name;
      plan.root_text = "C:\\" + (accented ? record_name : std::string("NELB"));
      if (!accented) main_ = "d/NELB";
      main_text_ = plan.root_text;
    } else {
      if (!case_.under_wine) accented = false;
      main_ = accented ? disk_name : "b";
      main_text_ = Seen(Abs(accented ? record_name : "b"), case_.under_wine);
      plan.root_text = main_text_;
    }
    fs::create_directories(Abs(main_));
    board_ = BuildBoard(Abs(main_), plan);
    if (!board_.ok()) case_.damage.push_back("board not laid: " + board_.error);
    case_.start_dir = main_;
    case_.board_dirs = {main_, main_ + "/DATA", main_ + "/TAGS", main_ + "/MSGS"};
    case_.message_dir = main_ + "/MSGS";
    for (const FixtureDatabase& db : plan.databases) {
      std::string name = db.name;
      while (!name.empty() && name.back() == ' ') name.pop_back();
      case_.database_names.push_back(name);
    }
    databases_ = plan.databases;
  }

  BoardSpec PlanOfBoard() {
    BoardSpec plan;
    plan.seed = static_cast<uint32_t>(draw_.Between(0, INT_MAX));
    plan.post_value = static_cast<int16_t>(
        draw_.Chance(0.1) ? draw_.Pick<int>({-32768, 32767, -5, 0}) : draw_.Between(0, 10));
    plan.users.clear();
    const std::vector<FixtureUser> users = {
        {"Sysop", "Mara Lindqvist", 1520, 7600},   {"Night Owl", "Jonas Brandt", 88, 440},
        {"\xC9lodie", "\xC9lodie Marchand", 0, 0}, {"Gray Fox", "Pieter de Vries", 311, -12},
        {"Zo\xEB", "Zo\xEB Haas", 7, 7},
    };
    const int count = draw_.Between(1, 5);
    for (int i = 0; i < count; ++i) {
      FixtureUser user = users[static_cast<size_t>(i)];
      if (draw_.Chance(0.03)) {
        user.post_count = INT_MAX;
        case_.damage.push_back("user " + std::to_string(i + 1) + ": post count at its limit");
      }
      if (draw_.Chance(0.03)) {
        user.post_value_total = INT_MAX - 1;
        case_.damage.push_back("user " + std::to_string(i + 1) + ": post value total at its limit");
      }
      plan.users.push_back(user);
    }
    plan.databases = {{"GENERAL", 1, 0, 0}, {"SYSOP", 0, 1, 0}};
    if (draw_.Chance(0.6)) plan.databases.push_back({"CAF\xC9", 2, 2, 1});
    if (draw_.Chance(0.5)) plan.databases.push_back({"NEWS", -1, 3, 1});
    for (FixtureDatabase& db : plan.databases) {
      db.validate_flag = static_cast<int16_t>(draw_.Chance(0.3) ? 1 : 0);
      db.tagline_number = static_cast<int16_t>(draw_.Between(-1, 3));
    }
    if (draw_.Chance(0.03)) {
      plan.post_counter_a = INT_MAX;
      case_.damage.push_back("STATKORB.DAT: first post counter at its limit");
    }
    if (draw_.Chance(0.03)) {
      plan.post_counter_b = INT_MAX;
      case_.damage.push_back("STATKORB.DAT: second post counter at its limit");
    }
    plan.sequence_number = draw_.Between(200000, 300000);
    return plan;
  }

  // The name a base's files have on the disk: the board's name, UTF-8 where wine made it, now and
  // then in other letter case.
  std::string DiskName(const std::string& name) {
    std::string disk;
    for (char c : name) {
      if (c == '\xC9') {
        disk += (drive_ || case_.under_wine || draw_.Chance(0.5)) ? "\xC3\x89" : "\xC9";
      } else {
        disk += c;
      }
    }
    if (draw_.Chance(0.15)) {
      for (char& c : disk) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    return disk;
  }

  void Bases() {
    std::vector<Message> stored;
    int32_t sequence = draw_.Between(10, 1000);
    for (const std::string& name : case_.database_names) {
      if (!draw_.Chance(0.7)) continue;
      const std::string disk = DiskName(name);
      base_names_.push_back(disk);
      Pieces dat;
      Pieces bin;
      const int count = draw_.Between(0, 5);
      std::vector<Message> messages;
      for (int i = 0; i < count; ++i) {
        const int length = draw_.Chance(0.05) ? draw_.Between(30001, 40000) : draw_.Between(0, 900);
        Message m;
        m.text = Text(&draw_, length);
        m.header = Header(&draw_, name, static_cast<int32_t>(bin.size() + 1), length, sequence,
                          "Stored " + std::to_string(i));
        sequence += draw_.Between(1, 50);
        if (draw_.Chance(0.03)) {
          // A text the board lost: NUL bytes where it stood.
          bin.Broken(std::string(m.text.size(), '\0'));
          case_.damage.push_back(name + ".BIN: a text of NUL bytes");
        } else {
          bin.Whole(m.text, "text " + std::to_string(i + 1));
        }
        dat.Whole(m.header, "header " + std::to_string(i + 1));
        messages.push_back(m);
        stored.push_back(m);
      }
      if (!messages.empty() && draw_.Chance(0.08)) {
        // The last header claims text past the end of the .BIN: the .BIN was cut.
        const Message& last = messages.back();
        case_.damage.push_back(name + ".DAT: last header claims text past the end of .BIN");
        std::string header = last.header;
        PutInt32(&header, offsets::kHeaderTextLength,
                 static_cast<int32_t>(last.text.size()) + draw_.Between(1, 3000));
        dat.Broken(header);
        messages.push_back({header, ""});
      }
      if (draw_.Chance(0.06)) {
        const int32_t offsets_[] = {0, -5, INT_MIN, INT_MAX - 10, INT_MAX};
        const int32_t lengths[] = {0, -1, INT_MIN, INT_MAX, 2000000000};
        std::string header = Header(&draw_, name, offsets_[draw_.Between(0, 4)],
                                    lengths[draw_.Between(0, 4)], sequence++, "Odd");
        dat.Broken(header);
        case_.damage.push_back(name + ".DAT: last header with an impossible offset or length");
      }
      if (draw_.Chance(0.08)) {
        const bool nul = draw_.Chance(0.5);
        dat.Broken(nul ? std::string(static_cast<size_t>(draw_.Between(1, 1200)), '\0')
                       : Header(&draw_, name, 1, 1, sequence, "Torn")
                             .substr(0, static_cast<size_t>(draw_.Between(1, 581))));
        case_.damage.push_back(name + (nul ? ".DAT: NUL tail" : ".DAT: torn header at its end"));
      }
      if (draw_.Chance(0.08)) {
        const bool nul = draw_.Chance(0.5);
        bin.Broken(nul ? std::string(static_cast<size_t>(draw_.Between(1, 900)), '\0')
                       : Text(&draw_, draw_.Between(1, 900)));
        case_.damage.push_back(name + (nul ? ".BIN: NUL tail" : ".BIN: unreferenced text"));
      }
      dat.Lay(root_, case_.message_dir + "/" + disk + ".DAT", &case_);
      bin.Lay(root_, case_.message_dir + "/" + disk + ".BIN", &case_);
      if (!messages.empty() && draw_.Chance(0.04)) {
        // Cut the .BIN inside its last text.
        const std::string path = Abs(case_.message_dir + "/" + disk + ".BIN");
        std::string bytes = ReadFileBytes(path);
        const size_t cut = static_cast<size_t>(draw_.Between(1, 400));
        if (bytes.size() > cut) {
          bytes.resize(bytes.size() - cut);
          WriteFileBytes(path, bytes);
          std::erase_if(case_.whole, [&](const WholePiece& p) {
            return p.file == case_.message_dir + "/" + disk + ".BIN" &&
                   p.offset + static_cast<int64_t>(p.bytes.size()) >
                       static_cast<int64_t>(bytes.size());
          });
          case_.damage.push_back(name + ".BIN: cut " + std::to_string(cut) + " bytes short");
        }
      }
    }
    for (const char* spool : {"SPOOL.NET", "VALIDATE.0"}) {
      if (draw_.Chance(0.3)) continue;
      Spool(spool, stored, &sequence);
    }
    sequence_ = sequence;
  }

  void Spool(const std::string& name, const std::vector<Message>& stored, int32_t* sequence) {
    Pieces spool;
    const std::string where = name;
    const auto entry = [&](bool from_base) {
      Message m;
      if (from_base && !stored.empty()) {
        m = draw_.Pick(stored);
      } else {
        const int length = draw_.Chance(0.05) ? draw_.Between(30001, 33000) : draw_.Between(0, 700);
        m.text = Text(&draw_, length);
        m.header = Header(&draw_, "GENERAL", draw_.Between(1, 5000), length, (*sequence)++, "Net");
      }
      return m;
    };
    const int count = draw_.Between(0, 4);
    for (int i = 0; i < count; ++i) {
      const Message m = entry(draw_.Chance(0.5));
      spool.Whole(m.header + m.text, "entry " + std::to_string(i + 1));
      if (draw_.Chance(0.06)) {
        // An old tear, or a stray NUL byte, with whole entries after it.
        spool.Broken(draw_.Chance(0.3)
                         ? std::string(1, '\0')
                         : TornEntry(&draw_, entry(true), &case_.damage, where + " (old tear)"));
        if (case_.damage.empty() || !case_.damage.back().starts_with(where)) {
          case_.damage.push_back(where + ": a stray NUL byte");
        }
      }
    }
    if (draw_.Chance(0.15)) {
      // A torn tail; from a message whose base holds it whole, now and then.
      spool.Broken(TornEntry(&draw_, entry(draw_.Chance(0.5)), &case_.damage, where + " tail"));
    }
    spool.Lay(root_, main_ + "/DATA/" + name, &case_);
  }

  // Records cut short or longer than their layout, odd counters, missing and empty files and
  // folders.
  void DamageRecords() {
    struct Target {
      const char* file;
      size_t size;
    };
    const std::vector<Target> targets = {
        {"DATA/USERFILE.DAT", offsets::kUserSize},
        {"DATA/USERFILE.IDX", offsets::kIndexSize},
        {"DATABASE.CFG", offsets::kDatabaseSize},
        {"MAIN.CFG", offsets::kMainCfgSize},
        {"KQZDATA.DAT", offsets::kVersionTableSize},
        {"DATA/STATKORB.DAT", offsets::kStatsSize},
        {"DATA/DBSEQ.DAT", 4},
        {"DATA/NET.1", 0},
        {"TAGS/TAGLINE.1", 0},
    };
    const int n = draw_.Between(1, 3);
    for (int i = 0; i < n; ++i) {
      const Target& t = draw_.Pick(targets);
      const std::string path = Abs(main_ + "/" + t.file);
      std::string bytes = ReadFileBytes(path);
      std::string what;
      switch (draw_.Between(0, 4)) {
        case 0:
          fs::remove(path);
          what = "missing";
          break;
        case 1:
          bytes.clear();
          what = "empty";
          break;
        case 2: {
          const size_t cut = std::min(bytes.size(), static_cast<size_t>(draw_.Between(1, 600)));
          bytes.resize(bytes.size() - cut);
          what = "cut " + std::to_string(cut) + " bytes short";
          break;
        }
        case 3: {
          const size_t more = static_cast<size_t>(draw_.Between(1, 600));
          for (size_t k = 0; k < more; ++k) bytes += draw_.Chance(0.5) ? '\0' : draw_.Byte();
          what = std::to_string(more) + " bytes longer";
          break;
        }
        default:
          if (std::string(t.file) == "DATA/DBSEQ.DAT") {
            const int32_t odd[] = {0, -7, 3999999, 4000005, INT_MAX, 1};
            const int32_t value = odd[draw_.Between(0, 5)];
            bytes = WithInt32At(std::string(4, '\0'), 0, value);
            if (draw_.Chance(0.3)) bytes += std::string(4, '\x55');
            what = "holds " + std::to_string(value);
          } else {
            // A NUL run inside the file.
            if (bytes.empty()) break;
            const size_t at =
                static_cast<size_t>(draw_.Between(0, static_cast<int>(bytes.size()) - 1));
            const size_t run =
                std::min(bytes.size() - at, static_cast<size_t>(draw_.Between(1, 64)));
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), run, '\0');
            what = "NUL run of " + std::to_string(run) + " at " + std::to_string(at);
          }
          break;
      }
      if (what != "missing" && !what.empty()) WriteFileBytes(path, bytes);
      if (!what.empty()) case_.damage.push_back(std::string(t.file) + ": " + what);
    }
    if (draw_.Chance(0.15)) {
      const std::string folder = draw_.Pick<std::string>({"DATA", "MSGS", "TAGS"});
      const std::string path = Abs(main_ + "/" + folder);
      std::error_code ec;
      if (draw_.Chance(0.5)) {
        fs::remove_all(path, ec);
        case_.damage.push_back(folder + " folder missing");
        std::erase_if(case_.whole, [&](const WholePiece& p) {
          return p.file.starts_with(main_ + "/" + folder);
        });
      } else {
        fs::remove_all(path, ec);
        WriteFileBytes(path, "not a folder");
        case_.damage.push_back(folder + " is a file");
        std::erase_if(case_.whole, [&](const WholePiece& p) {
          return p.file.starts_with(main_ + "/" + folder);
        });
      }
    }
  }

  // SYSPATHS.CFG values: empty, 40 characters long, relative, drive letters, "..".
  void DamageDirectoryTable() {
    const std::string cfg = Abs(main_ + "/SYSPATHS.CFG");
    std::string bytes = ReadFileBytes(cfg);
    if (bytes.size() != offsets::kSysPathsSize) return;
    struct Field {
      size_t offset;
      const char* folder;
    };
    const std::vector<Field> fields = {{offsets::kSysPathsDataDir, "DATA"},
                                       {offsets::kSysPathsTaglineDir, "TAGS"},
                                       {offsets::kSysPathsMessageBaseDir, "MSGS"}};
    const Field& field = draw_.Pick(fields);
    const std::string folder = field.folder;
    std::string value;
    std::string what;
    switch (draw_.Between(0, 6)) {
      case 0:
        // Empty: a file's path then starts with "\", the root of the main folder's drive; only
        // on a drive of the case's own, never the machine's root.
        if (!drive_) return;
        value = "";
        what = "empty";
        case_.board_dirs.push_back("d");
        if (folder == "MSGS") case_.message_dir = "d";
        break;
      case 1: {
        // 40 characters: the same folder through "." components.
        value = main_text_ + "\\";
        while (value.size() + 2 + folder.size() <= offsets::kDirWidth) value += ".\\";
        value += folder;
        if (value.size() > offsets::kDirWidth) return;
        what = std::to_string(value.size()) + " characters";
        break;
      }
      case 2:
        value = draw_.Chance(0.5) ? folder : ".\\" + folder;
        what = "relative";
        break;
      case 3:
        value =
            main_text_ + "\\..\\" + main_text_.substr(main_text_.rfind('\\') + 1) + "\\" + folder;
        what = "with ..";
        break;
      case 4:
        value = drive_ ? "C:\\..\\" + main_text_.substr(3) + "\\" + folder : "C:\\NELB\\" + folder;
        what = "drive letter";
        break;
      case 5:
        value = main_text_ + "\\" + folder + "\\..\\..\\OTHER";
        what = "leading out of the board";
        break;
      default: {
        // The whole table unusable: NUL bytes. A good backup must survive the run.
        bytes.assign(offsets::kSysPathsSize, draw_.Chance(0.5) ? '\0' : ' ');
        WriteFileBytes(cfg, bytes);
        case_.damage.push_back("SYSPATHS.CFG: all blank");
        case_.backup_must_stay = true;
        return;
      }
    }
    if (value.size() > offsets::kDirWidth) return;
    PutText(&bytes, field.offset, offsets::kDirWidth, value);
    WriteFileBytes(cfg, bytes);
    case_.damage.push_back("SYSPATHS.CFG " + folder + " " + what + ": " + value);
    if (draw_.Chance(0.3)) {
      fs::remove(Abs(main_ + "/SYSPATHS.BAK"));
      case_.damage.push_back("SYSPATHS.BAK missing");
    }
  }

  // The text files: one ordinary, one with an accented name stored in UTF-8, now and then one past
  // the length limit or an empty one.
  void Texts() {
    const auto text_file = [&](const std::string& disk_name, const std::string& text) {
      WriteFileBytes(Abs(main_ + "/" + disk_name), text);
      case_.texts.push_back(text);
    };
    const std::string marker = "Seed " + std::to_string(case_.seed);
    text_file("NEWS.TXT", marker + " news\r\n" + Text(&draw_, draw_.Between(0, 600)) + ".\r\n" +
                              (draw_.Chance(0.3) ? "\r\n  \r\n\r\n" : ""));
    text_file("Caf\xC3\xA9.txt", marker + " caf\xE9\r\nx.");
    if (draw_.Chance(0.1)) text_file("LONG.TXT", marker + " long\r\n" + Text(&draw_, 40000));
    if (draw_.Chance(0.1)) text_file("EMPTY.TXT", "");
    fs::create_directories(Abs(main_ + "/FOLDER.TXT"));
  }

  // A command line from a small grammar: every option now and then quoted, repeated, misspelt or
  // empty; values in UTF-8 or Windows-1252; subjects with $date and $time.
  void CommandLine() {
    std::vector<std::pair<std::string, std::string>> options;
    const std::vector<std::string> files = {"NEWS.TXT",    "news.txt", "Caf\xC3\xA9.txt",
                                            "Caf\xE9.txt", "*.TXT",    "MISSING.TXT",
                                            "FOLDER.TXT",  "LONG.TXT", "EMPTY.TXT"};
    const std::vector<std::string> dbs = {"GENERAL", "general", "SYSOP",  "CAF\xC9",  "CAF\xC3\x89",
                                          "caf\xE9", "NEWS",    "NOSUCH", "GENERAL  "};
    const std::vector<std::string> froms = {
        "1",           "2",         "3",         "007",           "2.5",    "-3",   "0",
        "99999999999", "Night Owl", "\xC9lodie", "\xC3\x89lodie", "nobody", "SYSOP"};
    const std::vector<std::string> subjects = {"News for $date at $time",
                                               "$DATE",
                                               "Caf\xC3\xA9 \xE2\x82\xAC 5",
                                               "Caf\xE9 \x80 5",
                                               std::string(70, 'S'),
                                               "Say \"/help\" to the bot",
                                               "a  b"};
    options.emplace_back("FILE", draw_.Chance(0.85) ? files[0] : draw_.Pick(files));
    options.emplace_back("DB", draw_.Chance(0.5) ? dbs[0] : draw_.Pick(dbs));
    if (draw_.Chance(0.6))
      options.emplace_back("FROM", draw_.Chance(0.5) ? "1" : draw_.Pick(froms));
    if (draw_.Chance(0.6)) options.emplace_back("SUBJECT", draw_.Pick(subjects));
    if (draw_.Chance(0.2)) options.emplace_back("ALTHANDLE", draw_.Pick(froms));
    if (draw_.Chance(0.1)) options.emplace_back("FROM", draw_.Pick(froms));     // repeated
    if (draw_.Chance(0.05)) options.emplace_back("DB", draw_.Pick(dbs));        // repeated
    if (draw_.Chance(0.05)) options.emplace_back("FORM", draw_.Pick(froms));    // misspelt
    if (draw_.Chance(0.03)) options.emplace_back("DATABASE", draw_.Pick(dbs));  // misspelt
    if (draw_.Chance(0.03)) options[static_cast<size_t>(draw_.Between(0, 1))].second = "";  // empty
    if (draw_.Chance(0.03)) options.erase(options.begin() + draw_.Between(0, 1));  // missing
    std::shuffle(options.begin(), options.end(), std::mt19937(static_cast<uint32_t>(case_.seed)));
    for (const auto& [name, value] : options) {
      std::string word = "/" + (draw_.Chance(0.1) ? std::string(1, name[0]) + "" : "") + name;
      if (word.size() > name.size() + 1) word = "/" + name;  // the same name, as typed
      if (draw_.Chance(0.1)) {
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      word += "=" + value;
      if (draw_.Chance(0.02)) word = "\"" + word + "\"";
      // The shell splits unquoted values at spaces; the program joins them again.
      size_t at = 0;
      while (at <= word.size()) {
        const size_t space = word.find(' ', at);
        const std::string piece = word.substr(at, space == std::string::npos ? space : space - at);
        if (!piece.empty() || word.empty()) case_.arguments.push_back(piece);
        if (space == std::string::npos) break;
        at = space + 1;
      }
    }
  }

  void Writer() {
    if (!draw_.Chance(case_.under_wine ? 0.1 : 0.2)) return;
    WriterPlan& w = case_.writer;
    w.delay_ms = draw_.Between(0, case_.under_wine ? 400 : 15);
    switch (draw_.Between(0, 3)) {
      case 0:
      case 1: {
        w.act = WriterAct::kAppendEntry;
        w.file = main_ + "/DATA/" + (draw_.Chance(0.7) ? "SPOOL.NET" : "VALIDATE.0");
        const std::string text = "Board entry\r\n" + Text(&draw_, draw_.Between(0, 300));
        w.bytes = Header(&draw_, "GENERAL", draw_.Between(1, 9000),
                         static_cast<int32_t>(text.size()), sequence_++, "From the board") +
                  text;
        if (draw_.Chance(0.5)) {
          w.split = static_cast<size_t>(draw_.Between(1, static_cast<int>(w.bytes.size()) - 1));
          w.pause_ms = draw_.Between(2, 60);
        }
        break;
      }
      case 2: {
        if (base_names_.empty()) return;
        w.act = WriterAct::kImportMessage;
        const std::string disk = draw_.Pick(base_names_);
        w.file = case_.message_dir + "/" + disk + ".DAT";
        w.bin = case_.message_dir + "/" + disk + ".BIN";
        w.text = "Imported\r\n" + Text(&draw_, draw_.Between(1, 500));
        w.bytes = Header(&draw_, "GENERAL", 0, static_cast<int32_t>(w.text.size()), sequence_++,
                         "Imported");
        // Now and then in two pieces, the file held open between them, as a record written in
        // parts; chosen without a draw, so that the cases of the fixed seeds stay as they were.
        if (w.text.size() % 2 == 0) {
          w.split = 300;
          w.pause_ms = 2 + static_cast<int>(w.text.size() % 40);
        }
        break;
      }
      default:
        w.act = WriterAct::kTakeSpool;
        w.file = main_ + "/DATA/SPOOL.NET";
        break;
    }
  }

  // A full disk: a file size limit just past the length of one of the files a post appends to.
  void FullDisk() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const std::string& folder : {main_ + "/DATA", case_.message_dir}) {
      for (const auto& entry : fs::directory_iterator(Abs(folder), ec)) {
        if (entry.is_regular_file(ec)) files.push_back(entry.path().string());
      }
    }
    if (files.empty()) return;
    const std::string file = draw_.Pick(files);
    case_.file_size_limit = static_cast<int64_t>(fs::file_size(file, ec)) + draw_.Between(0, 700);
    case_.damage.push_back("disk full at " + std::to_string(case_.file_size_limit) + " bytes (" +
                           fs::path(file).filename().string() + ")");
  }

  // A spool that ends torn and was written just now, while the board imports a message into the
  // base the post goes to: a post that waits for the spool to settle sees the import land
  // meanwhile, and now and then the disk is full when the spool is written.
  void SpoolStillWritten() {
    if (case_.under_wine) return;
    const std::string spool = main_ + "/DATA/SPOOL.NET";
    const std::string base = case_.message_dir + "/GENERAL";
    std::error_code ec;
    if (!fs::exists(Abs(spool), ec) || !fs::exists(Abs(base + ".DAT"), ec)) return;
    // The spool the largest of the files the post appends to, so that a full disk stops the post
    // at its spool entry, after its header is in the base.
    std::string bytes = ReadFileBytes(Abs(spool));
    const size_t largest = static_cast<size_t>(
        std::max(fs::file_size(Abs(base + ".BIN"), ec), fs::file_size(Abs(base + ".DAT"), ec)));
    while (bytes.size() < largest + 3000) {
      const std::string text = Text(&draw_, 1500);
      const std::string entry =
          Header(&draw_, "GENERAL", 1, static_cast<int32_t>(text.size()), sequence_++, "Net") +
          text;
      case_.whole.push_back(
          {spool, static_cast<int64_t>(bytes.size()), entry, "entry at the end of " + spool});
      bytes += entry;
    }
    bytes += Header(&draw_, "GENERAL", 1, 100, sequence_++, "Torn")
                 .substr(0, static_cast<size_t>(draw_.Between(1, 581)));
    WriteFileBytes(Abs(spool), bytes);
    case_.fresh = spool;
    case_.damage.push_back("SPOOL.NET written just now, ending in a torn header");
    case_.arguments = {"/FILE=NEWS.TXT", "/DB=GENERAL"};
    WriterPlan& w = case_.writer;
    w = WriterPlan{};
    w.act = WriterAct::kImportMessage;
    w.delay_ms = draw_.Between(100, 1500);
    w.file = base + ".DAT";
    w.bin = base + ".BIN";
    w.text = "Imported\r\n" + Text(&draw_, draw_.Between(1, 500));
    w.bytes =
        Header(&draw_, "GENERAL", 0, static_cast<int32_t>(w.text.size()), sequence_++, "Imported");
    if (draw_.Chance(0.5)) {
      case_.file_size_limit = static_cast<int64_t>(bytes.size()) + 100;
      case_.damage.push_back("disk full at " + std::to_string(case_.file_size_limit) +
                             " bytes (SPOOL.NET)");
    }
  }

  // Every file stamped long ago, so a post never takes a file the case just laid for one still
  // being written.
  void Settle() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_symlink(ec) || it->path() == fs::path(Abs(case_.fresh))) continue;
      fs::last_write_time(it->path(), SettledStamp(), ec);
    }
  }

  // The run as an unprivileged user, with one file or folder left to root and unreadable or
  // read-only to it. The user owns the board, or (chosen without a draw, so that the cases of the
  // fixed seeds stay as they were) may write every file of root's, as on a board shared by two
  // users: no hold can be had on another owner's file.
  void OtherUser() {
    case_.other_user = true;
    const bool owner = sequence_ % 2 == 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (owner) {
        lchown(it->path().c_str(), kOtherUser, kOtherUser);
      } else if (!it->is_symlink(ec)) {
        chmod(it->path().c_str(), it->is_directory(ec) ? 0777 : 0666);
      }
    }
    if (owner) {
      lchown(root_.c_str(), kOtherUser, kOtherUser);
    } else {
      chmod(root_.c_str(), 0777);
      case_.damage.push_back("the board's files are root's, writable to the unprivileged poster");
    }
    const std::vector<std::string> targets = {
        "DATA/USERFILE.DAT", "DATABASE.CFG",   "MAIN.CFG",
        "DATA/STATKORB.DAT", "DATA/DBSEQ.DAT", "KQZDATA.DAT",
        "NEWS.TXT",          "MSGS",           "DATA",
        "SYSPATHS.CFG",      "DATA/SPOOL.NET", "DATA/USERFILE.IDX"};
    const std::string target = draw_.Pick(targets);
    const std::string path = Abs(main_ + "/" + target);
    if (!fs::exists(path, ec)) return;
    const bool unreadable = draw_.Chance(0.5);
    lchown(path.c_str(), 0, 0);
    const bool folder = fs::is_directory(path, ec);
    chmod(path.c_str(), unreadable ? 0 : (folder ? 0555 : 0444));
    case_.damage.push_back(target + (unreadable ? " unreadable" : " read-only") +
                           " to the unprivileged poster");
  }

  // A file or folder made immutable: not even root may write it.
  void ReadOnly() {
    const std::vector<std::string> targets = {"DATA/USERFILE.DAT",
                                              "DATA/STATKORB.DAT",
                                              "DATA/DBSEQ.DAT",
                                              "KQZDATA.DAT",
                                              "DATA/SPOOL.NET",
                                              "DATA/VALIDATE.0",
                                              "MSGS",
                                              "DATA",
                                              "SYSPATHS.BAK",
                                              "."};
    std::string target = draw_.Pick(targets);
    if (draw_.Chance(0.3) && !base_names_.empty()) {
      target = "MSGS/" + draw_.Pick(base_names_) + (draw_.Chance(0.5) ? ".DAT" : ".BIN");
    }
    const std::string relative = target == "." ? main_ : main_ + "/" + target;
    if (!fs::exists(Abs(relative))) return;
    if (SetImmutable(Abs(relative))) {
      case_.immutable.push_back(relative);
      case_.damage.push_back(target + " immutable");
    }
  }

  Draw draw_;
  std::string root_;
  BoardCase case_;
  BuiltBoard board_;
  bool drive_ = false;
  std::string main_;       // case-relative main folder on the disk
  std::string main_text_;  // the main folder as the records name it
  std::vector<FixtureDatabase> databases_;
  std::vector<std::string> base_names_;  // the bases' file names on the disk, without extension
  int32_t sequence_ = 0;
};

}  // namespace

BoardCase Generate(uint64_t seed, const std::string& root, bool under_wine) {
  return Generator(seed, root, under_wine).Run();
}

void RemoveCase(const BoardCase& board_case) {
  for (const std::string& relative : board_case.immutable) {
    ClearImmutable(board_case.root + "/" + relative);
  }
  std::error_code ec;
  fs::remove_all(board_case.root, ec);
}

}  // namespace tovak::board_fuzz
