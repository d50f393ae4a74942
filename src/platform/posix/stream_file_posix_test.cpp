// A stream is stripped and cut as the same bytes in a regular file are, whatever it holds past the
// limit: the regular file's reading is the oracle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/text_file.h"
#include "platform/stream_file.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak {
namespace {

TEST(StreamFileTest, AStreamReadsAsTheSameBytesInAFile) {
  constexpr size_t kLimit = 10;
  const std::string cases[] = {
      "",
      "short",
      "short  \r\n\r\n  ",
      "0123456789",           // exactly the limit
      "0123456789abc",        // past it
      "012345678\r\n",        // a CR LF pair across the limit
      "012345678\r\n\r\n  ",  // and more to strip after it
      "012345678\r\nx",       // a byte to keep after the pair
      "0123456789\n",         // a LF alone right after the limit
      "0123456789\r",         // a CR alone at the end
      "0123456789  \r\n \r\n",
      "0123456789  \r\n \n",
      "01234567\r\r\n  ",
      "0\r\n\r\n\r\n\r\n\r\n\r\n\r\n",
      std::string(70000, 'x') + "\r\n",  // more than one read
      "0123" + std::string(70000, ' ') + "\r\n",
  };
  ScopedTempDir dir;
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(bytes.substr(0, 40));
    ASSERT_TRUE(WriteFileBytes(dir.File("FILE.TXT"), bytes));
    std::string expected;
    ASSERT_TRUE(ReadStrippedText(dir.File("FILE.TXT"), kLimit, &expected));

    const std::string fifo = dir.File("PIPE");
    ::unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY);
      size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      close(fd);
    });
    // Asked while the writer waits for its reader: the question must not be that reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(platform::StreamKindOf(fifo), platform::StreamKind::kStream);
    std::string text;
    const platform::Status read = ReadStrippedStream(fifo, kLimit, &text);
    EXPECT_TRUE(read.ok()) << read.ToString();
    writer.join();
    EXPECT_EQ(text, expected);
  }
  EXPECT_EQ(platform::StreamKindOf(dir.File("FILE.TXT")), platform::StreamKind::kFile);
  EXPECT_EQ(platform::StreamKindOf(dir.path()), platform::StreamKind::kNone);
  EXPECT_EQ(platform::StreamKindOf(dir.File("MISSING")), platform::StreamKind::kNone);
}

}  // namespace
}  // namespace tovak
