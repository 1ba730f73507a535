// VMT-LIB models through the engine's C interface: what the reader makes
// of each attribute, its refusals and warnings, the writer's exact text and
// its refusals, and write-read-write round trips that z3 parses.
#include "qrx_ic3/capi_handle.h"
#include "qrx/ic3/api/Records.h"
#include "qrx/ic3/api/qrxic3.h"
#include "qrx/ic3/facade/ProverState.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "support/subprocess.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Gives each test its own engine behind the C interface: a script goes in through read, comes back
// out through write, and system() looks past the interface at the transition system the reader
// built. Failures arrive as a return code or null, with the reason in error(), while warnings
// collect in log. Since each Handle owns its terms, formulas from two handles can't be compared by
// pointer, so tests compare them through str.
struct Handle : qrx_ic3_test::CapiHandle {
  // The logger gets the address of a member, which works because the constructor body runs after
  // log has been built. It must be set before the first read, or the warnings of that read would
  // go elsewhere.
  Handle() { state().logger.out = &log; }

  qrx::ic3::ProverState& state() { return *h->engine.get_state(); }
  const qrx::ic3::TransitionSystem& system() { return state().system; }
  int read(const std::string& text) { return qrx_ic3_from_vmtlib(h, text.c_str()); }
  std::string write() {
    char* text = qrx_ic3_to_vmtlib(h);
    // A refused write becomes a marker string instead of a null dereference. Two refused writes
    // compare equal, so a test that compares texts also needs a sign that one of them succeeded,
    // such as reading it back.
    if (text == nullptr) return "<null>";
    std::string out = text;
    qrx_free(text);
    return out;
  }
  std::string error() const { return qrx_ic3_last_error_message(h); }
  // The formula as a tree of SMT-LIB 2 symbols, free of term and type ids.
  std::string str(const qrx::Term_* t) {
    qrx::SmtLib2TermPrinter p(system().get_term_manager(), nullptr, "", "", false, nullptr);
    // It is a std::function because the lambda calls itself by name. Leaves print bare and
    // applications in prefix form, so x ≤ 10 gives "(<= x 10)". Shared subterms are written out at
    // each use, which is fine for formulas as small as these.
    std::function<std::string(const qrx::Term_*)> tree = [&](const qrx::Term_* u) {
      std::string out = p.to_smtlib(u->get_symbol());
      if (u->get_arity() == 0) return out;
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        out += " " + tree(u->get_child(i));
      return "(" + out + ")";
    };
    return tree(t);
  }

  std::ostringstream log;
};

// The kinds and formulas of the properties, "1:f 2:g ..." (1 invariant).
std::string properties_of(Handle& h) {
  std::string out;
  // Entries follow the engine's own numbering, not the indices in the script, and each ends in a
  // blank, so expected strings need that trailing blank too.
  for (int i = 0; i < qrx_ic3_num_properties(h.h); ++i) {
    char* t = qrx_term_repr(qrx_ic3_get_property(h.h, i));
    out += std::to_string(qrx_ic3_get_property_kind(h.h, i)) + ":" + t + " ";
    qrx_free(t);
  }
  return out;
}

// z3's parse of a written script as it is: "" or its error.
std::string z3_parse_error(const std::string& script) {
  Z3_config cfg = Z3_mk_config();
  Z3_context ctx = Z3_mk_context(cfg);
  Z3_del_config(cfg);
  // With no handler installed, a parse failure stays behind as an error code on the context, where
  // it is picked up after the call.
  Z3_set_error_handler(ctx, nullptr);
  Z3_parse_smtlib2_string(ctx, script.c_str(), 0, nullptr, nullptr, 0, nullptr, nullptr);
  std::string error;
  // The message belongs to the context, so it is copied into a string before the context is
  // deleted.
  if (Z3_get_error_code(ctx) != Z3_OK) error = Z3_get_error_msg(ctx, Z3_get_error_code(ctx));
  Z3_del_context(ctx);
  return error;
}

