// The utilities package inside a started framework: named timers, list
// conversions, range checks, identifier atoms and option values as atoms.
#include "tessel/core/cinit/cinit.h"
#include "tessel/core/compile/compile_util.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/range.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Olist.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Starts the whole framework afresh for each test and sends its error stream to memory, where
// errors() can read it. Tests build their nodes with number() and list(), both of which go through
// the framework's own node manager.
class UtilsPkgTest : public ::testing::Test {
protected:
  // CInit_init has to run before the lookups, because the stream manager and the node manager are
  // fetched from the environment it sets up.
  void SetUp() override {
    env = TesselEnv_create();
    CInit_init(env);
    err = open_memstream(&err_buf, &err_len);
    StreamMgr_set_error_stream(streams(), err);
    nodes = NODE_MGR(TesselEnv_get_value(env, ENV_NODE_MGR));
  }
  void TearDown() override {
    // The error stream is detached first, so that shutting down the framework no longer involves
    // this FILE. The buffer may be freed only after fclose, which can still write to it and move
    // it.
    std::fclose(StreamMgr_reset_error_stream(streams()));
    std::free(err_buf);
    CInit_end(env);
    TesselEnv_destroy(env);
  }
  StreamMgr_ptr streams() {
    return static_cast<StreamMgr_ptr>(TesselEnv_get_value(env, ENV_STREAM_MANAGER));
  }
  // A memory stream updates err_buf and err_len only on a flush or close, hence the fflush. The
  // result is everything written since SetUp, not just the latest message.
  std::string errors() {
    std::fflush(err);
    return std::string(err_buf, err_len);
  }
  node_ptr number(int n) { return NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(n), Nil); }
  // Works from the last element to the first, since a cons adds at the front; the list thus keeps
  // the order of the vector. An empty vector gives Nil.
  node_ptr list(std::vector<node_ptr> elements) {
    node_ptr l = Nil;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
      l = NodeMgr_cons(nodes, *it, l);
    return l;
  }

  TesselEnv_ptr env = nullptr;
  NodeMgr_ptr nodes = nullptr;
  FILE* err = nullptr;
  char* err_buf = nullptr;
  std::size_t err_len = 0;
};

const char* const kTimer = "flattening";

TEST_F(UtilsPkgTest, NamedTimers) {
  Utils_start_timer(env, kTimer);
  Utils_stop_timer(env, kTimer);
  Utils_print_timer(env, kTimer, "done");
  // rfind with position 0 is a test for a prefix, so whatever follows the last # is left
  // unchecked.
  EXPECT_EQ(errors().rfind("TIMER flattening # done #", 0), 0u) << errors();
  Utils_reset_timer(env, kTimer);
  Utils_start_timer(env, kTimer); // the same timer again: started twice in all
  Utils_stop_timer(env, kTimer);
  EXPECT_EXIT(Utils_stop_timer(env, "never started"), ::testing::ExitedWithCode(4),
              "reached invalid code");
}

TEST_F(UtilsPkgTest, SplittingAndListConversions) {
  char text[] = "a,b,,c";
  // The empty piece between the two adjacent commas yields no token, so four fields become three.
  Olist_ptr tokens = Utils_split_string(text, ",");
  std::vector<std::string> seen;
  for (Oiter i = Olist_first(tokens); !Oiter_is_end(i); i = Oiter_next(i))
    seen.push_back(static_cast<char*>(Oiter_element(i)));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c"}));
  Olist_destroy(tokens);
  // A null text gives an empty list rather than null, and the caller still has to destroy it.
  Olist_ptr none = Utils_split_string(nullptr, ",");
  EXPECT_TRUE(Olist_is_empty(none));
  Olist_destroy(none);

  node_ptr one = number(1), two = number(2);
  // Nil elements are dropped in the conversion: three elements go in and two come out, in the same
  // order.
  Olist_ptr ol = Utils_nodelist_to_olist(list({one, Nil, two}));
  ASSERT_EQ(Olist_get_size(ol), 2);
  node_ptr back = Utils_olist_to_nodelist(nodes, ol);
  ASSERT_EQ(llength(back), 2);
  EXPECT_EQ(car(back), one);
  EXPECT_EQ(car(cdr(back)), two);
  // The node list and the Olist are released separately, each in its own way.
  free_list(nodes, back);
  Olist_destroy(ol);
  Olist_ptr empty = Olist_create();
  EXPECT_EQ(Utils_olist_to_nodelist(nodes, empty), Nil);
  Olist_destroy(empty);
}

