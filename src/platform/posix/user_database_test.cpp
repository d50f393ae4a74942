// The owner's own entry and groups from texts of /etc/passwd and /etc/group (never the machine's).
#include "platform/posix/user_database.h"

#include <gtest/gtest.h>

namespace tovak::platform {
namespace {

// Each line tests one rule: the comment, NIS and unparsable lines are skipped, "nelb" ends in a
// carriage return, and "again" repeats uid 1000 later in the text.
constexpr char kPasswd[] =
    "root:x:0:0:root:/root:/bin/bash\n"
    "# a comment\n"
    "+nisuser::1001:1001:::\n"
    "-blocked:x:1002:1002::/home/blocked:/bin/sh\n"
    "broken:x:abc:100::/home/broken:/bin/sh\n"
    "short:x:1003\n"
    "nelb:x:1000:1000:Board,,,:/home/nelb:/bin/bash\r\n"
    "again:x:1000:1:second line for the same id:/home/again:/bin/sh\n"
    "nobody:x:65534:65534:nobody:/nonexistent:/usr/sbin/nologin";

TEST(UserDatabaseTest, TheFirstWholeLineForTheIdWins) {
  struct Case {
    uint32_t uid;
    std::optional<std::string> name, home;
    uint32_t gid;
  };
  for (const Case& c : std::vector<Case>{
           {1000, "nelb", "/home/nelb", 1000},
           {65534, "nobody", "/nonexistent", 65534},  // last line without its line end
           {0, "root", "/root", 0},
           {1001, std::nullopt, std::nullopt, 0},  // only a NIS line
           {1002, std::nullopt, std::nullopt, 0},
           {1003, std::nullopt, std::nullopt, 0},  // too few fields
           {4242, std::nullopt, std::nullopt, 0},
       }) {
    const std::optional<UserEntry> user = FindUser(kPasswd, c.uid);
    // ASSERT rather than EXPECT, so the checks below read *c.name and *c.home only when an entry
    // was expected.
    ASSERT_EQ(user.has_value(), c.name.has_value()) << c.uid;
    if (!user) continue;
    // Expecting "nelb" and gid 1000 for uid 1000, not "again" and gid 1, shows that the search
    // stops at the first matching line.
    EXPECT_EQ(user->name, *c.name);
    EXPECT_EQ(user->home, *c.home);
    EXPECT_EQ(user->gid, c.gid);
  }
}

TEST(UserDatabaseTest, GroupsAreThePrimaryAndThoseNamingTheUserOnceEachCapped) {
  constexpr char kGroup[] =
      "root:x:0:\n"
      "nelb:x:1000:\n"
      "board:x:2000:sysop,nelb\n"
      "nelbish:x:2001:nelbx,xnelb\n"  // only whole names count
      "+nisgroup:x:2002:nelb\n"
      "twice:x:1000:nelb\n"  // the primary group again
      "bad:x:notanid:nelb\n"
      "adm:x:4:nelb\r\n"
      "last:x:2003:other,nelb";
  // The expected list traces kGroup in order: 1000 is nelb's primary group; 2000 names nelb;
  // nelbish names only longer names; the NIS line and the unparsable gid are skipped; "twice"
  // repeats 1000 and adds nothing; 4 still counts once the trailing carriage return is stripped;
  // 2003 is found on a last line with no line end.
  const UserEntry nelb{"nelb", 1000, 1000, "/home/nelb"};
  EXPECT_EQ(GroupsOf(kGroup, nelb, 64), (std::vector<uint32_t>{1000, 2000, 4, 2003}));
  // With a cap of 2, the search stops as soon as 2000 joins the primary group.
  EXPECT_EQ(GroupsOf(kGroup, nelb, 2), (std::vector<uint32_t>{1000, 2000}));
  EXPECT_EQ(GroupsOf("", nelb, 64), (std::vector<uint32_t>{1000}));
  const UserEntry root{"root", 0, 0, "/root"};
  // No member list names root, so only its primary group comes back.
  EXPECT_EQ(GroupsOf(kGroup, root, 64), (std::vector<uint32_t>{0}));
}

}  // namespace
}  // namespace tovak::platform
