// The console handles: save and restore their modes, write bytes to standard output, discard
// typed-ahead input, and keep interrupt keys from ending a run. Every call ignores failures, as a
// redirected handle makes the console calls fail harmlessly.
#ifndef TOVAK_PLATFORM_CONSOLE_IO_H_
#define TOVAK_PLATFORM_CONSOLE_IO_H_

#include <cstddef>
#include <cstdint>

namespace tovak::platform {

// Takes the standard handles, saves their modes and colours, sets the run's modes (input:
// processed, line, echo; output: processed, wrap) and installs the handler that swallows interrupt
// events.
void ConsoleOpen();

// Writes all `n` bytes to standard output; returns the count the platform reports written.
int32_t ConsoleWriteBytes(const char* bytes, size_t n);

// Discards pending console input. True when the platform accepted the flush.
bool ConsoleFlushInput();

// Whether text on standard output and standard error is read as UTF-8 (a POSIX locale that says
// UTF-8 in LC_ALL, LC_CTYPE or LANG, whether to a terminal or a pipe) rather than in a single-byte
// code page (the Windows console, a POSIX locale without UTF-8).
bool OutputTakesUtf8();

// Whether the program keeps the board's console manners: every line to standard output with CR LF,
// and exit code 0 whatever happened, as the board's events expect of the Windows program. A native
// program has a Linux tool's instead: LF line ends, refusals on standard error, an exit status.
bool KeepsBoardConsole();

// Writes all `n` bytes to standard error; returns the count the platform reports written.
int32_t ConsoleWriteErrorBytes(const char* bytes, size_t n);

// Whether standard error is a terminal someone watches.
bool ErrorIsTerminal();

// Restores colours and modes saved by ConsoleOpen and closes the standard handles.
void ConsoleRestore();

}  // namespace tovak::platform

#endif  // TOVAK_PLATFORM_CONSOLE_IO_H_
