// Looking a key up in a network definition file.
#include "bbsdata/net_config.h"

#include "bbsdata/board_files.h"
#include "common/text_file.h"

namespace tovak {

std::string NetFile(const SysPathsRecord& paths, int32_t network) {
  return DirPath(paths, sys_paths::kDataDir, board_files::kNetworkStem + std::to_string(network));
}

std::string GetNetEntry(const SysPathsRecord& paths, int32_t network, std::string_view key) {
  // The key-value reader answers a missing file or key with an empty text and never fails.
  return GetKeyValue(std::string(key), NetFile(paths, network));
}

}  // namespace tovak
