// The causes the POSIX file layer reports, each made to happen for real: a missing file or folder,
// a file another user may not read, a size limit standing in for a full disk, a lease another
// program holds, and the open-files limit. Each case runs in a child process, so its user, limits
// and signals end with it.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"
#include "tests/fixture_board.h"
#include "tests/scoped_temp_dir.h"

namespace tovak::platform {
namespace {

constexpr uid_t kNobody = 65534;

// Runs `call` in a child process and answers the cause of the status it returns.
Cause InChild(const std::function<Status()>& call) {
  const pid_t pid = fork();
  if (pid == 0) _exit(static_cast<int>(call().cause()));
  int wait_status = 0;
  if (pid < 0 || waitpid(pid, &wait_status, 0) != pid || !WIFEXITED(wait_status)) {
    ADD_FAILURE() << "the child did not end normally";
    return Cause::kNone;
  }
  return static_cast<Cause>(WEXITSTATUS(wait_status));
}

// Becomes another, unprivileged user: a permission bit stops it even where the tests run as root.
bool BecomeNobody() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

Status OpenAs(const std::string& path, OpenMode mode) {
  File file;
  return file.Open(path, mode);
}

struct Case {
  const char* name;
  std::function<Status(const ScopedTempDir&)> call;
  const char* text;
};

TEST(PosixOsErrorTest, EachCauseHasItsShortText) {
  const Case cases[] = {
      {"missing file",
       [](const ScopedTempDir& dir) { return OpenAs(dir.File("NONE.DAT"), OpenMode::kRead); },
       "File not found"},
      {"missing folder, read",
       [](const ScopedTempDir& dir) { return OpenAs(dir.File("NONE/X.DAT"), OpenMode::kRead); },
       "Path not found"},
      {"missing folder, created",
       [](const ScopedTempDir& dir) {
         return OpenAs(dir.File("NONE/X.DAT"), OpenMode::kReadWrite);
       },
       "Path not found"},
      {"a file in place of a folder",
       [](const ScopedTempDir& dir) { return OpenAs(dir.File("FILE.DAT/X"), OpenMode::kRead); },
       "Path not found"},
      {"missing folder, change into it",
       [](const ScopedTempDir& dir) { return ChangeDirectory(dir.File("NONE")); },
       "Path not found"},
      {"unreadable file",
       [](const ScopedTempDir& dir) {
         chmod(dir.File("LOCKED.DAT").c_str(), 0);
         if (!BecomeNobody()) return Status(Cause::kNone, 0);
         return OpenAs(dir.File("LOCKED.DAT"), OpenMode::kRead);
       },
       "Permission denied"},
      {"read-only file opened to write",
       [](const ScopedTempDir& dir) {
         chmod(dir.File("LOCKED.DAT").c_str(), 0444);
         if (!BecomeNobody()) return Status(Cause::kNone, 0);
         return OpenAs(dir.File("LOCKED.DAT"), OpenMode::kReadWrite);
       },
       "Permission denied"},
      {"a folder opened as a file",
       [](const ScopedTempDir& dir) { return OpenAs(dir.path(), OpenMode::kRead); },
       "Permission denied"},
      {"file size limit",
       [](const ScopedTempDir& dir) {
         // The limit's signal would end the process; ignored, the write fails instead.
         signal(SIGXFSZ, SIG_IGN);
         const rlimit limit = {4096, 4096};
         setrlimit(RLIMIT_FSIZE, &limit);
         File file;
         if (Status s = file.Open(dir.File("BIG.DAT"), OpenMode::kReadWrite); !s.ok()) return s;
         const std::string block(8192, 'x');
         return file.WriteAt(0, block.data(), block.size());
       },
       "Disk full"},
      {"lease held by another program",
       [](const ScopedTempDir& dir) {
         // The lease's holder is told of a conflicting open by a signal; it only waits here.
         int ready[2];
         if (pipe(ready) != 0) return Status(Cause::kNone, 0);
         const pid_t holder = fork();
         if (holder == 0) {
           signal(SIGIO, SIG_IGN);
           const int fd = open(dir.File("LEASED.DAT").c_str(), O_RDONLY);
           const char ok = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
           if (write(ready[1], &ok, 1) != 1) _exit(1);
           pause();
           _exit(0);
         }
         char ok = 'n';
         if (read(ready[0], &ok, 1) != 1 || ok != 'y') return Status(Cause::kNone, 0);
         const Status status = OpenAs(dir.File("LEASED.DAT"), OpenMode::kReadWrite);
         kill(holder, SIGKILL);
         waitpid(holder, nullptr, 0);
         return status;
       },
       "Locked by another program"},
      {"open-files limit",
       [](const ScopedTempDir& dir) {
         const rlimit limit = {3, 3};  // standard input, output and error only
         for (int fd = 3; fd < 1024; ++fd) close(fd);
         setrlimit(RLIMIT_NOFILE, &limit);
         return OpenAs(dir.File("FILE.DAT"), OpenMode::kRead);
       },
       "Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    chmod(dir.path().c_str(), 0755);
    ASSERT_TRUE(WriteFileBytes(dir.File("FILE.DAT"), "x"));
    ASSERT_TRUE(WriteFileBytes(dir.File("LOCKED.DAT"), "x"));
    ASSERT_TRUE(WriteFileBytes(dir.File("LEASED.DAT"), "x"));
    const Cause cause = InChild([&] { return c.call(dir); });
    EXPECT_EQ(Status(cause, 0).ToString(), c.text);
  }
}

// Board paths join with "\": a missing name at the end is a missing file only where its folder is
// there, also when the folder is named in another letter case.
TEST(PosixOsErrorTest, MissingFileOrPathByTheFolder) {
  ScopedTempDir dir;
  ASSERT_EQ(mkdir(dir.File("Data").c_str(), 0755), 0);
  File file;
  EXPECT_EQ(file.Open(dir.path() + "\\DATA\\USERFILE.DAT", OpenMode::kRead).ToString(),
            "File not found");
  EXPECT_EQ(file.Open(dir.path() + "\\MSGS\\GENERAL.DAT", OpenMode::kReadWrite).ToString(),
            "Path not found");
  EXPECT_EQ(RemoveFile(dir.path() + "\\DATA\\GONE.DAT").ToString(), "File not found");
}

}  // namespace
}  // namespace tovak::platform
