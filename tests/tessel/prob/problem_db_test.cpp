// The problem database: stable indices with null slots after removal, tag
// masks interned and renamed in place, views restricted to tags, index lists
// and their errors, and the default listing.
#include "../dd/dd_fixture.h"
#include "tessel/core/prob/ProblemDb.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fills a database with five problems, p0 to p4, and checks its slots, tags, views, index lists
// and shared ownership. Named gives each problem a name that the listing prints and the fixture's
// names() joins into one string to compare. The problems are handed to the database on creation
// and the fixture deletes none of them. Tests then tag some of them, so that one mask selects
// different problems through a view and through an index list.
class Named : public Problem {
public:
  Named(TesselEnv_ptr env, std::string n) : Problem(env), name(std::move(n)) {}
  void print(FILE* out) override { std::fputs(name.c_str(), out); }
  std::string name;
};

class ProblemDbTest : public DdEnvTest {
protected:
  ProblemDbTest() : db(ProblemDb_create(env)) {
    for (int i = 0; i < 5; ++i) {
      probs.push_back(new Named(env, "p" + std::to_string(i)));
      ProblemDb_add_problem(db, probs.back());
    }
  }
  // Runs before the base class destructor, so the database goes while the environment it was
  // created on still exists.
  ~ProblemDbTest() override { ProblemDb_destroy(db); }
  // The cast holds because the tests put only Named problems in the database. Pass no null slot,
  // since each pointer is dereferenced.
  std::string names(const std::vector<Problem_ptr>& ps) {
    std::string r;
    for (Problem_ptr p : ps)
      r += static_cast<Named*>(p)->name + " ";
    return r;
  }
  ProblemDb_ptr db;
  std::vector<Problem_ptr> probs;
};

TEST_F(ProblemDbTest, RemovalLeavesANullSlotAndViewsFilterByTags) {
  // Named and unnamed tags draw on the same sequence of bits: "a" gets 1, "b" gets 2, and the new
  // tag gets 4.
  const std::uint64_t a = ProblemDb_get_tags(db, "a");
  const std::uint64_t b = ProblemDb_get_tags(db, "b");
  EXPECT_EQ(1u, a);
  EXPECT_EQ(2u, b);
  EXPECT_EQ(4u, ProblemDb_new_tag(db));
  ProblemDb_set_problem_tags(db, probs[0], a);
  ProblemDb_set_problem_tags(db, probs[1], b);
  ProblemDb_set_problem_tags(db, probs[3], a);
  // probs[2] and probs[4] have no tags: visible through every view.
  EXPECT_EQ(2, ProblemDb_remove_problem(db, probs[2]));
  // The first removal answers the slot, 2, and a repeated one answers -1. The size stays 5, so p3
  // and p4 keep their indices.
  EXPECT_EQ(-1, ProblemDb_remove_problem(db, probs[2]));
  EXPECT_EQ(5, ProblemDb_get_size(db));
  EXPECT_EQ(nullptr, ProblemDb_get_problem_at(db, 2));
  // Asking the database for an index past the end raises an error, while the view below answers
  // null for 5 and -1.
  EXPECT_NE(0, protect([&] { ProblemDb_get_problem_at(db, 5); }));
  EXPECT_NE(std::string::npos, errors_text().find("invalid problem index 5"));

  ProblemDbAccessor_ptr va = ProblemDbAccessor_create(db, a);
  struct Case {
    int index;
    bool visible;
  };
  for (Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}, Case{4, true},
                 Case{5, false}, Case{-1, false}}) {
    EXPECT_EQ(c.visible, ProblemDbAccessor_is_index_valid(va, c.index)) << c.index;
    EXPECT_EQ(c.visible, ProblemDbAccessor_get_problem_at_index(va, c.index) != nullptr) << c.index;
  }
  EXPECT_EQ((std::vector<int>{0, 3, 4}), ProblemDbAccessor_get_problem_indices(va));
  EXPECT_EQ(3, ProblemDbAccessor_count_problems(va));
  int first = 0, last = 0;
  ProblemDbAccessor_get_indices_range(va, &first, &last);
  EXPECT_EQ(0, first);
  EXPECT_EQ(4, last);
  ProblemDb_Iter it;
  // Slot 1 carries only b and slot 2 is null, so a start at 1 moves on to 3. A start beyond the
  // last slot is already the end.
  ProblemDb_iter_begin_at(db, 1, a, &it);
  EXPECT_EQ(3, it.index);
  ProblemDb_iter_begin_at(db, 7, a, &it);
  EXPECT_TRUE(ProblemDb_iter_is_end(db, &it));

  char* buf = nullptr;
  std::size_t len = 0;
  FILE* out = open_memstream(&buf, &len);
  // The full mask does not widen the view: p1, tagged b, is still left out.
  ProblemDbAccessor_print(va, out, ~std::uint64_t{0});
  std::fclose(out);
  EXPECT_EQ("000: p0\n003: p3\n004: p4\n", std::string(buf, len));
  std::free(buf);

  // Cleaning the view removes tagged problems only.
  EXPECT_EQ(2, ProblemDbAccessor_clean(va));
  // p0 and p3 carried a and are gone, while p4 has no tags and stays.
  EXPECT_EQ((std::vector<int>{4}), ProblemDbAccessor_get_problem_indices(va));
  ProblemDbAccessor_destroy(va);
}

