// The API traces of the optimising environment: a session with integer
// objectives traced as an SMT-LIB 2 script that z3 runs to the same
// objectives; the environment's own solver calls leave no line in either
// trace; the statements of the C program's optimisation calls; and the
// enumeration of the models in which the objectives have their optima.
#include "support/temp_dir.h"
#include "qrx/opt/OptApiTracers.h"
#include "qrx/opt/OptEnvironment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qrx_test {
namespace {

using qrx::Configuration;
using qrx::QNumber;
using qrx::Term_;
using qrx::TermManager;
using qrx::opt::OptEnvironment;
using qrx::opt::OptSearch;

// Gives "" for a file that can't be opened, so a trace that was not written shows up as failed
// counts and searches in the caller, not as an error here.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Appends 2>&1 so that error messages land in the returned text along with the output. The exit
// status is dropped: a command that fails is noticed only through what it printed.
std::string run(const std::string& command) {
  // The deleter is pclose, as a stream opened by popen needs; it runs on return, after the loop
  // has read to the end of the output.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
  std::string out;
  char buf[512];
  while (std::fgets(buf, sizeof(buf), p.get()) != nullptr)
    out += buf;
  return out;
}

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// The "(objectives ... )" block of a text, or "".
std::string objectives_block(const std::string& text) {
  const std::size_t begin = text.find("(objectives");
  if (begin == std::string::npos) return "";
  // The block ends at the first ")" that starts a line. Entries such as " (x 7)" are indented and
  // do not match. The + 2 below keeps the newline and the parenthesis, so "\n(objectives\n (x
  // 7)\n)\n" yields "(objectives\n (x 7)\n)".
  const std::size_t end = text.find("\n)", begin);
  return end == std::string::npos ? "" : text.substr(begin, end + 2 - begin);
}

// One environment with its trace file. The tests pass trace 1 for the script z3 runs, 2 for the C
// program, 3 for the script that names terms by id, and 0 where no trace is read. config is
// declared before env and so outlives it.
struct Session {
  Configuration config;
  std::unique_ptr<OptEnvironment> env;
  TermManager* tm = nullptr;
  std::string file;
  Session(int trace, const std::string& name, bool inner_calls = false) {
    config.model_generation = true;
    config.trace_opt_inner_calls = inner_calls;
    config.api_call_trace = trace;
    config.api_call_trace_dump_config = false;
    file = test_support::process_temp_dir() + name;
    config.api_call_trace_filename = file;
    // Every setting has to be in place by now: the environment works on its own configuration, so
    // a later change to config is not a way to reach it.
    env = std::make_unique<OptEnvironment>(&config);
    tm = env->get_term_manager();
  }
  // Without a type the constant is an integer.
  const Term_* var(const std::string& name, const qrx::Type* type = nullptr) {
    return tm->make_constant(env->declare_function(name, type ? type : tm->get_int_type()));
  }
  const Term_* num(long n) { return tm->make_number(QNumber(n)); }
  // Both ends are included: lo <= x <= hi.
  const Term_* between(long lo, const Term_* x, long hi) {
    return tm->make_and(tm->make_leq(num(lo), x), tm->make_leq(x, num(hi)));
  }
  // Closes the trace (the environment writes its last lines when it goes).
  std::string finish() {
    // Destroys the term manager's owner as well, so tm and the terms must not be used afterwards.
    // The tests therefore destroy their searches and collect ids and labels before calling
    // finish(); file stays valid.
    env.reset();
    return read_file(file);
  }
};

TEST(OptApiTrace, ScriptOfIntegerObjectivesGivesZ3TheSameObjectives) {
  Session s(1, "qrx_opt_trace.smt2");
  const Term_* x = s.var("x");
  const Term_* y = s.var("y");
  const Term_* z = s.var("z");
  s.env->assert_formula(s.between(-4, x, 9));
  s.env->assert_formula(
      s.tm->make_and(s.between(0, s.tm->make_plus(y, z), 10), s.tm->make_leq(s.num(-3), z)));
  s.env->assert_formula(s.tm->make_and(s.between(0, s.tm->make_plus(y, z), 10),
                                       s.tm->make_leq(s.tm->make_times(s.num(2), z), y)));
  // The optimum is 9, the upper end of x's range; y and z do not constrain it.
  OptSearch* a = s.env->make_maximize(x, "", false);
  // z - y equals 2z - (y + z). With z >= -3 and y + z <= 10 the minimum is -6 - 10 = -16, reached
  // at z = -3, y = 13, where 2z <= y holds as well.
  OptSearch* b =
      s.env->make_minimize(s.tm->make_plus(z, s.tm->make_times(s.num(-1), y)), "", false);
  s.env->assert_optsearch(a);
  s.env->assert_optsearch(b);
  ASSERT_EQ(s.env->check(), 1);
  std::ostringstream ours;
  // This call also puts the (get-objectives) line into the trace, which is what makes z3 print a
  // block to compare with.
  s.env->get_objectives(ours);
  // A plain call after the optimisation is traced as usual.
  s.env->assert_formula(s.tm->make_leq(x, s.num(100)));
  s.env->destroy_optsearch(a);
  s.env->destroy_optsearch(b);
  const std::string trace = s.finish();
  // The user's calls only: three assertions, one check, the two objectives.
  EXPECT_EQ(count(trace, "(assert "), 4) << trace;
  // Of the four assertions counted above, three come before the check and the fourth is x <= 100,
  // added after it.
  EXPECT_EQ(count(trace, "(check-sat)"), 1) << trace;
  EXPECT_EQ(count(trace, "(maximize "), 1) << trace;
  EXPECT_EQ(count(trace, "(minimize "), 1) << trace;
  EXPECT_EQ(count(trace, "(get-objectives)"), 1) << trace;
  EXPECT_EQ(count(trace, ".cost"), 0) << trace;
  // Runs only after finish(), since the script is complete only once the environment is gone.
  const std::string z3 = run("z3 " + s.file);
  EXPECT_EQ(objectives_block(z3), objectives_block(ours.str())) << z3 << "\n" << ours.str();
}

// With the inner calls kept, the engine's own checks are traced too.
TEST(OptApiTrace, InnerCallsAreTracedWhenAskedFor) {
  // The same session runs twice, each time with a file of its own, and differs only in the
  // inner-calls setting.
  for (bool inner : {false, true}) {
    Session s(1, inner ? "qrx_opt_trace_inner.smt2" : "qrx_opt_trace_outer.smt2", inner);
    const Term_* x = s.var("x");
    s.env->assert_formula(s.between(-4, x, 9));
    OptSearch* a = s.env->make_maximize(x, "", false);
    s.env->assert_optsearch(a);
    ASSERT_EQ(s.env->check(), 1);
    s.env->destroy_optsearch(a);
    const std::string trace = s.finish();
    // With inner calls the user's check is joined by at least one from the search, hence more than
    // one line; without them exactly the user's remains.
    if (inner)
      EXPECT_GT(count(trace, "(check-sat)"), 1) << trace;
    else
      EXPECT_EQ(count(trace, "(check-sat)"), 1) << trace;
  }
}

TEST(OptApiTrace, ScriptCommandsAndAttributes) {
  Session s(3, "qrx_opt_trace_scoped.smt2");
  const Term_* x = s.var("x");
  const Term_* p = s.var("p", s.tm->get_bool_type());
  s.env->assert_formula(s.between(0, x, 5));
  OptSearch* a = s.env->make_maximize(x, "goal", true);
  // Never passed to assert_optsearch, so the (minmax ...) line expected below has to come from
  // making the objective.
  OptSearch* m = s.env->make_minmax({x, s.tm->make_plus(x, s.num(1))}, "", false);
  // Calls the tracer directly, so only a line is written and no soft formula reaches the
  // environment. The null weight and empty id must leave out :weight and :id.
  s.env->get_api_tracer()->trace_assert_soft_formula(p, nullptr, "");
  // Through the environment: the call is traced, not the definitions the
  // soft formulas' manager asserts for it.
  s.env->assert_soft_formula(p, s.num(3), "g");
  s.env->assert_optsearch(a);
  ASSERT_EQ(s.env->check(), 1);
  s.env->load_objective_model(-1);
  std::ostringstream sink;
  s.env->get_objectives(sink);
  s.env->destroy_optsearch(a);
  s.env->destroy_optsearch(m);
  const std::string lx = "." + std::to_string(x->get_id());
  const std::string lp = "." + std::to_string(p->get_id());
  // Builds the sum a second time and relies on the term manager returning the same term, with the
  // same id, for equal arguments.
  const std::string lsum = "." + std::to_string(s.tm->make_plus(x, s.num(1))->get_id());
  const std::string trace = s.finish();
  EXPECT_NE(trace.find("(maximize " + lx + " :signed :id goal)\n"), std::string::npos)
      << trace << lx;
  EXPECT_NE(trace.find("(minmax " + lx + " " + lsum + " )\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("(assert-soft " + lp + ")\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("(assert-soft " + lp + " :weight 3 :id g)\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("(load-objective-model -1)\n"), std::string::npos) << trace;
  EXPECT_EQ(count(trace, "(check-sat)"), 1) << trace;
  // Backtrack points the engine sets for itself must not show up; the test sets none of its own.
  EXPECT_EQ(count(trace, "(push"), 0) << trace;
  EXPECT_EQ(count(trace, "(assert "), 1) << trace;
}

TEST(OptApiTrace, CProgramStatementsOfTheOptimisationCalls) {
  Session s(2, "qrx_opt_trace.c");
  const Term_* x = s.var("x");
  const Term_* y = s.var("y");
  const Term_* p = s.var("p", s.tm->get_bool_type());
  s.env->assert_formula(s.between(0, x, 5));
  const Term_* sum = s.tm->make_plus(x, y);
  s.env->assert_formula(s.tm->make_leq(sum, s.num(8)));
  OptSearch* a = s.env->make_maximize(sum, "", true);
  // The label is the objective's variable name in the C program. It is read while the environment,
  // and with it the tracer, still exists.
  const std::string la = dynamic_cast<qrx::OptCApiTracer*>(s.env->get_api_tracer())->get_label(a);
  OptSearch* m = s.env->make_minmax({x, y, s.tm->make_plus(x, s.num(2))}, "", false); // three terms
  // A null weight and an empty id become NULL, NULL in the statement. The two calls after it pass
  // null for the traced object and must leave only comment lines in the program, not statements.
  s.env->get_api_tracer()->trace_assert_soft_formula(p, nullptr, "");
  s.env->get_api_tracer()->trace_assert_soft_formula(nullptr, nullptr, "");
  s.env->get_api_tracer()->trace_destroy_optsearch(nullptr);
  s.env->assert_optsearch(a);
  ASSERT_EQ(s.env->check(), 1);
  s.env->load_objective_model(a, false);
  s.env->load_objective_model(0);
  s.env->destroy_optsearch(a);
  s.env->destroy_optsearch(m);
  const std::string sum_name = "t" + std::to_string(sum->get_id());
  const std::string p_name = "t" + std::to_string(p->get_id());
  const std::string trace = s.finish();
  EXPECT_NE(trace.find("#include \"quorix.h\"\n#include \"quorixomt.h\"\n"), std::string::npos);
  EXPECT_NE(trace.find("    env = qrx_create_opt_env(cfg);\n"), std::string::npos);
  EXPECT_NE(trace.find("    qrx_term *terms;\n\n"), std::string::npos);
  // The sum was defined by its assertion: no definition before the objective.
  EXPECT_NE(trace.find("    assert(res == 0);\n\n    qrx_objective " + la +
                       " = qrx_make_maximize_signed(env, " + sum_name +
                       ");\n    assert(!QRX_ERROR_OBJECTIVE(" + la + "));\n"),
            std::string::npos)
      << trace;
  // The operands go through the terms array, one assignment for each index 0 to 2, before the call
  // that takes the count 3.
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(trace.find("    terms[" + std::to_string(i) + "] = t"), std::string::npos);
  EXPECT_NE(trace.find(" = qrx_make_minmax(env, 3, terms);\n"), std::string::npos) << trace;
  EXPECT_NE(trace.find("    res = qrx_assert_soft_formula(env, " + p_name +
                       ", NULL, NULL);\n    assert(res == 0);\n"),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("// trace_assert_soft_formula: input term is null\n"
                       "// trace_assert_soft_formula: input weight is null\n"),
            std::string::npos);
  EXPECT_NE(trace.find("// trace_destroy_optsearch: input objective is null\n"), std::string::npos);
  EXPECT_EQ(count(trace, "qrx_assert_objective(env, " + la + ");\n"), 1) << trace;
  // The objective's own constraint and the engine's steps leave no line.
  EXPECT_EQ(count(trace, "qrx_assert_formula("), 2) << trace;
  EXPECT_EQ(count(trace, "qrx_solve("), 1) << trace;
  // The model of a given objective is traced; the one at an index is not.
  EXPECT_EQ(count(trace, "qrx_load_objective_model(env, " + la + ");\n"), 1) << trace;
  // One for a and one for m; the null objective traced above adds no statement.
  EXPECT_EQ(count(trace, "qrx_destroy_objective(env, "), 2) << trace;
  // The label stands as a variable in C source, so it may hold only letters, digits and
  // underscores.
  EXPECT_TRUE(
      la.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_") ==
      std::string::npos)
      << la;
}

// Counts the models reported to it. The call operator is const, so the counter has to be mutable.
struct Counter : qrx::AllSatModelFoundHook {
  bool operator()(const std::vector<qrx::TheoryLit>&) const override {
    ++models;
    // True lets the enumeration go on to the next model.
    return true;
  }
  mutable int models = 0;
};

TEST(OptAllSat, ModelsAtTheOptimumAndTheRefusals) {
  Session s(0, "unused");
  const Term_* x = s.var("x");
  const Term_* p = s.var("p", s.tm->get_bool_type());
  const Term_* q = s.var("q", s.tm->get_bool_type());
  s.env->assert_formula(s.between(0, x, 3));
  s.env->assert_formula(s.tm->make_or(s.tm->make_not(p), s.tm->make_leq(x, s.num(2))));
  Counter plain;
  // Without objectives: every assignment of p and q.
  s.env->push_backtrack_point();
  // x is not among the enumerated terms, so its different values give no extra models: p true
  // needs x <= 2, p false takes any x, and q is free, which makes 2 * 2 = 4.
  EXPECT_EQ(s.env->allsat(plain, {p, q}, qrx::l_Undef), 4);
  s.env->pop_backtrack_point();
  // The optimum x = 3 excludes p.
  s.env->push_backtrack_point();
  // Assertions and objectives have separate stacks here, so both points are pushed, and both are
  // popped below, the objectives' one first.
  s.env->push_obj_backtrack_point();
  OptSearch* a = s.env->make_maximize(x, "", false);
  s.env->assert_optsearch(a);
  Counter at_optimum;
  // p would force x <= 2, so at x = 3 only p false is left, with q either way: two models.
  EXPECT_EQ(s.env->allsat(at_optimum, {p, q}, qrx::l_Undef), 2);
  EXPECT_EQ(at_optimum.models, 2);
  // Two objectives under box priority are refused.
  OptSearch* b = s.env->make_minimize(x, "", false);
  s.env->assert_optsearch(b);
  try {
    s.env->allsat(plain, {p}, qrx::l_Undef);
    ADD_FAILURE();
  } catch (const qrx::Exception& e) {
    EXPECT_STREQ(e.what(),
                 "allsat: multiple objectives only supported in lexicographic optimization mode");
  }
  // The refusal leaves allsat by an exception, and notifications must not stay muted after it.
  EXPECT_FALSE(s.env->notifications_muted());
  // Takes a and b out of the environment but does not end the caller's own references, hence the
  // two destroy calls that follow.
  s.env->pop_obj_backtrack_point();
  s.env->pop_backtrack_point();
  s.env->destroy_optsearch(a);
  s.env->destroy_optsearch(b);
  // An unbounded optimum and a strict one are refused.
  const Term_* r = s.var("r", s.tm->get_real_type());
  // 0 <= r leaves r without an upper bound. The second bound is r < 1, whose optimum lies just
  // below 1 and is attained by no model, so there is no value at which to enumerate.
  const struct {
    const Term_* bound;
    const char* message;
  } cases[] = {
      {s.tm->make_leq(s.num(0), r), "allsat: unbounded objectives not supported"},
      {s.tm->make_not(s.tm->make_leq(s.num(1), r)),
       "allsat: strict-valued objectives not supported"},
  };
  for (const auto& c : cases) {
    // Each case gets its own points. If the first objective stayed in, the second case would hold
    // two objectives and could be refused for their number instead of for strictness.
    s.env->push_backtrack_point();
    s.env->push_obj_backtrack_point();
    s.env->assert_formula(c.bound);
    OptSearch* o = s.env->make_maximize(r, "", false);
    s.env->assert_optsearch(o);
    try {
      s.env->allsat(plain, {p}, qrx::l_Undef);
      ADD_FAILURE() << c.message;
    } catch (const qrx::Exception& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_FALSE(s.env->notifications_muted());
    s.env->pop_obj_backtrack_point();
    s.env->pop_backtrack_point();
    s.env->destroy_optsearch(o);
  }
  // An unsatisfiable optimisation enumerates nothing.
  s.env->assert_formula(s.tm->make_not(s.tm->make_leq(s.num(0), x)));
  // The assertion above contradicts 0 <= x from the start of the test. It sits under no backtrack
  // point and stays for good, so this case has to come last.
  OptSearch* u = s.env->make_maximize(x, "", false);
  s.env->assert_optsearch(u);
  EXPECT_EQ(s.env->allsat(plain, {p}, qrx::l_Undef), 0);
  s.env->destroy_optsearch(u);
}

} // namespace
} // namespace qrx_test
