// The engine through its C interface against z3's Horn engine on the
// linear families over the integers and the rationals, in the modes of
// concrete IC3, IC3 with implicit abstraction, BMC, CTIGAR and k-induction.
// Verdicts agree (no answer, code -4, is no disagreement); with
// ic3core.debug_check_witness on every witness passes the engine's checker;
// every invariant passes z3 over the declared variables; every
// counterexample speaks only of declared or used symbols, gives every
// declared state variable a value in every step, has no input left in its
// last step and replays in z3.
#include "qrx/api/Records.h"
#include "qrx/ic3/api/qrxic3.h"
#include "qrx/ic3/model/TermCollectors.h"
#include "qrx/ic3/prover/Prover.h"

#include "qrx_ic3/smt/lin_horn_cases.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using qrx::Term_;
using qrx::TheoryLit;
using qrx_ic3_test::Cubes;
using qrx_ic3_test::Instance;
using qrx_ic3_test::LinSystem;

struct ModeCase {
  const char* name;
  int mode;
  bool proves_safety; // BMC finds counterexamples only
  bool invariants;    // k-induction proves without an inductive invariant
  bool checked;       // with ic3core.debug_check_witness
};

const ModeCase kModes[] = {
    {"IC3", 0, true, true, true},          {"IC3 with implicit abstraction", 1, true, true, true},
    {"BMC", 4, false, true, true},         {"CTIGAR", 5, true, true, true},
    {"k-induction", 6, true, false, true},
};

class QrxIc3ApiHorn : public ::testing::TestWithParam<std::size_t> {};

std::vector<const Term_*> vars_of(const qrx::TermManager& tm, const Term_* t) {
  std::vector<const Term_*> out;
  qrx::ic3::collect_vars(tm, {t}, out);
  return out;
}

// Every declared state variable has a literal v = value (either side) in
// the step; nothing but visible variables occurs; the last step holds no
// input.
void check_steps(LinSystem& s, const Cubes& trace) {
  for (std::size_t i = 0; i < trace.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    for (const auto& [v, vn] : s.ts.get_statevars()) {
      (void)vn;
      bool valued = false;
      for (TheoryLit l : trace[i]) {
        const Term_* a = l.atom();
        if (l.negated() || !s.tm.is_equality(a->get_symbol())) continue;
        const Term_* other = a->get_child(0) == v   ? a->get_child(1)
                             : a->get_child(1) == v ? a->get_child(0)
                                                    : nullptr;
        if (other != nullptr && other->get_arity() == 0 && !s.tm.is_constant(other->get_symbol()))
          valued = true;
      }
      EXPECT_TRUE(valued) << v->to_str();
    }
    for (TheoryLit l : trace[i])
      for (const Term_* c : vars_of(s.tm, l.atom())) {
        EXPECT_TRUE(s.ts.get_visible_vars().count(c) != 0) << c->to_str();
        if (i + 1 == trace.size()) {
          EXPECT_FALSE(s.model.is_inputvar(c)) << c->to_str();
        }
      }
  }
}

// Where a case ends: no answer (the prover stopped, or concrete IC3
// refuses a model that mixes integers and reals), or an answer of the
// engine (0 holds, 1 violated) whose witness was checked.
enum class Outcome { NO_ANSWER, HOLDS, VIOLATED };

