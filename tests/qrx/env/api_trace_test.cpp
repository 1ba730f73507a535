// The API traces of an environment: the C program, compiled with gcc
// against the header, the library and GMP, replays the session and prints
// the same check results; the SMT-LIB 2 scripts of global and scoped
// declarations give z3 the same answers; and the statements of the calls
// that a session here does not make (interpolation) and the scoped
// tracer's bookkeeping of push and pop.
#include "support/temp_dir.h"
#include "qrx/env/CApiTracer.h"
#include "qrx/env/Environment.h"
#include "qrx/env/SmtLib2ApiTracer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "support/tests_dir.h"

namespace {

using qrx::Environment;
using qrx::Term_;

std::string read_file(const std::string& path) {
  // A file that cannot be opened gives an empty string, not an error.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The output of a shell command, standard error included; *status its exit status.
std::string run(const std::string& command, int* status) {
  // The deleter closes the pipe if an exception leaves this function early. On the normal path
  // release() hands the stream to pclose, so it is closed exactly once and its status can be kept.
  // That status is zero only when the command ended normally with exit code 0.
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
  std::string out;
  // A line longer than the buffer arrives in several pieces, which the loop joins again because
  // fgets keeps the newline only on the last one.
  char buf[512];
  while (std::fgets(buf, sizeof(buf), p.get()) != nullptr)
    out += buf;
  *status = pclose(p.release());
  return out;
}

// The sat, unsat and unknown lines of a text, one letter each.
std::string answers(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  // Only a line that is exactly the answer counts, so model values, warnings and error messages in
  // the same output are passed over. A text with the lines "sat", "x = 1" and "unsat" gives "su".
  for (std::string line; std::getline(lines, line);)
    if (line == "sat" || line == "unsat" || line == "unknown") out += line[0];
  return out;
}

char letter(int result) {
  // Any result other than 1 or 0 becomes 'v', a letter answers() does not produce, so a session
  // with an undecided check cannot match its replay.
  return result == 1 ? 's' : result == 0 ? 'u' : 'u' + 1;
}

// The folder of the library archive beside the running test executable.
std::string library_dir() {
  char exe[4096];
  // readlink writes no terminating zero, so the path is built from the returned length. On failure
  // the length is taken as 0 and the result is just "/../src". Otherwise the executable's name is
  // cut off: /b/tests/t becomes /b/tests/../src.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  std::string path(exe, n > 0 ? static_cast<std::size_t>(n) : 0);
  return path.substr(0, path.rfind('/')) + "/../src";
}

// A session of declarations (a floating-point one and a name that needs
// quoting among them), assertions, push and pop, checks and a model
// query; answers its check results as letters.
std::string session(Environment& env, const std::string& odd_name) {
  // The checks are laid out to answer sat, unsat, sat, unsat, so the string returned is "susu".
  // Both callers compare it with what a replay prints, so a change to the assertions must keep
  // every check decidable for z3 as well.
  qrx::TermManager* tm = env.get_term_manager();
  const qrx::Type* i = tm->get_int_type();
  const Term_* x = tm->make_constant(env.declare_function("x", i));
  const Term_* y = tm->make_constant(env.declare_function("y", i));
  const Term_* f = tm->make_constant(env.declare_function("f", tm->get_fp_type(8, 23)));
  const Term_* odd = tm->make_constant(env.declare_function(odd_name, tm->get_bool_type()));
  const qrx::Type* sort = env.declare_simple_type("B");
  const Term_* u = tm->make_constant(env.declare_function("u", sort));
  const Term_* v = tm->make_constant(env.declare_function("v", sort));
  // Bit-vectors, an uninterpreted function and an enumeration, so that the
  // replay goes through their makers.
  const Term_* z = tm->make_constant(env.declare_function("z", tm->get_bv_type(8)));
  const qrx::Symbol* g = env.declare_function("g", tm->get_function_type({i}, i));
  const qrx::Type* color = env.declare_enum_type("Color", {"red", "green"});
  const Term_* c = tm->make_constant(env.declare_function("c", color));
  // The enumeration's values become symbols of the signature when the type is declared, so this
  // lookup has to follow declare_enum_type.
  const Term_* red = tm->make_constant(tm->get_signature()->get_symbol("red"));
  // Bits 3 down to 0 make a term of width 4. The rotated copy joined to it is 8 bits wide again,
  // as the addition and comparison with z below require.
  const Term_* low = tm->make_bv_extract(3, 0, z);
  const Term_* word = tm->make_bv_concat(tm->make_bv_rotate_left(1, low), low);
  std::string out;
  // Satisfiable, for instance with z = 16 and c = red: the low four bits are 0, so word is 0, and
  // 0 + 5 is below 16.
  env.assert_formula(
      tm->make_bv_ult(tm->make_bv_add(word, tm->make_bv_number(5, 8)),
                      tm->make_term_ite(tm->make_equal(c, red), z, tm->make_bv_number(3, 8))));
  env.assert_formula(tm->make_leq(tm->make_uninterpreted_function(g, {x}), y));
  // Operators with numbers of their own, under a free Boolean so that the
  // answers stay those of the checks above.
  const Term_* k = tm->make_constant(env.declare_function("k", tm->get_bool_type()));
  // k occurs in no other assertion, so making it true satisfies this one whatever z is. Both sides
  // of the equality are 16 bits wide, 8 from z and 8 added.
  env.assert_formula(
      tm->make_or(k, tm->make_equal(tm->make_bv_zero_extend(8, z),
                                    tm->make_bv_sign_extend(8, tm->make_bv_rotate_right(3, z)))));
  env.assert_formula(tm->make_leq(tm->make_plus(x, y), tm->make_number(3)));
  // odd is forced true here, which the last check relies on.
  env.assert_formula(tm->make_and(odd, tm->make_not(tm->make_fp_isnan(f))));
  env.assert_formula(tm->make_not(tm->make_equal(u, v)));
  out += letter(env.check());
  // The value is not used. The call is made so that a model query enters the trace, and it has to
  // come while the satisfiable check before it still provides a model.
  env.get_model_value(x);
  env.push_backtrack_point();
  // With y at least 0, x at least 5 makes the sum at least 5, against the bound x + y <= 3
  // asserted outside the backtrack point. The pop removes both new bounds, and the next check is
  // satisfiable again.
  env.assert_formula(tm->make_leq(tm->make_number(5), x));
  env.assert_formula(tm->make_leq(tm->make_number(0), y));
  out += letter(env.check());
  env.pop_backtrack_point();
  out += letter(env.check());
  // The assumption is the negation of odd, which contradicts the assertion above, so the answer is
  // unsat without anything being added to the stack.
  out += letter(env.check_with_assumptions({qrx::TheoryLit(odd, true)}));
  return out;
}

TEST(ApiTrace, CProgramCompilesAndReplaysTheChecks) {
  const std::string dir = test_support::process_temp_dir();
  const std::string c = dir + "qrx_trace.c", exe = dir + "qrx_trace";
  qrx::Configuration config;
  config.model_generation = true;
  config.api_call_trace = 2;
  config.api_call_trace_filename = c;
  std::string want;
  {
    // The inner scope ends the environment before the trace is read, so the file is complete by
    // then.
    Environment env(&config, true);
    // The quote, newline, backslash and tab each need an escape inside a C string literal. The
    // expected declaration below spells out all four.
    want = session(env, "odd \"name\"\n\\\t");
  }
  const std::string text = read_file(c);
  EXPECT_NE(text.find("qrx_get_fp_type(env, 8, 23)"), std::string::npos);
  for (const char* call :
       {"qrx_make_bv_zext(env, 8", "qrx_make_bv_sext(env, 8", "qrx_make_bv_ror(env, 3"})
    EXPECT_NE(text.find(call), std::string::npos) << call;
  EXPECT_NE(text.find("qrx_declare_function(env, \"odd \\\"name\\\"\\n\\\\\\t\", "),
            std::string::npos)
      << text;
  // The settings written to the trace leave out the tracing option itself, so the replay is not
  // told to trace in turn.
  EXPECT_EQ(text.find("debug.api_call_trace"), std::string::npos);
  const std::string api = std::string(WARDEX_TESTS_DIR) + "/../src/qrx/api";
  int status = 0;
  // The archive stands before the libraries it uses because a static link resolves symbols from
  // left to right. The C++ runtime is named since the gcc driver does not add it for a C program.
  // With -w the log is free of compiler warnings.
  const std::string log = run("gcc -std=c99 -w -o " + exe + " " + c + " -I" + api + " " +
                                  library_dir() + "/libqrx.a -lgmp -lstdc++ -lm",
                              &status);
  // Without an executable the rest is pointless, so the test stops here. The source and the trace
  // then stay in the folder, as the removal at the end is not reached.
  ASSERT_EQ(status, 0) << log << text;
  const std::string out = run(exe, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(answers(out), want) << out;
  std::remove(c.c_str());
  std::remove(exe.c_str());
}

TEST(ApiTrace, CProgramReplaysAnInterpolant) {
  const std::string dir = test_support::process_temp_dir();
  const std::string c = dir + "qrx_itp_trace.c", exe = dir + "qrx_itp_trace";
  qrx::Configuration config;
  // These options are set before the environment is created from the configuration.
  config.interpolation = true;
  config.proof_generation = true;
  config.preprocessor.toplevel_propagation = false;
  config.api_call_trace = 2;
  config.api_call_trace_filename = c;
  std::string want;
  {
    Environment env(&config, true);
    qrx::TermManager* tm = env.get_term_manager();
    const qrx::Type* r = tm->get_real_type();
    const Term_* x = tm->make_constant(env.declare_function("x", r));
    const Term_* y = tm->make_constant(env.declare_function("y", r));
    const int a = env.new_interpolation_group();
    const int b = env.new_interpolation_group();
    // Each assertion belongs to the group that is current when it is made, so the group is
    // switched between the two.
    env.set_interpolation_group(a);
    env.assert_formula(tm->make_leq(x, y));
    env.set_interpolation_group(b);
    env.assert_formula(tm->make_not(tm->make_leq(x, y)));
    // x <= y and its negation contradict each other across the two groups, so the expected answer
    // is "u", and an interpolant can then be asked for group a.
    want = letter(env.check());
    ASSERT_NE(env.get_interpolant({a}), nullptr);
  }
  const std::string text = read_file(c);
  EXPECT_NE(text.find("qrx_get_interpolant(env, groups_of_a, 1)"), std::string::npos) << text;
  const std::string api = std::string(WARDEX_TESTS_DIR) + "/../src/qrx/api";
  int status = 0;
  const std::string log = run("gcc -std=c99 -w -o " + exe + " " + c + " -I" + api + " " +
                                  library_dir() + "/libqrx.a -lgmp -lstdc++ -lm",
                              &status);
  ASSERT_EQ(status, 0) << log << text;
  const std::string out = run(exe, &status);
  // The replay is compiled with assert active, so a failed interpolant or any other failed call
  // aborts the program and shows up here as a nonzero status, even if the answers printed before
  // it were right.
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(answers(out), want) << out;
  std::remove(c.c_str());
  std::remove(exe.c_str());
}

TEST(ApiTrace, SmtLibScriptsGiveZ3TheSameAnswers) {
  // Both modes write SMT-LIB 2. Mode 1 makes declarations global and mode 3 keeps them scoped,
  // which the check on the global-declarations option tells apart.
  for (int mode : {1, 3}) {
    SCOPED_TRACE(mode);
    const std::string file = test_support::process_temp_dir() + "qrx_trace.smt2";
    qrx::Configuration config;
    config.model_generation = true;
    config.api_call_trace = mode;
    config.api_call_trace_filename = file;
    std::string want;
    {
      Environment env(&config, true);
      // A name with a space and a newline is not a plain SMT-LIB symbol and has to be quoted in
      // the script.
      want = session(env, "odd name\nhere");
    }
    const std::string text = read_file(file);
    EXPECT_EQ(text.find("debug.api_call_trace"), std::string::npos);
    EXPECT_NE(text.find("(set-option :config \"model_generation=true\")"), std::string::npos);
    EXPECT_EQ(text.find("(set-option :global-declarations true)") != std::string::npos, mode == 1);
    int status = 0;
    // z3 must be on the search path. Its exit status is not looked at: only the answer lines are
    // compared, whatever else it prints about the script.
    const std::string out = run("z3 " + file, &status);
    EXPECT_EQ(answers(out), want) << out << text;
    std::remove(file.c_str());
  }
}

TEST(ApiTrace, CStatementsOfInterpolationAndQueries) {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::ostringstream out;
  {
    qrx::CApiTracer tracer(&config, &tm, &out, false);
    // Drops what the constructor has already written, so the comparison starts with the first
    // traced call.
    out.str("");
    tracer.trace_new_interpolation_group();
    tracer.trace_set_interpolation_group(1);
    tracer.trace_get_interpolant({1, 2});
    // An empty list is still written out as a complete block, with an array of size 0 and a count
    // of 0.
    tracer.trace_get_interpolant({});
    tracer.trace_check_allsat({});
    const Term_* v = tm.make_bv_number(5, 8);
    tracer.trace_get_model_value(v);
    // The same term a second time: its creation statement appears once, before the first query,
    // and the second query only refers to the variable. The variable is named after the term's id,
    // which is why the expected text is put together from get_id().
    tracer.trace_get_model_value(v);
    EXPECT_EQ(out.str(),
              "    res = qrx_create_itp_group(env);\n    assert(res >= 0);\n\n"
              "    res = qrx_set_itp_group(env, 1);\n    assert(res == 0);\n\n"
              "    {\n        int groups_of_a[2] = {\n            1,\n            2\n        };\n"
              "        qrx_term itp = qrx_get_interpolant(env, groups_of_a, 2);\n"
              "        assert(itp != QRX_ERROR_TERM);\n    }\n\n"
              "    {\n        int groups_of_a[0] = {\n        };\n"
              "        qrx_term itp = qrx_get_interpolant(env, groups_of_a, 0);\n"
              "        assert(itp != QRX_ERROR_TERM);\n    }\n\n"
              "    if (important) { free(important); }\n"
              "    important = (qrx_term *)malloc(sizeof(qrx_term) * 0);\n"
              "    res = qrx_all_sat(env, important, 0, "
              "(qrx_all_sat_model_callback)allsat_callback, out);\n"
              "    assert(res != -1);\n    if (res == 0) {\n"
              "        fprintf(out, \"unsat\\n\");\n    } else {\n"
              "        fprintf(out, \"sat\\n\");\n    }\n    fflush(out);\n\n"
              "    qrx_term t" +
                  std::to_string(v->get_id()) +
                  " = qrx_make_bv_number(env, \"5\", 8, 10);\n"
                  "    val = qrx_get_model_value(env, t" +
                  std::to_string(v->get_id()) +
                  ");\n    assert(val != QRX_ERROR_TERM);\n    print_term(out, val);\n\n"
                  "    val = qrx_get_model_value(env, t" +
                  std::to_string(v->get_id()) +
                  ");\n    assert(val != QRX_ERROR_TERM);\n    print_term(out, val);\n\n");
    // Types: components first, a fresh number for every visit.
    out.str("");
    // The element type is written before the index type, so the reals get tp2 and the integers
    // tp3, while the array call takes them in the order index, element.
    tracer.trace_type_declaration(tm.get_array_type(tm.get_int_type(), tm.get_real_type()));
    EXPECT_EQ(out.str(), "    qrx_type tp2 = qrx_get_rational_type(env);\n"
                         "    qrx_type tp3 = qrx_get_integer_type(env);\n"
                         "    qrx_type tp4 = qrx_get_array_type(env, tp3, tp2);\n");
  }
  // The tracer writes the end of the program when it is destroyed, so this is checked after its
  // scope. The stream is declared outside that scope and outlives it.
  EXPECT_EQ(out.str().substr(out.str().size() - 2), "}\n");
}

TEST(ApiTrace, ScopedDeclarationsFollowPushAndPop) {
  qrx::Configuration config;
  qrx::TermManager tm;
  std::ostringstream out;
  qrx::SmtLib2ApiTracer tracer(&config, &tm, &out, false, false);
  // The symbols are made directly in the term manager, so the tracer learns of s from the explicit
  // declaration and of t only when a formula first uses it.
  const qrx::Symbol* s = tm.make_symbol("s", tm.get_bool_type());
  const qrx::Symbol* t = tm.make_symbol("t", tm.get_bool_type());
  tracer.trace_symbol_declaration(s);
  // A pop without a push changes nothing: s stays declared.
  tracer.trace_pop_backtrack_point();
  tracer.trace_assert_formula(tm.make_constant(s));
  tracer.trace_push_backtrack_point();
  // t is declared on first use, inside the pushed level. The pop drops that declaration, so the
  // later conjunction declares t again, while s, declared at the base, is not repeated.
  tracer.trace_assert_formula(tm.make_constant(t));
  tracer.trace_pop_backtrack_point();
  tracer.trace_set_interpolation_group(1);
  tracer.trace_assert_formula(tm.make_and(tm.make_constant(s), tm.make_constant(t)));
  // Leaving group 1 writes a trivially true assertion labelled with it, the last line expected
  // below. The earlier switch to group 1 wrote nothing, as no group was set before it.
  tracer.trace_set_interpolation_group(2);
  const std::string text = out.str();
  // Cuts off the options and other lines ahead of the first declaration, so the comparison does
  // not depend on them.
  const std::string body = text.substr(text.find("(declare-fun s"));
  EXPECT_EQ(body, "(declare-fun s () Bool)\n(pop 1)\n(assert s)\n(push 1)\n"
                  "(declare-fun t () Bool)\n(assert t)\n(pop 1)\n(declare-fun t () Bool)\n"
                  "(assert (! (let ((.def_5 (and s t)))\n.def_5) :interpolation-group .g1))\n"
                  "(assert (! true :interpolation-group .g1))\n");
}

} // namespace
