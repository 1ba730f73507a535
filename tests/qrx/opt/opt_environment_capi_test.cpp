// The optimising environment behind the C interface: pushing and popping
// a backtrack point moves the objectives' point together with the
// assertions' one, and a pop without a point leaves both as they were.
#include "qrx/api/Records.h"
#include "qrx/opt/OptEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(OptEnvironment, CBacktrackPointsMoveTheObjectivesPointsFirst) {
  qrx::Configuration config;
  auto record = std::make_unique<qrx_env_record>();
  auto* opt = new qrx::opt::OptEnvironment(&config);
  record->environment.reset(opt);
  qrx_env env = record.get();
  qrx::TermManager& tm = *opt->get_term_manager();
  const qrx::Term_* p = tm.make_constant(opt->declare_function("p", tm.get_bool_type()));

  ASSERT_EQ(qrx_push_backtrack_point(env), 0);
  ASSERT_EQ(qrx_push_backtrack_point(env), 0);
  EXPECT_EQ(opt->num_obj_backtrack_points(), 2u);
  EXPECT_EQ(opt->num_backtrack_points(), 2u);
  opt->assert_formula(tm.make_not(p));
  opt->assert_formula(p);
  EXPECT_EQ(opt->check(), 0);
  ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
  EXPECT_EQ(opt->num_obj_backtrack_points(), 1u);
  EXPECT_EQ(opt->check(), 1);
  ASSERT_EQ(qrx_pop_backtrack_point(env), 0);
  EXPECT_EQ(opt->num_obj_backtrack_points(), 0u);
  EXPECT_EQ(opt->num_backtrack_points(), 0u);

  EXPECT_EQ(qrx_pop_backtrack_point(env), -1);
  EXPECT_EQ(record->last_error, "no backtrack points to pop");
  EXPECT_EQ(opt->num_obj_backtrack_points(), 0u);
}

} // namespace
