/* The floor of a durable post: a statically linked program that only appends to a small file and
 * flushes it to the disk (fdatasync) as many times as a post flushes, so that the post's wall time
 * is measured against a start-up and flush cost it cannot avoid. Every flush carries a change of
 * the file's length, as each of the post's does; the file is never cut, so no flush pays for
 * freeing blocks either.
 *
 * Usage: flush_floor FILE [FLUSHES]   (default 4: the sequence number, the text, the header, the
 *                                     spool entry) */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int flushes = argc > 2 ? atoi(argv[2]) : 4;
  static const char line[] = "Message successfully posted.\r\n";
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  for (int i = 0; i < flushes; ++i) {
    if (write(fd, line, sizeof line - 1) != (ssize_t)(sizeof line - 1)) return 1;
    if (fdatasync(fd) != 0) return 1;
  }
  return close(fd) == 0 ? 0 : 1;
}
