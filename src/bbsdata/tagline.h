// The tagline files (TAGLINE.<n> in the tagline directory): text that a database appends to every
// post, chosen by the database record's TaglineNumber.
#ifndef TOVAK_BBSDATA_TAGLINE_H_
#define TOVAK_BBSDATA_TAGLINE_H_

#include <cstdint>
#include <string>

#include "bbsdata/sys_paths.h"

namespace tovak {

// <TaglineDir>\TAGLINE.<number>.
std::string TaglineFile(const SysPathsRecord& paths, int32_t number);

}  // namespace tovak

#endif  // TOVAK_BBSDATA_TAGLINE_H_
