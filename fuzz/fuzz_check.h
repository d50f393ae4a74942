// The check of the fuzz targets: a property that does not hold aborts with the failed condition,
// so libFuzzer stores the input as a crash.
#ifndef TOVAK_FUZZ_FUZZ_CHECK_H_
#define TOVAK_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (false)

#endif  // TOVAK_FUZZ_FUZZ_CHECK_H_
