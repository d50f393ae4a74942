// The option help lines.
#include "posting/help_text.h"

namespace tovak {

// Adjacent string literals join into one text at compile time; every line but the last ends in CR
// LF, and the /? line has no line end.
std::string HelpText() {
  return "/ALTHANDLE=x - Alternate handle to use for the post\r\n"
         "/DB=x - Database name to write to (no extension)\r\n"
         "/FILE=x - The file you want to post\r\n"
         "/FROM=x - The user number or handle for the post to be from\r\n"
         "/SUBJECT=x - Optional subject to use for the post\r\n"
         "/VERSION or /VER - Version information\r\n"
         "/? - Help";
}

}  // namespace tovak
