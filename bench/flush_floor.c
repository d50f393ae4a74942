/* The floor of a durable post: a statically linked program that makes only the changes a post
 * must flush, each to a file of its own, and flushes each one (fdatasync) before the next, so that
 * the post's wall time is measured against a start-up and flush cost it cannot avoid.
 *
 * Each CHANGE is +N (append N bytes to DIR/flush.<i>, which grows and is never cut, so no flush
 * pays for freeing blocks) or =N (write N bytes over the start of DIR/flush.<i>, as a counter is
 * written in place). What a flush costs depends on what it carries: an append that takes a new
 * block of the file system commits that block with it, a 30-byte append mostly does not. So the
 * floor of a post writes the post's own byte counts: its sequence number (=4), its text, its
 * header (+582) and its spool entry.
 *
 * Usage: flush_floor DIR CHANGE...      e.g. flush_floor /tmp/floor =4 +2144 +582 +2726 */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  static char bytes[1 << 16];
  if (argc < 3) return 2;
  memset(bytes, 'x', sizeof bytes);
  for (int i = 2; i < argc; ++i) {
    const char kind = argv[i][0];
    const long n = atol(argv[i] + 1);
    if ((kind != '+' && kind != '=') || n < 1 || n > (long)sizeof bytes) return 2;
    char path[4096];
    snprintf(path, sizeof path, "%s/flush.%d", argv[1], i - 1);
    const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC | (kind == '+' ? O_APPEND : 0), 0644);
    if (fd < 0) return 1;
    const ssize_t wrote = kind == '+' ? write(fd, bytes, (size_t)n) : pwrite(fd, bytes, (size_t)n, 0);
    if (wrote != (ssize_t)n || fdatasync(fd) != 0 || close(fd) != 0) return 1;
  }
  return 0;
}
