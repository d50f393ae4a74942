// The console layer: prepare the console at the start, write each message as one line, discard
// typed-ahead keys at the end, and restore the console and end the process exactly once.
#ifndef TOVAK_CONSOLE_CONSOLE_H_
#define TOVAK_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <string_view>

namespace tovak {

// Saves the console's modes and colours, sets the run's modes and swallows interrupt keys. Only
// the first call does anything.
void ConsoleInit();

// Writes the text and CR LF to standard output, as bytes, whatever standard output is. Returns
// the number of bytes the platform reports written.
int32_t ConsoleWrite(std::string_view text);

// Discards pending console input; true when the platform accepted the flush.
bool FlushConsoleInput();

// Ends the program: restores the console (once, however often it is reached) and ends the process
// with exit code 0.
[[noreturn]] void ConsoleTerminate();

}  // namespace tovak

#endif  // TOVAK_CONSOLE_CONSOLE_H_
