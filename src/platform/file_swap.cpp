// The words for a swap that did not happen, the same on every platform.
#include "platform/file_swap.h"

namespace tovak::platform {

// Answers fixed wording for every outcome; kSwapped has a phrase of its own as well, so a caller
// can print any result without checking it first.
const char* SwapWhyNot(SwapOutcome outcome) {
  switch (outcome) {
    case SwapOutcome::kSwapped:
      return "swapped in";
    case SwapOutcome::kWriting:
      return "another program holds the file open for writing";
    case SwapOutcome::kChanged:
      return "the file changed while it was repaired (another length, write time or file)";
    case SwapOutcome::kGone:
      return "the file was removed or moved away while it was repaired";
    case SwapOutcome::kUnsupported:
      return "the file system cannot exchange two files in one step";
    case SwapOutcome::kCopyTaken:
      return "the repaired copy's name no longer holds the copy this run made";
    case SwapOutcome::kFailed:
      break;
  }
  // kFailed breaks to here, and so does any value outside the listed enumerators, so every input
  // still gets words.
  return "the system refused the swap";
}

}  // namespace tovak::platform
