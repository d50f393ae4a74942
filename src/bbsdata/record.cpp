// The loud end of a misused record field.
#include "bbsdata/record.h"

#include <cstdio>
#include <cstdlib>

namespace tovak {

void FieldMisused(const Field& field, size_t record_size, FieldKind wanted) {
  std::fprintf(
      stderr, "record field \"%s\" at %u (width %u, kind %d) used as kind %d in a %u-byte record\n",
      field.name, static_cast<unsigned>(field.offset), static_cast<unsigned>(field.width),
      static_cast<int>(field.kind), static_cast<int>(wanted), static_cast<unsigned>(record_size));
  std::abort();
}

}  // namespace tovak
