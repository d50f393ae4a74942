// Loading the board's configuration at the start of a run: the directory table, the main
// directory, the system configuration.
#ifndef TOVAK_POSTING_LOAD_CFG_H_
#define TOVAK_POSTING_LOAD_CFG_H_

#include <optional>
#include <string>

#include "bbsdata/main_config.h"
#include "bbsdata/sys_paths.h"
#include "platform/file_system.h"

namespace tovak {

// Loads the configuration at the start of a run: the directory table from the current directory,
// then the main directory becomes current and MAIN.CFG is loaded. Returns the closing message when
// the configuration cannot be found (no SYSPATHS.CFG, an invalid main directory, no MAIN.CFG);
// the caller prints it and ends the run. Otherwise nullopt, also after a failure of its own (for
// example when the directory cannot be changed), which is logged and leaves the remaining steps
// undone and `*main_config` as it was. With a closing message, `*reason` (when given) says what
// was found in the configuration's place. `*main_dir_id` (when given) is the main directory as the
// one look at it found it, set whenever the run may go on.
std::optional<std::string> LoadCfg(SysPathsRecord* paths, MainConfigRecord* main_config,
                                   std::string* reason = nullptr,
                                   platform::FolderId* main_dir_id = nullptr);

}  // namespace tovak

#endif  // TOVAK_POSTING_LOAD_CFG_H_
