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
#include "dump/checks.h"
#include "dump/file_identity.h"
#include "dump/json_writer.h"
#include "dump/repair.h"
#include "dump/run_identity.h"
#include "dump/text_listing.h"

namespace tovak::dump {
namespace {

// Printed for --help, -h or /? only. An argument error prints just the one-line complaint from
// Usage instead.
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
    "\n"
    "--check reports each problem on its own line, \"FILE: message N: what is wrong\": a torn\n"
    "record at the end of the .DAT, a text that lies outside the .BIN or has a negative length,\n"
    "two messages whose texts overlap, a torn spool entry, a text holding a run of NUL bytes\n"
    "(text lost to a cut .BIN or a power cut). It warns, without failing, of bytes in the .BIN\n"
    "that are no message's text, of a NUL byte alone in a text and of a sequence number used\n"
    "twice. Each file ends with a summary line: \"FILE: N messages, N problems, N warnings\".\n"
    "The listing marks a text whose lines end in LF only, which the board shows run together.\n"
    "\n"
    "--json writes {file, kind, text_file, problems, summary, messages}; each message holds every\n"
    "header field by name, the text's position and the text (Windows-1252 converted to UTF-8).\n"
    "\n"
    "Exit status: 0 every file is whole; 1 a problem was found; 2 a file is missing, is a\n"
    "directory, cannot be read or is not a message base or spool file (the board's other files,\n"
    "such as USERFILE.DAT or DATABASE.CFG, or a file whose first record is no message header),\n"
    "or the arguments are wrong (one line on the standard error says which).\n"
    "With several files the highest status wins.\n"
    "\n"
    "--repair mends a spool file (SPOOL.NET, VALIDATE.0): it keeps every whole entry in its\n"
    "order, entries after an old tear included, writes each torn entry whose message is whole in\n"
    "its base whole from there, and drops the bytes that are no whole entry, naming each run.\n"
    "Run in the board's main folder it looks messages up in their bases (SYSPATHS.CFG,\n"
    "DATABASE.CFG, only read) and takes the run lock, so posts wait. The original is kept first\n"
    "as FILE.<date>-<time>.bak (a hard link, or a copy), the mended file is written and flushed\n"
    "beside it and swapped in at one step, only while the original is still the same file with\n"
    "the same length and write time. A whole file is not touched. --dry-run tells the same and\n"
    "writes nothing. Exit status: 0 whole afterwards, 1 repaired but a message no copy holds\n"
    "whole was dropped (named), 2 cannot repair (nothing changed), 75 another program is\n"
    "writing the file (try again).\n";

// fwrite's result is ignored here. A failed write is caught once, by the flush and ferror test at
// the end of Run.
void Write(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Streams each finding to stdout as CheckMessages finds it, then a --repair hint chosen by file
// kind, then the summary. An open or read failure returns 2 with the reader's failure line in
// error. Findings already written stay written, and no summary follows them.
int Check(const std::string& path, std::string* error) {
  MessageReader reader;
  if (!reader.Open(path).ok()) {
    *error = reader.FailureLine();
    return kStatusUnreadable;
  }
  CheckCounts counts;
  if (!CheckMessages(
          &reader, true, [](const Finding& f) { Write(FindingLine(f) + "\n"); }, &counts)) {
    *error = reader.FailureLine();
    return kStatusUnreadable;
  }
  // Every problem a spool can have is one the repair mends.
  if (counts.problems > 0 && reader.kind() == FileKind::kSpool) {
    Write(path + ": tovak-dump --repair mends these problems (the original is kept beside)\n");
  } else if (counts.problems > 0 && reader.kind() == FileKind::kBase) {
    // A base's other problems need a sysop's choice; the repair names them.
    Write(path +
          ": tovak-dump --repair cuts a torn record at the end and mends a text lost or past the "
          "end of the .BIN that a spool holds whole (the originals are kept beside)\n");
  }
  // Reached only when the whole file was read, so the summary is the last line written for a
  // checked file.
  Write(SummaryLine(path, counts) + "\n");
  return StatusOf(counts);
}

// Every argument error ends with status 2, the same status as an unreadable file.
int Usage(const std::string& complaint) {
  std::fprintf(stderr, "tovak-dump: %s (tovak-dump --help tells how to use it)\n",
               complaint.c_str());
  return kStatusUnreadable;
}

int Run(int argc, char** argv) {
  // Listing is the default. kNone is never chosen by an argument; it is set per file when a file
  // is refused.
  enum class Mode { kNone, kList, kCheck, kJson, kRepair } mode = Mode::kList;
  RepairOptions repair;
  std::vector<std::string> files;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Empty arguments, every argument not starting with '-' except /?, and everything after -- are
    // file names. A file whose name starts with '-' must therefore follow --.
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
    } else if ((arg == "--check" || arg == "--json") && mode == Mode::kList) {
      mode = arg == "--check" ? Mode::kCheck : Mode::kJson;
    } else if (arg == "--repair" && mode == Mode::kList) {
      mode = Mode::kRepair;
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
    if (IsBaseTextFile(file)) return Usage(file + " holds a base's texts: give the base's .DAT");
  }

  // Run as root, the board owner's identity before any named file or table is opened.
  DumpIdentity identity;
  if (std::string why; !TakeDumpIdentity(&identity, &why)) {
    std::fprintf(stderr, "tovak-dump: %s\n", why.c_str());
    return kStatusUnreadable;
  }
  // RepairFile gets the identity just taken. identity lives until Run returns, so the pointer
  // outlives every repair.
  repair.identity = &identity;

  int status = kStatusWhole;
  // Files are handled in turn, and a failing file does not stop the ones after it.
  for (size_t i = 0; i < files.size(); ++i) {
    if (mode == Mode::kList && i > 0) Write("\n");
    Mode mode_for_file = mode;
    // Ownership is checked before the file's kind. Either refusal sends the file to kNone, which
    // gives status 2 and prints the reason below.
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
        file_status = RepairFile(
            files[i], repair, [](const std::string& line) { Write(line + "\n"); }, &failure);
        // A repair reports its failure through failure.why, while its status still comes from
        // RepairFile's return.
        if (!failure.why.empty()) error = failure.Line();
        break;
      }
    }
    if (!error.empty()) {
      // stdout is flushed first so that, when both streams go to one place, the file's output
      // comes before the error.
      std::fflush(stdout);
      std::fprintf(stderr, "tovak-dump: %s\n", error.c_str());
    }
    // The highest status wins: a damaged file (1) after an unreadable one (2) still leaves 2.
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
  // Reached only after an exception, so the run ends with status 2.
  return tovak::dump::kStatusUnreadable;
}
