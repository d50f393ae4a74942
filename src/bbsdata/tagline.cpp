// Where a tagline file lies.
#include "bbsdata/tagline.h"

#include "bbsdata/board_files.h"

namespace tovak {

std::string TaglineFile(const SysPathsRecord& paths, int32_t number) {
  return DirPath(paths, sys_paths::kTaglineDir, board_files::kTaglineStem + std::to_string(number));
}

}  // namespace tovak
