// The console on Windows: the standard handles, their modes and colours saved at the start and
// restored at the end, WriteFile for output (so redirected output gets the same bytes), and a
// control handler that reports Ctrl+C, Ctrl+Break and close events as handled.
#include "platform/console_io.h"

#include <windows.h>

namespace tovak::platform {
namespace {

struct ConsoleHandles {
  HANDLE error = nullptr;
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  DWORD saved_input_mode = 0;
  DWORD saved_output_mode = 0;
  int32_t saved_attributes = 0;
};

ConsoleHandles& Console() {
  static ConsoleHandles console;
  return console;
}

// Runs on a thread of its own; touches nothing of the program.
BOOL WINAPI ControlHandler(DWORD /*event*/) { return TRUE; }

constexpr DWORD kInputMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;  // 7
constexpr DWORD kOutputMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;            // 3

}  // namespace

void ConsoleOpen() {
  ConsoleHandles& c = Console();
  SetConsoleCtrlHandler(ControlHandler, TRUE);
  c.error = GetStdHandle(STD_ERROR_HANDLE);
  c.input = GetStdHandle(STD_INPUT_HANDLE);
  c.output = GetStdHandle(STD_OUTPUT_HANDLE);
  // A redirected handle fails these calls; its saved values then stay 0.
  GetConsoleMode(c.input, &c.saved_input_mode);
  GetConsoleMode(c.output, &c.saved_output_mode);
  SetConsoleMode(c.input, kInputMode);
  SetConsoleMode(c.output, kOutputMode);
  CONSOLE_SCREEN_BUFFER_INFO info;
  ZeroMemory(&info, sizeof info);
  GetConsoleScreenBufferInfo(c.output, &info);
  c.saved_attributes = static_cast<int16_t>(info.wAttributes);
}

int32_t ConsoleWriteBytes(const char* bytes, size_t n) {
  DWORD written = 0;
  WriteFile(Console().output, bytes, static_cast<DWORD>(n), &written, nullptr);
  return static_cast<int32_t>(written);
}

int32_t ConsoleWriteErrorBytes(const char* bytes, size_t n) {
  DWORD written = 0;
  WriteFile(Console().error, bytes, static_cast<DWORD>(n), &written, nullptr);
  return static_cast<int32_t>(written);
}

bool ErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(Console().error, &mode) != 0;
}

// The board's events read the console line and expect exit code 0.
bool KeepsBoardConsole() { return true; }

bool ConsoleFlushInput() { return FlushConsoleInputBuffer(Console().input) != 0; }

void ConsoleRestore() {
  ConsoleHandles& c = Console();
  SetConsoleTextAttribute(c.output, static_cast<WORD>(c.saved_attributes));
  SetConsoleMode(c.input, c.saved_input_mode);
  SetConsoleMode(c.output, c.saved_output_mode);
  CloseHandle(c.error);
  CloseHandle(c.input);
  CloseHandle(c.output);
}

bool OutputTakesUtf8() { return false; }

}  // namespace tovak::platform