// x counts up from 0 and y stays 0. Property 0 (0 <= x) holds; property 1 (x < 3) fails after
// three steps, x = 0, 1, 2, 3. Tests rely on these two verdicts, on there being two state
// variables, and on indices 0 and 1 being taken when they append annotations.
const char* const kCounter = R"(
(declare-fun x () Int)
(declare-fun |x'| () Int)
(declare-fun y () Int)
(declare-fun y.n () Int)
(define-fun sx () Int (! x :next |x'|))
(define-fun sy () Int (! y :next y.n))
(define-fun i () Bool (! (and (= x 0) (= y 0)) :init))
(define-fun t () Bool (! (and (= |x'| (+ x 1)) (= y.n y)) :trans))
(define-fun p0 () Bool (! (<= 0 x) :invar-property 0))
(define-fun p1 () Bool (! (< x 3) :invar-property 1))
(assert true)
)";

// A plain assert carries no annotation, so x > 0 must reach neither the initial formula nor the
// transition; both stay true.
TEST(VmtRead, ScriptWithoutAnnotationsIsTheEmptyModel) {
  Handle h;
  ASSERT_EQ(h.read("(declare-fun x () Int) (assert (> x 0))"), 0) << h.error();
  EXPECT_TRUE(h.system().get_statevars().empty());
  EXPECT_TRUE(h.system().get_properties().empty());
  EXPECT_EQ(h.str(h.system().get_init()), "true");
  EXPECT_EQ(h.str(h.system().get_trans()), "true");
}

TEST(VmtRead, AttributesAndWarnings) {
  struct Row {
    const char* script;
    // Set per row because it decides whether ignored annotations are reported: ":init false" warns
    // at 2 and is silent at 1, with the same formula read.
    int verbosity;
    const char* init; // the initial formula read, or the failure text
    const char* log;  // what the logger got
  };
  // An attribute without a value counts as true, and several :init formulas are conjoined, hence
  // "(and a b)". For indices, x1 is no number and 99999999999 exceeds 32 bits, so both are
  // refused, while the quoted " 7z" is accepted despite its blank and trailing letter.
  const Row rows[] = {
      {"(declare-fun a () Bool) (declare-fun b () Bool)"
       "(define-fun i1 () Bool (! a :init)) (define-fun i2 () Bool (! b :init true))",
       2, "(and a b)", ""},
      {"(declare-fun a () Bool) (define-fun i1 () Bool (! a :init false :named nn))", 2, "true",
       "WARNING: ignoring :init annotation with value false\n"
       "WARNING: ignoring annotation :named with value nn\n"},
      {"(declare-fun a () Bool) (define-fun i1 () Bool (! a :init false))", 1, "true", ""},
      {"(declare-fun a () Real) (declare-fun b () Real)"
       "(define-fun t1 () Real (! a :kzeno-time-var)) (define-fun t2 () Real (! b :kzeno-time-var "
       "false))",
       2, "true", "WARNING: ignoring :kzeno-time-var annotation with value false\n"},
      {"(declare-fun a () Real) (declare-fun b () Real)"
       "(define-fun t1 () Real (! a :kzeno-time-var)) (define-fun t2 () Real (! b "
       ":kzeno-time-var))",
       2, "model can contain at most one time var", ""},
      {"(declare-fun a () Bool) (define-fun p () Bool (! a :invar-property x1))", 2,
       "bad index value: x1", ""},
      {"(declare-fun a () Bool) (define-fun p () Bool (! a :kzeno-bound 99999999999))", 2,
       "bad index value: 99999999999", ""},
      {"(declare-fun a () Bool) (define-fun p () Bool (! a :invar-property \" 7z\"))", 2, "true",
       ""},
  };
  for (const Row& r : rows) {
    Handle h;
    h.state().logger.verbosity = r.verbosity;
    const int rc = h.read(r.script);
    // On success the whole initial formula must match. On failure only the start of the message is
    // compared, cut to the length of the expected text, so the engine may append details. A row
    // expecting "true" still fails if the read is refused, as the message's first four characters
    // would differ.
    EXPECT_EQ(rc == 0 ? h.str(h.system().get_init())
                      : h.error().substr(0, std::string(r.init).size()),
              r.init)
        << r.script;
    EXPECT_EQ(h.log.str(), r.log) << r.script;
  }
}

TEST(VmtRead, PropertiesAreRenumberedAndBoundsFollow) {
  Handle h;
  ASSERT_EQ(h.read("(declare-fun a () Bool) (declare-fun b () Bool) (declare-fun k () Real)"
                   "(define-fun p () Bool (! a :invar-property 5))"
                   "(define-fun q () Bool (! b :live-property 2))"
                   "(define-fun kb () Real (! k :kzeno-bound 1))"),
            0)
      << h.error();
  // The script indices 2 and 5 only give the order: the liveness property with 2 becomes property
  // 0 and the invariant with 5 becomes property 1.
  EXPECT_EQ(properties_of(h), "2:b 1:a ");
  ASSERT_EQ(h.system().get_kzeno_bounds().size(), 1u);
  // The bound names index 1, which neither property carries in the script; it ends up at 1, the
  // invariant's position after renumbering.
  EXPECT_EQ(h.system().get_kzeno_bounds()[0].first, 1u); // the invariant
}

TEST(VmtRead, NextNames) {
  struct Row {
    const char* script;
    const char* next; // the next-state variable, or the failure text
  };
  // The bars are quoting and not part of the name, so |x n| is stored as "x n". The name fresh is
  // never declared, yet is accepted and a variable is made for it. An empty quoted name is
  // refused.
  const Row rows[] = {
      {"(declare-fun x () Int) (declare-fun |x n| () Int) (define-fun s () Int (! x :next |x n|))",
       "x n"},
      {"(declare-fun x () (_ BitVec 4)) (define-fun s () (_ BitVec 4) (! x :next fresh))", "fresh"},
      {"(declare-fun x () Int) (define-fun s () Int (! x :next ||))", "Empty name for symbol"},
  };
  for (const Row& r : rows) {
    Handle h;
    if (h.read(r.script) != 0) {
      EXPECT_NE(h.error().find(r.next), std::string::npos) << h.error();
      continue;
    }
    ASSERT_EQ(h.system().get_statevars().size(), 1u);
    const auto& [var, next] = h.system().get_statevars()[0];
    EXPECT_EQ(next->get_symbol()->get_name(), std::string(r.next));
    // This matters most for the undeclared name, whose type can only come from the state variable
    // it belongs to.
    EXPECT_EQ(next->get_symbol()->get_output_type(), var->get_symbol()->get_output_type());
  }
}

TEST(VmtRead, RefusalsKeepTheModel) {
  Handle h;
  EXPECT_EQ(qrx_ic3_from_vmtlib(h.h, nullptr), -1);
  EXPECT_EQ(h.error(), "invalid text");
  ASSERT_EQ(h.read(kCounter), 0) << h.error();
  // Taken before the bad scripts run; each of them must leave exactly this list and the counter's
  // two state variables.
  const std::string before = properties_of(h);
  const char* const bad[] = {
      // the engine refuses the predicate after the properties were loaded
      "(declare-fun a () Bool) (declare-fun b () Bool)"
      "(define-fun p () Bool (! a :invar-property 0)) (define-fun q () Bool (! (and a b) "
      ":predicate))",
      "(declare-fun a () Bool) (assert (and a",
      "(declare-fun a () Bool) (define-fun p () Bool (! a :invar-property zz))",
  };
  for (const char* script : bad) {
    EXPECT_EQ(h.read(script), -1) << script;
    EXPECT_EQ(properties_of(h), before) << script;
    EXPECT_EQ(h.system().get_statevars().size(), 2u) << script;
  }
  // Initialising ends the phase in which a model can be read, so this has to come after the bad
  // scripts. The next read is refused even though its script is valid.
  EXPECT_EQ(qrx_ic3_init(h.h, 0), 0) << h.error();
  EXPECT_EQ(h.read(kCounter), -1);
  EXPECT_EQ(h.error(), "already initialized");
  // Proving both properties shows that the counter is still usable after all the refusals, not
  // merely listed: 0 means property 0 holds, 1 means property 1 is violated.
  EXPECT_EQ(qrx_ic3_prove(h.h, 0), 0) << h.error();
  EXPECT_EQ(qrx_ic3_prove(h.h, 1), 1) << h.error();
}

TEST(VmtWrite, EmptyModelText) {
  Handle h;
  const std::string text = h.write();
  // The head stops right before the number of the generated definition name, so the test does not
  // depend on which number is used.
  const std::string head = "(set-info :source |printed by Quorix|)\n(define-fun .def_";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  const std::string tail = " () Bool (! true :init true :trans true))\n(assert true)\n";
  // Requires at least one character between head and tail, and also keeps the unsigned subtraction
  // below from wrapping around on a short text.
  ASSERT_GT(text.size(), head.size() + tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  // The first newline after the head must be the one just before "(assert true)", so the whole
  // model sits in a single definition line.
  EXPECT_EQ(text.find('\n', head.size()), text.size() - std::string("\n(assert true)\n").size());
}

TEST(VmtWrite, InputsAreRefused) {
  struct Row {
    const char* extra; // an annotation added to the counter
    const char* error;
  };
  // A next-state variable in the initial formula counts as an input here, just like the undeclared
  // role of u. The second message says "invar property" although the annotation is :live-property.
  const Row rows[] = {
      {"(define-fun i2 () Bool (! (= |x'| 0) :init))", "init formula can't contain inputs"},
      {"(declare-fun u () Int) (define-fun p2 () Bool (! (< u 3) :live-property 2))",
       "invar property 2 can't contain inputs"},
  };
  for (const Row& r : rows) {
    Handle h;
    // The read has to succeed: such models are legal in the engine, and only writing them is
    // refused.
    ASSERT_EQ(h.read(std::string(kCounter) + r.extra), 0) << h.error();
    EXPECT_EQ(qrx_ic3_to_vmtlib(h.h), nullptr);
    EXPECT_EQ(h.error(), r.error);
  }
}

TEST(VmtWrite, RoundTrips) {
  const std::string models[] = {
      kCounter,
      // parameters, predicates, liveness, k-zeno data and a bound no formula uses
      "(declare-fun x () Real) (declare-fun xn () Real) (declare-fun t () Real)"
      "(declare-fun tn () Real) (declare-fun c () Real) (declare-fun b () Real)"
      "(define-fun sx () Real (! x :next xn)) (define-fun st () Real (! t :next tn))"
      "(define-fun i () Bool (! (and (= x 0) (= t 0)) :init))"
      "(define-fun tr () Bool (! (and (= xn (+ x c)) (<= t tn)) :trans))"
      "(define-fun pc () Real (! c :param))"
      "(define-fun pr () Bool (! (<= x 10) :predicate))"
      "(define-fun l () Bool (! (< x 5) :live-property 0))"
      "(define-fun q () Bool (! (<= 0 x) :invar-property 1))"
      "(define-fun kt () Real (! t :kzeno-time-var))"
      "(define-fun kb () Real (! b :kzeno-bound 0))",
      // bit-vectors and arrays, names needing bars
      "(declare-fun |a b| () (_ BitVec 8)) (declare-fun |a b'| () (_ BitVec 8))"
      "(declare-fun m () (Array Int Int)) (declare-fun m2 () (Array Int Int))"
      "(define-fun s1 () (_ BitVec 8) (! |a b| :next |a b'|))"
      "(define-fun s2 () (Array Int Int) (! m :next m2))"
      "(define-fun i () Bool (! (= |a b| #x05) :init))"
      "(define-fun tr () Bool (! (and (= |a b'| (bvadd |a b| #x01)) (= m2 (store m 0 1))) :trans))"
      "(define-fun p () Bool (! (bvult |a b| #xf0) :invar-property 0))",
      // constants used in another order than declared, in an equality
      "(declare-fun x () Int) (declare-fun |x'| () Int)"
      "(define-fun t () Bool (! (= |x'| x) :trans true))",
  };
  for (const std::string& model : models) {
    Handle first;
    ASSERT_EQ(first.read(model), 0) << first.error();
    const std::string text = first.write();
    // z3 judges the text independently, so an error shared by this writer and reader would not
    // pass as valid syntax.
    EXPECT_EQ(z3_parse_error(text), "") << text;
    Handle second;
    ASSERT_EQ(second.read(text), 0) << second.error() << "\n" << text;
    // What is written reads back to the same text, however the first
    // script ordered its declarations, uses and definitions (a sum keeps
    // the association of the first reading, which follows the order its
    // terms were made in, and may change once more).
    const std::string again = second.write();
    EXPECT_EQ(again, text);
    Handle third;
    ASSERT_EQ(third.read(again), 0) << third.error() << "\n" << again;
    EXPECT_EQ(third.write(), again);
    // Equal texts can't reveal something the first write dropped, because it would be missing from
    // both. Comparing the reread model with the one from the original script catches such a loss.
    // For predicates, parameters and bounds only the counts are compared, and for the time
    // variable only whether there is one.
    EXPECT_EQ(properties_of(second), properties_of(first));
    const auto& a = first.system();
    const auto& b = second.system();
    EXPECT_EQ(second.str(b.get_init()), first.str(a.get_init()));
    EXPECT_EQ(second.str(b.get_trans()), first.str(a.get_trans()));
    EXPECT_EQ(b.get_statevars().size(), a.get_statevars().size());
    EXPECT_EQ(b.get_parameters().size(), a.get_parameters().size());
    EXPECT_EQ(b.get_predicates().size(), a.get_predicates().size());
    EXPECT_EQ(b.get_kzeno_bounds().size(), a.get_kzeno_bounds().size());
    EXPECT_EQ(b.get_kzeno_time_var() == nullptr, a.get_kzeno_time_var() == nullptr);
  }
}

TEST(VmtFile, FileFormsWriteAndReadTheSameModel) {
  Handle first;
  ASSERT_EQ(first.read(kCounter), 0) << first.error();
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(qrx_ic3_to_vmtlib_file(first.h, f), 0) << first.error();
  // Needed between writing and reading the same stream; without it the reader would start at the
  // end of the text. Both calls leave the stream open, and the test closes it.
  std::rewind(f);
  Handle second;
  ASSERT_EQ(qrx_ic3_from_vmtlib_file(second.h, f), 0) << second.error();
  std::fclose(f);
  EXPECT_EQ(second.write(), first.write());
}

} // namespace

namespace {

TEST(VmtHorn, HornScriptsBecomeTheModel) {
  // inv starts at 0 and grows by 1, and the last clause asks whether it can be negative. It can't,
  // so the verdict is 0.
  const std::string horn = "(set-logic HORN)\n"
                           "(declare-fun inv (Int) Bool)\n"
                           "(assert (inv 0))\n"
                           "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (= y (+ x 1))) "
                           "(inv y))))\n"
                           "(assert (forall ((x Int)) (=> (and (inv x) (< x 0)) false)))\n";
  struct Row {
    std::string script;
    int verdict; // of property 0
  };
  // In the last script the step is allowed only while x < 2, giving 0, 1, 2. The value 2 satisfies
  // x > 1, so the property is violated and the verdict is 1.
  const Row rows[] = {
      {horn, 0},
      // annotations of a Horn script are not looked at
      {horn + "(declare-fun a () Bool) (define-fun p () Bool (! a :invar-property 0))", 0},
      {"(set-logic HORN)\n(declare-fun inv (Int) Bool)\n(assert (inv 0))\n"
       "(assert (forall ((x Int)) (=> (and (inv x) (< x 2)) (inv (+ x 1)))))\n"
       "(assert (forall ((x Int)) (=> (and (inv x) (> x 1)) false)))\n",
       1},
  };
  for (const Row& r : rows) {
    Handle h;
    ASSERT_EQ(h.read(r.script), 0) << h.error();
    // The count stays 1 for the annotated script too, which shows that its :invar-property added
    // nothing.
    EXPECT_EQ(qrx_ic3_num_properties(h.h), 1);
    ASSERT_EQ(qrx_ic3_init(h.h, 0), 0) << h.error();
    EXPECT_EQ(qrx_ic3_prove(h.h, 0), r.verdict) << h.error();
  }
  EXPECT_EQ(qrx_ic3_prove(nullptr, 0), -1);
  Handle h;
  // r is declared with one argument but applied to two, so the read must fail and leave a message.
  ASSERT_EQ(h.read("(set-logic HORN)\n(declare-fun r (Int) Bool)\n(assert (r 0 1))\n"), -1);
  EXPECT_NE(h.error(), "");
}

// A model read from VMT-LIB, written as Horn clauses: z3's Horn engine
// (sat: the property holds) agrees with the engine's proof.
TEST(VmtHorn, HornOutputOfReadModelsAgreesWithZ3) {
  const std::string z3 = test_support::find_program({"z3"});
  if (z3.empty()) GTEST_SKIP() << "no z3";
  test_support::TempDir dir;
  const std::string counter = "(declare-fun x () Int) (declare-fun |x'| () Int)"
                              "(define-fun sx () Int (! x :next |x'|))"
                              "(define-fun i () Bool (! (= x 0) :init))"
                              "(define-fun t () Bool (! (= |x'| (+ x 1)) :trans))";
  // One property of each outcome: 0 <= x holds forever, x < 3 breaks at the third step.
  for (const char* prop : {"(<= 0 x)", "(< x 3)"}) {
    Handle h;
    ASSERT_EQ(h.read(counter + "(define-fun p () Bool (! " + prop + " :invar-property 0))"), 0)
        << h.error();
    char* horn = qrx_ic3_to_smtlib2_horn(h.h);
    ASSERT_NE(horn, nullptr) << h.error();
    const std::string file = dir.path() + "/horn.smt2";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before z3 opens it.
    std::ofstream(file) << horn;
    qrx_free(horn);
    const std::string out = test_support::run_program({z3, file}).output;
    ASSERT_EQ(qrx_ic3_init(h.h, 0), 0) << h.error();
    const int verdict = qrx_ic3_prove(h.h, 0);
    // rfind from position 0 is a prefix test, so text after the answer is ignored. "unsat" does
    // not begin with "sat", so the two answers can't be confused.
    EXPECT_EQ(out.rfind(verdict == 0 ? "sat" : "unsat", 0), 0u) << prop << ": " << out;
  }
}

} // namespace
