// The names of the board's files, spelled here once: each unit joins its own name to a directory
// of the directory table, the configuration loader names them in its reasons, and tovak-dump
// recognises them so that it can say what a file given to it is when it holds no messages.
#ifndef TOVAK_BBSDATA_BOARD_FILES_H_
#define TOVAK_BBSDATA_BOARD_FILES_H_

#include <array>
#include <string_view>

#include "common/error_log.h"

namespace tovak::board_files {

// In the current directory (the main directory once the configuration is loaded).
inline constexpr char kSysPaths[] = "SYSPATHS.CFG";
inline constexpr char kSysPathsBackup[] = "SYSPATHS.BAK";
// In the main directory.
inline constexpr char kMainConfig[] = "MAIN.CFG";
inline constexpr char kVersionTable[] = "KQZDATA.DAT";
inline constexpr char kDatabaseTable[] = "DATABASE.CFG";
// In the data directory.
inline constexpr char kUsers[] = "USERFILE.DAT";
inline constexpr char kUserIndex[] = "USERFILE.IDX";
inline constexpr char kSequence[] = "DBSEQ.DAT";
inline constexpr char kStatistics[] = "STATKORB.DAT";
inline constexpr char kSpool[] = "SPOOL.NET";
inline constexpr char kValidateSpool[] = "VALIDATE.0";
// Numbered files: the stem followed by the number, NET.<n> in the data directory and TAGLINE.<n>
// in the tagline directory.
inline constexpr char kNetworkStem[] = "NET.";
inline constexpr char kTaglineStem[] = "TAGLINE.";

// The board's files that hold no messages, each with what it is in a reader's words.
struct Described {
  std::string_view name;
  std::string_view what;
};
inline constexpr std::array<Described, 10> kRecordFiles = {{
    {kUsers, "the board's user file"},
    {kUserIndex, "the board's handle index"},
    {kDatabaseTable, "the board's database table"},
    {kMainConfig, "the board's main configuration"},
    {kSysPaths, "the board's directory table"},
    {kSysPathsBackup, "the backup of the board's directory table"},
    {kVersionTable, "the board's version table"},
    {kSequence, "the board's message sequence counter"},
    {kStatistics, "the board's statistics"},
    {kErrorLogFile, "the board's error log"},
}};
inline constexpr std::array<Described, 2> kNumberedFiles = {{
    {kNetworkStem, "a network definition file"},
    {kTaglineStem, "a tagline file"},
}};

}  // namespace tovak::board_files

#endif  // TOVAK_BBSDATA_BOARD_FILES_H_
