// The model dump: z3 reads the annotated text of a rewritten model, the
// text names the first property only, and what cannot be written is not.
#include "support/temp_dir.h"
#include "qrx/ic3/model/ModelManager.h"

#include "qrx_ic3/ic3_fixture.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using qrx::ic3::Property;
using qrx_ic3_test::Counter;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// z3's error on the text, or "" when it reads it.
std::string z3_reads(const std::string& text) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  Z3_set_error_handler(ctx, nullptr);
  Z3_eval_smtlib2_string(ctx, (text + "(check-sat)\n").c_str());
  std::string error;
  if (Z3_get_error_code(ctx) != Z3_OK) error = Z3_get_error_msg(ctx, Z3_get_error_code(ctx));
  Z3_del_context(ctx);
  return error;
}

TEST(ModelDump, WritesAnnotatedSmtLib2ThatZ3Reads) {
  Counter c;
  const qrx::Term_* y = c.ivar("y odd");
  c.ts.add_state_var(y, c.ivar("y odd.next"));
  c.ts.add_trans(c.leq(c.ite(c.leq(c.x, c.num(3)), c.x, y), c.num(4)));
  c.ts.add_property(c.leq(c.num(0), c.x), Property::INVAR);
  c.ts.add_property(c.leq(c.num(-77), c.x), Property::INVAR);
  c.m.init(c.ts);
  c.m.add_initial_reset();
  const std::string path = test_support::process_temp_dir() + "ic3_model_dump.smt2";
  ASSERT_TRUE(c.m.dump_smt2(path));
  const std::string text = read_file(path);
  std::remove(path.c_str());
  EXPECT_EQ(z3_reads(text), "") << text;
  for (const char* part :
       {":init true", ":trans true", ":invar-property 0", ":next x.next", ":next .reset.next"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  EXPECT_EQ(text.find("77"), std::string::npos) << text;
}

TEST(ModelDump, WritesNothingWhereItCannot) {
  Counter c;
  c.m.init(c.ts);
  const std::string path = test_support::process_temp_dir() + "ic3_model_dump_none.smt2";
  EXPECT_FALSE(c.m.dump_smt2(path)); // no property to name
  EXPECT_FALSE(std::filesystem::exists(path));
  c.m.add_property(Property(c.leq(c.num(0), c.x), Property::INVAR));
  const std::string missing = test_support::process_temp_dir() + "no/such/dir/model.smt2";
  EXPECT_FALSE(c.m.dump_smt2(missing));
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A model without state variables still writes init, trans and the property.
  qrx_ic3_test::Terms t;
  qrx::ic3::TransitionSystem ts(&t.tm);
  ts.set_trans(t.leq(t.ivar("i"), t.num(2)));
  ts.add_property(t.tm.get_true_term(), Property::INVAR);
  qrx::ic3::ModelManager m(&t.tm);
  m.init(ts);
  ASSERT_TRUE(m.dump_smt2(path));
  const std::string text = read_file(path);
  std::remove(path.c_str());
  EXPECT_EQ(z3_reads(text), "") << text;
  EXPECT_NE(text.find(":invar-property 0"), std::string::npos) << text;
}

} // namespace
