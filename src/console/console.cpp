// The console layer on top of the platform's console handles.
#include "console/console.h"

#include <string>

#include "platform/console_io.h"
#include "platform/process.h"
#include "platform/windows_1252.h"

namespace tovak {
namespace {

bool initialised = false;
bool terminated = false;

// Restores the console when the program ends by any route other than ConsoleTerminate (a return
// from main, or exit()), so the tear-down runs exactly once whichever path ended the run.
struct TerminationGuard {
  ~TerminationGuard() {
    if (initialised && !terminated) {
      terminated = true;
      platform::ConsoleRestore();
    }
  }
};
TerminationGuard termination_guard;

constexpr char kProgramPrefix[] = "tovak: ";

int32_t WriteError(const std::string& text) {
  const std::string shown = InOutputCode(text);
  return platform::ConsoleWriteErrorBytes(shown.data(), shown.size());
}

}  // namespace

std::string InOutputCode(std::string_view line) {
  std::string text(line);
  if (!platform::OutputTakesUtf8()) return text;
  bool beyond_ascii = false;
  for (const char c : text) beyond_ascii = beyond_ascii || static_cast<unsigned char>(c) > 127;
  if (!beyond_ascii || platform::IsUtf8BeyondAscii(text)) return text;
  return platform::Windows1252ToUtf8(text);
}

void ConsoleInit() {
  if (initialised) return;
  initialised = true;
  platform::ConsoleOpen();
}

std::string ConsoleLine(std::string_view text) {
  std::string line(text);
  if (platform::KeepsBoardConsole()) return line + "\r\n";
  // The banner and the help are joined by CR LF, as the board writes them; a Linux terminal or
  // script reads LF.
  std::string out;
  out.reserve(line.size() + 1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\r' && i + 1 < line.size() && line[i + 1] == '\n') continue;
    out += line[i];
  }
  return out + "\n";
}

int32_t ConsoleWrite(std::string_view text) {
  const std::string line = ConsoleLine(text);
  return platform::ConsoleWriteBytes(line.data(), line.size());
}

void ConsoleWriteError(std::string_view text, std::string_view reason) {
  if (platform::KeepsBoardConsole()) {
    ConsoleWrite(text);
    return;
  }
  if (reason.empty()) {
    WriteError(ConsoleLine(text));
  } else if (text.find('\n') != std::string_view::npos) {
    // A text of several lines (the help) keeps its lines; the reason comes first.
    WriteError(kProgramPrefix + std::string(reason) + "\n" + ConsoleLine(text));
  } else {
    WriteError(ConsoleLine(std::string(text) + " (" + std::string(reason) + ")"));
  }
}

void ConsoleWarn(std::string_view text) {
  if (platform::KeepsBoardConsole()) return;
  WriteError(kProgramPrefix + std::string("warning: ") + std::string(text) + "\n");
}

void ConsoleNotice(std::string_view text) {
  if (platform::KeepsBoardConsole() || !platform::ErrorIsTerminal()) return;
  WriteError(kProgramPrefix + std::string(text) + "\n");
}

bool FlushConsoleInput() { return platform::ConsoleFlushInput(); }

void ConsoleTerminate(int native_status) {
  if (initialised && !terminated) {
    terminated = true;
    platform::ConsoleRestore();
  }
  platform::ExitProcessWith(platform::KeepsBoardConsole() ? 0 : native_status);
}

}  // namespace tovak
