// Where a tagline file lies.
#include "bbsdata/tagline.h"

namespace tovak {

std::string TaglineFile(const SysPathsRecord& paths, int32_t number) {
  return DirPath(paths, sys_paths::kTaglineDir, "TAGLINE." + std::to_string(number));
}

}  // namespace tovak
