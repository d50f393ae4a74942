// The console layer: prepare the console at the start, write each message as one line, discard
// typed-ahead keys at the end, and restore the console and end the process exactly once.
//
// The Windows program keeps the board's console bytes: every line goes to standard output with CR
// LF, warnings and notices are not shown, and the process ends with exit code 0. The native
// program behaves as a Linux tool: lines end in LF (CR LF inside a text such as the banner becomes
// LF too), refusals and failures go to standard error with their reason, warnings and notices go
// to standard error, and the exit status is the caller's.
#ifndef TOVAK_CONSOLE_CONSOLE_H_
#define TOVAK_CONSOLE_CONSOLE_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tovak {

// Saves the console's modes and colours, sets the run's modes and swallows interrupt keys. Only
// the first call does anything.
void ConsoleInit();

// Writes the text and a line end to standard output, as bytes, whatever standard output is.
// Returns the number of bytes the platform reports written.
int32_t ConsoleWrite(std::string_view text);

// Writes the closing line of a refusal or failure: on the native program to standard error, with
// `reason` after it in parentheses (or on a line of its own before a text of several lines); on
// the Windows program as ConsoleWrite does, without the reason.
void ConsoleWriteError(std::string_view text, std::string_view reason);

// "tovak: warning: <text>" on standard error, native program only: text that will come out
// other than its writer meant, or a mistake the run went past.
void ConsoleWarn(std::string_view text);

// "tovak: <text>" on standard error, native program only, and only when standard error is a
// terminal: what a person watching should know, such as a wait.
void ConsoleNotice(std::string_view text);

// The console line `text` (CR LF inside it) as the platform ends its lines: CR LF on the Windows
// program, LF on the native one; the line end after it included.
std::string ConsoleLine(std::string_view text);

// A line that may hold board text (an option value, a record's field, kept in the board's code
// page) as standard error and tovak-dump's text output show it: turned into UTF-8 where the locale
// says UTF-8, so that a terminal and cron mail show its letters; as it is otherwise, and always on
// Windows, whose console takes the code page. A line that is UTF-8 already (a name read from the
// disk, stored in UTF-8) is not converted again, and plain ASCII passes as it is.
std::string InOutputCode(std::string_view line);

// Discards pending console input; true when the platform accepted the flush.
bool FlushConsoleInput();

// Ends the program: restores the console (once, however often it is reached) and ends the process
// with exit code `native_status` on the native program and 0 on the Windows program.
[[noreturn]] void ConsoleTerminate(int native_status = 0);

}  // namespace tovak

#endif  // TOVAK_CONSOLE_CONSOLE_H_
