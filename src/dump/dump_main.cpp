// tovak-dump: lists, checks (--check) or writes as JSON (--json) the messages of a message base
// (<db>.DAT with <db>.BIN beside it) or of a spool file (SPOOL.NET, VALIDATE.0). Exit status:
// 0 whole, 1 a problem found, 2 a file that cannot be read or is no message base or spool file, or
// wrong arguments; the highest wins.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "bbsdata/message_base_files.h"
#include "common/program_version.h"
#include "console/console.h"
#include "dump/backup_name.h"
#include "dump/checks.h"
#include "dump/file_identity.h"
#include "dump/json_writer.h"
#include "dump/line_groups.h"
#include "dump/repair.h"
#include "dump/repair_checks.h"
#include "dump/run_identity.h"
#include "dump/text_listing.h"
#include "platform/console_io.h"

namespace tovak::dump {
namespace {

constexpr char kUsage[] =
    "usage: tovak-dump FILE...           list the messages with their texts, then check\n"
    "       tovak-dump --check FILE...   check that each file is whole\n"
    "       tovak-dump --json FILE       the messages and problems as one JSON document\n"
    "       tovak-dump --repair [--dry-run] FILE...\n"
    "                                    mend each spool file or base, keeping the original beside "
    "it\n"
    "       tovak-dump --help            this text (also -h and /?)\n"
    "       tovak-dump --version         the version\n"
    "\n"
    "FILE is a message base, named by its .DAT (the texts are read from the .BIN beside it; a\n"
    "missing .BIN reads as empty), or a spool file (SPOOL.NET, VALIDATE.0). Names are found in\n"
    "any letter case, as the board finds its files. On Linux a path with a drive letter or\n"
    "\\\\server\\share (C:\\BBS\\MSGS\\GENERAL.DAT) is found through the wine prefix\n"
    "($WINEPREFIX, else ~/.wine), as wine finds it. Only --repair changes a file.\n"
    "A repair's backup, FILE.<date>-<time>.bak (or ...-N.bak), is read as what FILE was: a\n"
    "base's with the .BIN backup of the same stamp, else with the live .BIN (a line says which).\n"
    "\n"
    "--check reports each problem on its own line, \"FILE: message N: what is wrong\": a torn\n"
    "record at the end of the .DAT, a text that lies outside the .BIN or has a negative length,\n"
    "two messages whose texts overlap, a torn spool entry, a text holding a run of NUL bytes\n"
    "(text lost to a cut .BIN or a power cut). It warns, without failing, of bytes in the .BIN\n"
    "that are no message's text, of a NUL byte alone in a text and of a sequence number used\n"
    "twice. More than 10 consecutive messages with the same finding make one line,\n"
    "\"FILE: messages 11-99: ...\" (the numbers that differ shown as \"..\"). Each file ends\n"
    "with a summary line: \"FILE: N messages, N problems, N warnings\". The listing marks a\n"
    "text whose lines end in LF only, which the board shows run together.\n"
    "\n"
    "--json writes {file, kind, text_file, problems, summary, messages}, one problem per\n"
    "message; each message holds every header field by name, the text's position and the text\n"
    "(Windows-1252 converted to UTF-8). On Linux the listing and the lines are in UTF-8 where\n"
    "LC_ALL, LC_CTYPE or LANG says UTF-8, else in the board's code page.\n"
    "\n"
    "Exit status: 0 every file is whole; 1 a problem was found; 2 a file is missing, is a\n"
    "directory or no regular file, cannot be read or is not a message base or spool file (the\n"
    "board's other files, such as USERFILE.DAT or DATABASE.CFG, a file whose first record is no\n"
    "message header, a file named as a spool whose first bytes start no entry), or the\n"
    "arguments are wrong (one line on the standard error says which).\n"
    "With several files the highest status wins.\n"
    "\n"
    "--repair mends a spool file: it keeps every whole entry in its order, entries after an old\n"
    "tear included, writes each torn entry whose message is whole in its base whole from there,\n"
    "and drops the bytes that are no whole entry, naming each run. It mends a base without\n"
    "moving a record: a torn record at the end of the .DAT is cut, and a text lost or past the\n"
    "end of the .BIN is written back from a spool entry with the very same header.\n"
    "Run it in the board's main folder: it looks messages up in the bases and spools there\n"
    "(SYSPATHS.CFG, DATABASE.CFG, only read) and takes the run lock, so posts wait (said on a\n"
    "terminal); in a copied board it warns that it works on the board SYSPATHS.CFG names.\n"
    "First it weighs the room it will write against the room free in the folder, and refuses\n"
    "a backup, a file the run may not write and a lack of room, changing nothing. The original\n"
    "is kept as FILE.<date>-<time>.bak (a hard link, or a copy), the mended file is written\n"
    "and flushed beside it and swapped in at one step, only while the original is still the\n"
    "same file with the same length and write time. A whole file is not touched. --dry-run\n"
    "tells the same and writes nothing; it takes no run lock. Exit status: 0 whole afterwards,\n"
    "1 repaired but a message no copy holds whole was dropped or not mended (named), 2 cannot\n"
    "repair (nothing changed; the line says why), 75 another program is writing the file or a\n"
    "post held the run lock (try again). Compare a backup with the mended file:\n"
    "tovak-dump FILE.<date>-<time>.bak and tovak-dump FILE.\n";

void Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int Check(const std::string& path, std::string* error) {
  MessageReader reader;
  if (!reader.Open(path).ok()) {
    *error = reader.FailureLine();
    return kStatusUnreadable;
  }
  if (reader.kind() == FileKind::kBase) {
    if (const std::string line = BackupReadLine(path, reader.text_path()); !line.empty()) {
      Write(line + "\n");
    }
  }
  CheckCounts counts;
  LineGroups groups([](const std::string& line) { Write(InOutputCode(line) + "\n"); });
  if (!CheckMessages(
          &reader, true, [&groups](const Finding& f) { groups.Add(FindingLine(f)); }, &counts)) {
    groups.Finish();
    *error = reader.FailureLine();
    return kStatusUnreadable;
  }
  groups.Finish();
  const bool backup = IsBackupName(path);
  std::vector<std::string> files = {path};
  if (reader.kind() == FileKind::kBase) files.push_back(reader.text_path());
  const std::string read_only = counts.problems > 0 && !backup ? NotWritableWhy(files) : "";
  if (backup) {
    // A backup is read as what its file was; it is never repaired itself.
    if (counts.problems > 0) {
      Write(path + ": a repair's backup of " + OriginalName(path) +
            ", kept as it was: compare it with the repaired file, never repair it\n");
    }
  } else if (!read_only.empty()) {
    Write(path + ": tovak-dump --repair cannot mend these problems while " + read_only + "\n");
  } else if (counts.problems > 0 && reader.kind() == FileKind::kSpool) {
    // Every problem a spool can have is one the repair mends.
    Write(path + ": tovak-dump --repair mends these problems (the original is kept beside)\n");
  } else if (counts.problems > 0 && reader.kind() == FileKind::kBase) {
    // A base's other problems need a sysop's choice; the repair names them.
    Write(path +
          ": tovak-dump --repair cuts a torn record at the end and mends a text lost or past the "
          "end of the .BIN that a spool holds whole (the originals are kept beside)\n");
  }
  Write(SummaryLine(path, counts) + "\n");
  return StatusOf(counts);
}

int Usage(const std::string& complaint) {
  std::fprintf(stderr, "tovak-dump: %s (tovak-dump --help tells how to use it)\n",
               complaint.c_str());
  return kStatusUnreadable;
}

int Run(int argc, char** argv) {
  enum class Mode { kNone, kList, kCheck, kJson, kRepair } mode = Mode::kList;
  std::string mode_option;  // the option that chose the mode, for a clash
  RepairOptions repair;
  repair.warn = [](const std::string& line) {
    std::fflush(stdout);
    std::fprintf(stderr, "tovak-dump: warning: %s\n", InOutputCode(line).c_str());
  };
  // A long repair's progress: one line on a terminal, written over in place, cleared before any
  // other line; nothing where standard error goes to a file or a pipe (cron mail), nor on the
  // Windows console, which may not take the sequence that clears a line.
  static bool progress_shown = false;
  if (platform::ErrorIsTerminal() && !platform::KeepsBoardConsole()) {
    repair.progress = [](const std::string& path, int64_t done, int64_t total) {
      const int64_t percent = total > 0 ? done * 100 / total : 100;
      std::fflush(stdout);
      std::fprintf(stderr, "\rtovak-dump: %s: read %lld%% (%lld of %lld bytes)\x1B[K",
                   InOutputCode(path).c_str(), static_cast<long long>(percent),
                   static_cast<long long>(done), static_cast<long long>(total));
      std::fflush(stderr);
      progress_shown = true;
    };
  }
  const auto clear_progress = [] {
    if (!progress_shown) return;
    progress_shown = false;
    std::fprintf(stderr, "\r\x1B[K");
    std::fflush(stderr);
  };
  repair.notice = [](const std::string& line) {
    if (!platform::ErrorIsTerminal()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "tovak-dump: %s\n", line.c_str());
  };
  std::vector<std::string> files;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_end || arg.empty() || (arg[0] != '-' && arg != "/?")) {
      files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h" || arg == "/?") {
      Write(kUsage);
      return kStatusWhole;
    } else if (arg == "--version") {
      Write(std::string("tovak-dump ") + kProgramVersion + "\n");
      return kStatusWhole;
    } else if (arg == "--check" || arg == "--json" || arg == "--repair") {
      if (mode != Mode::kList) {
        if (arg == mode_option) return Usage("repeated option " + arg);
        return Usage(mode_option + " and " + arg + " cannot be combined");
      }
      mode = arg == "--check" ? Mode::kCheck : arg == "--json" ? Mode::kJson : Mode::kRepair;
      mode_option = arg;
    } else if (arg == "--dry-run" && !repair.dry_run) {
      repair.dry_run = true;
    } else {
      return Usage("unknown or repeated option " + arg);
    }
  }
  if (files.empty()) return Usage("no file named");
  if (repair.dry_run && mode != Mode::kRepair) return Usage("--dry-run goes with --repair");
  if (mode == Mode::kJson && files.size() != 1) return Usage("--json takes exactly one file");
  for (const std::string& file : files) {
    // A base's texts are read only through its .DAT.
    if (IsBaseTextFile(OriginalName(file))) {
      return Usage(file + " holds a base's texts: give the base's .DAT");
    }
  }