TEST_F(UtilsPkgTest, RangeChecksInWarningMode) {
  node_ptr var = sym_intern(env, "x");
  Utils_set_data_for_range_check(env, var, list({number(1), number(2)}));
  // With false a bad value is reported and the check returns, which lets the calls below run one
  // after the other.
  Utils_set_mode_for_range_check(env, false);
  // A list is checked element by element: 1 and 2 are allowed for x, and 3 causes the only
  // warning. The FAILURE node below passes without one.
  Utils_range_check(env, list({number(1), number(2), number(3)}));
  Utils_range_check(env, number(2));
  Utils_range_check(env, NodeMgr_find_node(nodes, FAILURE, Nil, Nil));
  std::string out = errors();
  std::size_t count = 0;
  // Each search resumes one character after the last hit, so repeated warnings would all be
  // counted.
  for (std::size_t p = out.find("Warning: cannot assign value"); p != std::string::npos;
       p = out.find("Warning: cannot assign value", p + 1))
    ++count;
  EXPECT_EQ(count, 1u) << out;
}

// No mode is set here, so the default applies. The exit code is 1, unlike the 4 that goes with
// "reached invalid code", and a Nil value is as fatal as one outside the range.
TEST_F(UtilsPkgTest, RangeErrorsAreFatalByDefault) {
  Utils_set_data_for_range_check(env, sym_intern(env, "x"), list({number(1)}));
  EXPECT_EXIT(Utils_range_check(env, number(5)), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(Utils_range_check(env, Nil), ::testing::ExitedWithCode(1), "");
}

TEST_F(UtilsPkgTest, RangeMembershipAndSubranges) {
  node_ptr range = list({number(1), number(2)});
  EXPECT_TRUE(Utils_is_in_range(number(1), range));
  EXPECT_FALSE(Utils_is_in_range(number(3), range));
  EXPECT_FALSE(Utils_is_in_range(number(1), Nil));
  // A list is in range when each of its elements is, whatever their order: {2, 1} passes, while
  // {2, 3} fails because of 3.
  EXPECT_TRUE(Utils_is_in_range(list({number(2), number(1)}), range));
  EXPECT_FALSE(Utils_is_in_range(list({number(2), number(3)}), range));
  struct Case {
    int low, high;
    // Equal bounds are valid, so 3..3 passes. The second check also needs a low bound of at least
    // 0: -2..1 passes the first and fails the second.
    bool ok, not_negative;
  } cases[] = {{0, 3, true, true}, {3, 3, true, true}, {4, 3, false, false}, {-2, 1, true, false}};
  for (const Case& c : cases) {
    node_ptr r = NodeMgr_find_node(nodes, TWODOTS, number(c.low), number(c.high));
    EXPECT_EQ(Utils_check_subrange(r), c.ok) << c.low << ".." << c.high;
    EXPECT_EQ(Utils_check_subrange_not_negative(r), c.not_negative) << c.low << ".." << c.high;
  }
}

TEST_F(UtilsPkgTest, AtomsAndOptionValuesAsAtoms) {
  node_ptr a = sym_intern(env, "main");
  std::string text = "main";
  EXPECT_EQ(a, sym_intern(env, text.c_str()));
  EXPECT_EQ(node_get_type(a), ATOM);
  EXPECT_STREQ(UStringMgr_get_string_text(static_cast<string_ptr>(a->left.strtype)), "main");
  // sym_intern escapes inner quotes, so the atom's text can differ from the text passed in.
  node_ptr q = sym_intern(env, "\"a\"b\"");
  EXPECT_STREQ(UStringMgr_get_string_text(static_cast<string_ptr>(q->left.strtype)), "\"a\\\"b\"");

  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  int n = 0;
  node_ptr values = OptsHandler_get_enum_option_values_as_node(opts, env, "partition_method", &n);
  ASSERT_EQ(n, 3);
  ASSERT_EQ(llength(values), 3);
  // Comparing pointers is enough, because sym_intern returns the same atom for equal texts.
  EXPECT_EQ(car(values), sym_intern(env, "Iwls95CP"));
  EXPECT_EQ(car(cdr(cdr(values))), sym_intern(env, "Monolithic"));
  // The count is written in this case too: n falls from 3 to 0 along with the Nil result.
  EXPECT_EQ(OptsHandler_get_enum_option_values_as_node(opts, env, "input_file", &n), Nil);
  EXPECT_EQ(n, 0);
}

} // namespace