// The case through the C interface in the mode, with the frame bound,
// against z3's verdict `expected` (1 holds, 0 violated): the answer agrees
// and its witness passes the checks above.
Outcome prove_through_interface(const Instance& in, const ModeCase& mode, int expected,
                                const char* max_frames, qrx_ic3_test::Z3Session& z3) {
  LinSystem s(in.reals);
  in.family->make(s, in.size, in.safe);

  // The environment of the handle works over the system's own terms.
  qrx_env_record env;
  qrx::Configuration config;
  env.environment.reset(new qrx::Environment(&config, &s.tm, true));
  const auto to_env = [](const Term_* t) {
    return reinterpret_cast<qrx_term>(const_cast<Term_*>(t));
  };
  qrx_ic3 h = qrx_create_ic3(&env);
  std::unique_ptr<std::remove_pointer_t<qrx_ic3>, void (*)(qrx_ic3)> owner(h, qrx_destroy_ic3);
  for (const auto& [v, vn] : s.ts.get_statevars())
    EXPECT_EQ(qrx_ic3_add_state_var(h, to_env(v), to_env(vn)), 0);
  EXPECT_EQ(qrx_ic3_set_init(h, to_env(s.ts.get_init())), 0);
  EXPECT_EQ(qrx_ic3_set_trans(h, to_env(s.ts.get_trans())), 0);
  EXPECT_EQ(qrx_ic3_add_invar_property(h, to_env(s.ts.get_properties()[0].term)), 0);
  EXPECT_EQ(qrx_ic3_setopt(h, "ic3core.max_frames", max_frames), 0);
  for (const char* opt : {"bmc.max_k=10", "kind.max_k=10"}) {
    const std::string o(opt), name = o.substr(0, o.find('=')), value = o.substr(o.find('=') + 1);
    EXPECT_EQ(qrx_ic3_setopt(h, name.c_str(), value.c_str()), 0) << qrx_ic3_last_error_message(h);
  }
  if (mode.checked) {
    EXPECT_EQ(qrx_ic3_setopt(h, "ic3core.debug_check_witness", "true"), 0);
  }
  EXPECT_EQ(qrx_ic3_init(h, mode.mode), 0) << qrx_ic3_last_error_message(h);

  const int r = qrx_ic3_prove(h, 0);
  if (r == -4 || (r == -1 && std::string(qrx_ic3_last_error_message(h)) ==
                                 "model features incompatible with concrete ic3"))
    return Outcome::NO_ANSWER;
  EXPECT_TRUE(r == 0 || r == 1) << r << ": " << qrx_ic3_last_error_message(h);
  if (r != 0 && r != 1) return Outcome::NO_ANSWER;
  EXPECT_EQ(r, expected == 1 ? 0 : 1);
  const Outcome out = r == 0 ? Outcome::HOLDS : Outcome::VIOLATED;
  qrx_term* w = qrx_ic3_witness(h);
  if (r == 0 && !mode.invariants) {
    EXPECT_EQ(w, nullptr);
    EXPECT_STREQ(qrx_ic3_last_error_message(h), "error retrieving witness");
    return out;
  }
  EXPECT_NE(w, nullptr) << "witness: " << qrx_ic3_last_error_message(h);
  if (w == nullptr) return out;
  Cubes steps(1);
  for (const qrx_term* p = w;; ++p) {
    if (*p != nullptr) {
      steps.back().push_back(qrx::ic3::literal_of(s.tm, reinterpret_cast<const Term_*>(*p)));
    } else if (p[1] == nullptr) {
      break;
    } else {
      steps.emplace_back();
    }
  }
  qrx_free(w);
  if (r == 0) {
    qrx_ic3_test::check_invariant(s.model, steps, z3);
  } else {
    check_steps(s, steps);
    qrx_ic3_test::check_trace(s.model, steps, z3);
  }
  return out;
}

TEST_P(QrxIc3ApiHorn, AgreesWithZ3AndItsWitnessesHold) {
  const ModeCase& mode = kModes[GetParam()];
  SCOPED_TRACE(mode.name);
  qrx_ic3_test::Z3Session z3;
  int decided = 0, solved = 0, safe = 0;
  for (const Instance& in : qrx_ic3_test::instances()) {
    SCOPED_TRACE(in.name);
    const int expected = qrx_ic3_test::z3_verdict(in);
    if (expected == 2) continue;
    ++decided;
    const Outcome out = prove_through_interface(in, mode, expected, "25", z3);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    solved += out != Outcome::NO_ANSWER;
    safe += out == Outcome::HOLDS;
  }
  EXPECT_GT(solved - safe, decided / 5);
  if (mode.proves_safety) {
    EXPECT_GT(safe, decided / 5);
  }
}

// IC3 with implicit abstraction, as the engine's users get it, on the
// process systems of four processes: the unsafe ones are found with traces
// z3 replays, and a proof of a safe one comes with an invariant z3
// confirms. z3's Horn engine may leave a case open within its budget; the
// verdict is then the one the family is built to have.
TEST(QrxIc3Api, ImplicitAbstractionDecidesTheProcessSystemsOfFour) {
  qrx_ic3_test::Z3Session z3;
  for (const qrx_ic3_test::Family& f : qrx_ic3_test::families()) {
    const std::string name = f.name;
    if (name != "ticket" && name != "fischer") continue;
    for (bool safe : {true, false}) {
      const Instance in{name + " 4" + (safe ? " safe" : " unsafe"), &f, name == "fischer", 4, safe};
      SCOPED_TRACE(in.name);
      const int z3_answer = qrx_ic3_test::z3_verdict(in);
      if (z3_answer != 2) {
        EXPECT_EQ(z3_answer, safe ? 1 : 0);
      }
      // The violations are found; a proof of the safe systems may stop at
      // the frame query bound (the refinements under the facade's options
      // add one bound on a ticket after another), but an answer given agrees.
      const Outcome out = prove_through_interface(in, kModes[1], safe ? 1 : 0, "100", z3);
      if (safe) {
        EXPECT_NE(out, Outcome::VIOLATED);
      } else {
        EXPECT_EQ(out, Outcome::VIOLATED);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, QrxIc3ApiHorn,
                         ::testing::Range<std::size_t>(0, sizeof kModes / sizeof kModes[0]));

} // namespace