  // Run as root, the board owner's identity before any named file or table is opened.
  DumpIdentity identity;
  if (std::string why; !TakeDumpIdentity(&identity, &why)) {
    std::fprintf(stderr, "tovak-dump: %s\n", why.c_str());
    return kStatusUnreadable;
  }
  repair.identity = &identity;

  int status = kStatusWhole;
  for (size_t i = 0; i < files.size(); ++i) {
    if (mode == Mode::kList && i > 0) Write("\n");
    Mode mode_for_file = mode;
    std::string error = RefusedAsOwner(files[i], identity);
    if (error.empty()) error = NotMessagesWhy(files[i]);
    int file_status = kStatusWhole;
    if (!error.empty()) mode_for_file = Mode::kNone;
    switch (mode_for_file) {
      case Mode::kNone:
        file_status = kStatusUnreadable;
        break;
      case Mode::kList:
        file_status = WriteTextListing(files[i], Write, &error);
        break;
      case Mode::kCheck:
        file_status = Check(files[i], &error);
        break;
      case Mode::kJson:
        file_status = WriteJsonDocument(files[i], Write, &error);
        break;
      case Mode::kRepair: {
        RepairFailure failure;
        LineGroups groups([](const std::string& line) { Write(InOutputCode(line) + "\n"); });
        file_status = RepairFile(
            files[i], repair,
            [&groups, &clear_progress](const std::string& line) {
              clear_progress();
              groups.Add(line);
            },
            &failure);
        clear_progress();
        groups.Finish();
        if (!failure.why.empty()) error = failure.Line();
        break;
      }
    }
    if (!error.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "tovak-dump: %s\n", InOutputCode(error).c_str());
    }
    if (file_status > status) status = file_status;
  }
  // A full disk or a closed pipe must not pass for a whole base.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tovak-dump: the output could not be written\n");
    return kStatusUnreadable;
  }
  return status;
}

}  // namespace
}  // namespace tovak::dump

int main(int argc, char** argv) {
  // Nothing below throws by design; this is the last guard against an abort (an allocation that
  // fails on a 32-bit system, say), which would end with a status no script expects.
  try {
    return tovak::dump::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "tovak-dump: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "tovak-dump: unexpected failure\n");
  }
  return tovak::dump::kStatusUnreadable;
}
