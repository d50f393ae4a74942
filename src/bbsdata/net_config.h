// The board's network definitions (NET.<n> in the data directory, one file per network): lines
// of key=value text, from which a post takes the system id of network 1.
#ifndef TOVAK_BBSDATA_NET_CONFIG_H_
#define TOVAK_BBSDATA_NET_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "bbsdata/accessor.h"
#include "bbsdata/sys_paths.h"

namespace tovak {

// <DataDir>\NET.<network>.
std::string NetFile(const SysPathsRecord& paths, int32_t network);

// The value, exactly as stored, of `key` in NET.<network>. Empty when the file or the key is
// missing; never a failure.
std::string GetNetEntry(const SysPathsRecord& paths, int32_t network, std::string_view key);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_NET_CONFIG_H_
