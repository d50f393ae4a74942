// The program's version text: in the banner, the /VER answer, the signature line of every post,
// every error log line and the board's version table.
#ifndef TOVAK_COMMON_PROGRAM_VERSION_H_
#define TOVAK_COMMON_PROGRAM_VERSION_H_

namespace tovak {

inline constexpr char kProgramVersion[] = "1.9.130628";

}  // namespace tovak

#endif  // TOVAK_COMMON_PROGRAM_VERSION_H_
