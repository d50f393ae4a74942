// The code page conversion lives in common/ (the posting program and the file layer use it too);
// the dump's code keeps its names.
#ifndef TOVAK_DUMP_WINDOWS_1252_H_
#define TOVAK_DUMP_WINDOWS_1252_H_

#include "common/windows_1252.h"

namespace tovak::dump {

using ::tovak::AppendWindows1252AsUtf8;
using ::tovak::Windows1252ToUtf8;

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_WINDOWS_1252_H_
