// Where tovak-dump's listing and JSON document go: a sink that takes the text piece by piece.
#ifndef TOVAK_DUMP_OUTPUT_H_
#define TOVAK_DUMP_OUTPUT_H_

#include <functional>
#include <string_view>

namespace tovak::dump {

using Output = std::function<void(std::string_view)>;

}  // namespace tovak::dump

#endif  // TOVAK_DUMP_OUTPUT_H_
