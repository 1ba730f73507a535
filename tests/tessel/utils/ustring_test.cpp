// Unique strings: one handle per text, stable handles across growth, and the
// quote escaping used for string constants.
#include "tessel/core/utils/UStringMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UStringMgrTest, EqualTextsShareOneHandle) {
  UStringMgr_ptr m = UStringMgr_create();
  std::string a = "abc", b = "abc";
  string_ptr s = UStringMgr_find_string(m, a.c_str());
  EXPECT_EQ(s, UStringMgr_find_string(m, b.c_str()));
  EXPECT_NE(s, UStringMgr_find_string(m, "abd"));
  EXPECT_STREQ(UStringMgr_get_string_text(s), "abc");
  EXPECT_NE(UStringMgr_get_string_text(s), a.c_str()); // a private copy

  string_ptr empty = UStringMgr_find_string(m, "");
  EXPECT_EQ(empty, UStringMgr_find_string(m, ""));
  EXPECT_STREQ(UStringMgr_get_string_text(empty), "");
  EXPECT_EQ(UStringMgr_get_count(m), 3u);
  UStringMgr_destroy(m);
}

TEST(UStringMgrTest, HandlesStayValidWhileTheTableGrows) {
  // Grown step by step, or reserved part of the way (after `at` strings,
  // room for `room` more) and grown past the reservation.
  struct Case {
    int at;
    std::size_t room;
  } cases[] = {{-1, 0}, {0, 5000}, {1000, 2000}, {4999, 100000}};
  for (const Case& c : cases) {
    UStringMgr_ptr m = UStringMgr_create();
    std::vector<string_ptr> handles;
    for (int i = 0; i < 5000; ++i) {
      if (i == c.at) UStringMgr_reserve(m, c.room);
      handles.push_back(UStringMgr_find_string(m, ("id" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < 5000; ++i) {
      std::string t = "id" + std::to_string(i);
      ASSERT_EQ(handles[i], UStringMgr_find_string(m, t.c_str())) << c.at;
      ASSERT_EQ(t, UStringMgr_get_string_text(handles[i]));
    }
    EXPECT_EQ(UStringMgr_get_count(m), 5000u);
    UStringMgr_destroy(m);
  }
}

// Transient strings are freed unless held or found by an ordinary lookup
// meanwhile; their records are reused and the table stays consistent.
TEST(UStringMgrTest, TransientStringsGoUnlessHeldOrLooked) {
  UStringMgr_ptr m = UStringMgr_create();
  string_ptr lasting = UStringMgr_find_string(m, "1.0");
  EXPECT_EQ(UStringMgr_find_transient_string(m, "1.0"), lasting); // known: no transient one
  std::vector<string_ptr> made;
  for (int round = 0; round < 3; ++round) {
    const bool first = round == 0; // later rounds find 3.5 and 5.5 lasting
    const std::uint64_t before = UStringMgr_get_count(m);
    made.clear();
    for (int i = 0; i < 2000; ++i)
      made.push_back(UStringMgr_find_transient_string(m, (std::to_string(i) + ".5").c_str()));
    EXPECT_EQ(UStringMgr_find_transient_string(m, "7.5"), made[7]);
    EXPECT_EQ(UStringMgr_transient_count(m), first ? 2000u : 1998u);
    string_ptr looked = UStringMgr_find_string(m, "3.5"); // lasting from now on
    EXPECT_EQ(looked, made[3]);
    UStringMgr_release_transient(m, [&](string_ptr s) { return s == made[5]; });
    EXPECT_EQ(UStringMgr_transient_count(m), first ? 1u : 0u); // the held one stays transient
    EXPECT_STREQ(UStringMgr_get_string_text(made[5]), "5.5");
    EXPECT_EQ(UStringMgr_find_string(m, "3.5"), looked);
    EXPECT_STREQ(UStringMgr_get_string_text(looked), "3.5");
    EXPECT_EQ(UStringMgr_find_string(m, "5.5"), made[5]);
    UStringMgr_release_transient(m, [](string_ptr) { return false; });
    EXPECT_EQ(UStringMgr_transient_count(m), 0u);
    EXPECT_EQ(UStringMgr_get_count(m), before + (first ? 2 : 0));
  }
  // Texts freed before are new again, and distinct texts stay distinct.
  string_ptr a = UStringMgr_find_string(m, "11.5"), b = UStringMgr_find_string(m, "12.5");
  EXPECT_NE(a, b);
  EXPECT_STREQ(UStringMgr_get_string_text(a), "11.5");
  EXPECT_EQ(UStringMgr_find_string(m, "1.0"), lasting);
  UStringMgr_destroy(m);
}

TEST(UStringMgrTest, EscapeForAtom) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"a\"b\"", "\"a\\\"b\""},           // inner quote escaped
      {"\"abc", "\"abc"},                   // no closing quote: unchanged
      {"\"a\\\"b\"", "\"a\\\"b\""},         // already escaped: unchanged
      {"plain", "plain"},                   // no quote at all
      {"x\"a\"\"b\"y", "x\"a\\\"\\\"b\"y"}, // two inner quotes, text around
      {"\"\"", "\"\""},                     // an empty quoted text
  };
  UStringMgr_ptr m = UStringMgr_create();
  for (const Case& c : cases) {
    string_ptr s = UStringMgr_escape_string_for_atom(m, c.in);
    EXPECT_STREQ(UStringMgr_get_string_text(s), c.out) << "input: " << c.in;
    EXPECT_EQ(s, UStringMgr_find_string(m, c.out));
  }
  UStringMgr_destroy(m);
}

} // namespace
