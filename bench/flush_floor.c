/* The floor of a durable post: a statically linked program that only writes a small file and
 * flushes it to the disk as many times as a post flushes (fdatasync), so that the post's wall time
 * is measured against a start-up and flush cost it cannot avoid.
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
  const int fd = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  for (int i = 0; i < flushes; ++i) {
    if (pwrite(fd, line, sizeof line - 1, (off_t)(i * (int)(sizeof line - 1))) < 0) return 1;
    if (fdatasync(fd) != 0) return 1;
  }
  return close(fd) == 0 ? 0 : 1;
}
