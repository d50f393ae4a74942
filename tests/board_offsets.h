// Where the board's fields lie and how long its records are, written out once for the tests and
// the fixture builder. Literal numbers from the file formats, never taken from the program's
// layout tables: a wrong table then fails a test instead of agreeing with itself.
#ifndef TOVAK_TESTS_BOARD_OFFSETS_H_
#define TOVAK_TESTS_BOARD_OFFSETS_H_

#include <cstddef>

namespace tovak::offsets {

// SYSPATHS.CFG and SYSPATHS.BAK: directories of 40 characters.
inline constexpr size_t kSysPathsSize = 400;
inline constexpr size_t kSysPathsMainDir = 0;
inline constexpr size_t kSysPathsDataDir = 80;
inline constexpr size_t kSysPathsTaglineDir = 160;
inline constexpr size_t kSysPathsMessageBaseDir = 280;
inline constexpr size_t kDirWidth = 40;

// MAIN.CFG: two times of 5 characters, one after the other, and an int16.
inline constexpr size_t kMainCfgSize = 372;
inline constexpr size_t kMainCfgTime1 = 212;
inline constexpr size_t kMainCfgTime2 = 217;
inline constexpr size_t kMainCfgPostValue = 350;

// KQZDATA.DAT: the program's version slot, 15 characters.
inline constexpr size_t kVersionTableSize = 261;
inline constexpr size_t kVersionTableTovakSlot = 201;

// DATABASE.CFG: an 8-character name and three int16.
inline constexpr size_t kDatabaseSize = 131;
inline constexpr size_t kDatabaseName = 0;
inline constexpr size_t kDatabaseTaglineNumber = 87;
inline constexpr size_t kDatabasePosterNameMode = 89;
inline constexpr size_t kDatabaseValidateFlag = 97;

// USERFILE.DAT: two texts of 40 characters and two int32.
inline constexpr size_t kUserSize = 1048;
inline constexpr size_t kUserHandle = 0;
inline constexpr size_t kUserRealName = 40;
inline constexpr size_t kUserPostCount = 838;
inline constexpr size_t kUserPostValueTotal = 852;

// USERFILE.IDX: a 40-character handle and an int16.
inline constexpr size_t kIndexSize = 82;
inline constexpr size_t kIndexHandle = 40;
inline constexpr size_t kIndexUserNumber = 80;

// STATKORB.DAT: two int32, one after the other.
inline constexpr size_t kStatsSize = 88;
inline constexpr size_t kStatsPostCounterA = 60;
inline constexpr size_t kStatsPostCounterB = 64;

// The message header in <db>.DAT and the spool files.
inline constexpr size_t kHeaderSize = 582;
inline constexpr size_t kHeaderUserNumber = 0;
inline constexpr size_t kHeaderPosterName = 8;        // 40 characters
inline constexpr size_t kHeaderSystemId = 88;         // 80 characters
inline constexpr size_t kHeaderMarker = 248;          // int16, always 1
inline constexpr size_t kHeaderTimestamp = 252;       // int32
inline constexpr size_t kHeaderSequenceNumber = 256;  // int32
inline constexpr size_t kHeaderSubject = 268;         // 64 characters
inline constexpr size_t kHeaderDateText = 334;        // 40 characters
inline constexpr size_t kHeaderDatabaseName = 470;    // 8 characters
inline constexpr size_t kHeaderTextOffset = 478;      // int32
inline constexpr size_t kHeaderTextLength = 482;      // int32

}  // namespace tovak::offsets

#endif  // TOVAK_TESTS_BOARD_OFFSETS_H_
