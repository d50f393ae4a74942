// The error log line: time stamp, program, version, module, procedure and description.
#include "common/error_log.h"

#include <exception>

#include "common/strings.h"
#include "common/text_file.h"
#include "common/time_stamps.h"
#include "console/console.h"
#include "platform/clock.h"
#include "platform/process.h"

namespace tovak {
namespace {

// `text` with every control byte in caret notation: 0x00-0x1F as "^@" to "^_", 0x7F as "^?", the
// way `cat -v` shows them.
std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += '^';
      out += static_cast<char>(byte ^ 0x40);
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

bool LogError(const std::string& procedure_name, const std::string& version,
              const std::string& module_name, const std::string& description,
              const std::string& log_file) {
  try {
    // The version goes in as passed; every other piece loses its surrounding spaces.
    const std::string line =
        LogTimeText(platform::LocalClock()) + " " + Trim(platform::ProgramName()) + " v" + version +
        "  " + Trim(module_name) + " " + Trim(procedure_name) + " - " + Trim(description);
    if (WriteTextFile(Trim(log_file), OneLine(line), /*no_line_end=*/false)) return true;
    // Not lost in silence: said on standard error (the native program only).
    ConsoleWarn("cannot write the error log " + Trim(log_file) +
                "; its line: " + OneLine(Trim(description)));
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tovak