TEST_F(ProblemDbTest, EqualMasksShareAnEntryRenamedInPlace) {
  const std::uint64_t a = ProblemDb_get_tags(db, "a");
  const std::uint64_t b = ProblemDb_get_tags(db, "b");
  ProblemDb_set_problem_tags(db, probs[0], a | b);
  const int entry = ProblemDb_add_problem_tags(db, probs[1], a | b);
  // Adding the empty mask changes nothing and answers the current entry, which makes it a way to
  // see that both problems share one.
  EXPECT_EQ(entry, ProblemDb_add_problem_tags(db, probs[0], 0));
  EXPECT_EQ(nullptr, ProblemDb_tags_to_name(db, a | b));
  EXPECT_EQ(0u, ProblemDb_set_tags(db, "ab", a | b));
  // Setting a known name again answers its old mask, 3, and moves it to 8. Both problems follow
  // because they refer to the shared entry.
  EXPECT_EQ(a | b, ProblemDb_set_tags(db, "ab", 8));
  EXPECT_EQ(8u, ProblemDb_get_problem_tags(db, probs[0]));
  EXPECT_EQ(8u, ProblemDb_get_problem_tags(db, probs[1]));
  ProblemDb_remove_problem_tags(db, probs[1], 8);
  EXPECT_EQ(0u, ProblemDb_get_problem_tags(db, probs[1]));
  EXPECT_TRUE(ProblemDb_tag_name_exists(db, "ab"));
  EXPECT_FALSE(ProblemDb_tag_name_exists(db, "zz"));
  EXPECT_EQ(0u, ProblemDb_set_tags(db, "sixteen", 16));
  EXPECT_STREQ("sixteen", ProblemDb_tags_to_name(db, 16));
  EXPECT_STREQ("no-tag", ProblemDb_tags_to_name(db, 0));
}

TEST_F(ProblemDbTest, IndexListsAndTheirErrors) {
  const std::uint64_t a = ProblemDb_get_tags(db, "a");
  ProblemDb_set_problem_tags(db, probs[1], a);
  ProblemDb_set_problem_tags(db, probs[3], a);
  // Ranges include both ends, commas and colons both separate, and the order and repeats of the
  // text are kept.
  EXPECT_EQ("p1 p3 p4 p2 p1 ",
            names(ProblemDb_get_problems_at_indices(db, "1,3-4:2,1", ~std::uint64_t{0})));
  // Untagged problems are dropped here, unlike in a view: 0-4 with mask a leaves p1 and p3 but not
  // p0 or p4.
  EXPECT_EQ("p1 p3 ", names(ProblemDb_get_problems_at_indices(db, "0-4", a)));
  struct Bad {
    const char* text;
    const char* message;
  };
  for (Bad c : {Bad{"4-3", "Range error: 4-3"}, Bad{"3-x", "\"x\" is not valid"},
                Bad{"1,9", "Problem index 9 is not valid (must be in the range [0,4])"}}) {
    errors_text();
    EXPECT_NE(0, protect([&] { ProblemDb_get_problems_at_indices(db, c.text, a); })) << c.text;
    EXPECT_NE(std::string::npos, errors_text().find(c.message)) << c.text;
  }
}

TEST_F(ProblemDbTest, ASharedProblemOutlivesOneDatabase) {
  ProblemDb_ptr other = ProblemDb_create(env);
  ProblemDb_add_problem(other, probs[0]);
  // Each database counts as one owner. Destroying the second takes the count from 2 to 1, and the
  // problem stays in slot 0 of the first.
  EXPECT_EQ(2, probs[0]->owners);
  ProblemDb_destroy(other);
  EXPECT_EQ(1, probs[0]->owners);
  EXPECT_EQ(probs[0], ProblemDb_get_problem_at(db, 0));
  EXPECT_EQ(probs[4], ProblemDb_get_last_problem(db));
}

} // namespace
