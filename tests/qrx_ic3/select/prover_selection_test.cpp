// The choice of the prover by mode, model features and live.mode, the
// errors of models a mode cannot take, and the verdicts of the chosen
// provers on a counter x:Int from x = 0 by x' = x + 1.
#include "qrx/ic3/select/ProverSelection.h"

#include "qrx/ic3/bmc/BmcProver.h"
#include "qrx/ic3/ctigar/CTIGAR.h"
#include "qrx/ic3/kind/KInductionProver.h"
#include "qrx/ic3/linearize/IC3SmtAbsAxioms.h"
#include "qrx/ic3/param/IC3SmtParam.h"
#include "qrx/ic3/rlive/RLive.h"
#include "qrx/ic3/sat/IC3Sat.h"
#include "qrx/ic3/smt/IC3Smt.h"
#include "qrx/ic3/solver/IC3SolverFactory.h"
#include "qrx/ic3/witness/WitnessChecker.h"

#include "qrx_ic3/ic3_witness_z3.h"
#include "qrx_ic3/smt/lin_families.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

using qrx::Term_;
using qrx::ic3::OptionsManager;
using qrx::ic3::Prover;
using qrx::ic3::ProverMode;
using qrx_ic3_test::LinSystem;
using qrx_ic3_test::message_of;

// The enumerators' positions appear in the trace text of the table test, which prints the kind as
// an integer: Boolean is 0, Array is 5. Reordering them changes how a failing row is read.
enum class Kind { Boolean, Int, Real, Mixed, NonLinear, Array };

// A small safe system of the kind, its property 0 an invariant.
void make_model(LinSystem& s, Kind kind) {
  // Each case declares its state variables first, because finish takes terms built over them: the
  // initial states, the transition relation, then the property.
  switch (kind) {
  case Kind::Boolean: {
    const Term_* b = s.state("b", s.tm.get_bool_type());
    // b starts false and every step keeps its value, so the single reachable state satisfies the
    // property.
    s.finish(s.lnot(b), s.tm.make_iff(s.nx(b), b), s.lnot(b));
    break;
  }
  case Kind::Int:
  case Kind::Real: {
    // Int and Real share the counter and differ in the type of x alone, so a difference between
    // their rows comes from the type.
    const Term_* x = s.state("x", kind == Kind::Int ? s.tm.get_int_type() : s.tm.get_real_type());
    s.finish(s.eq(x, s.num(0)), s.eq(s.nx(x), s.plus(x, s.num(1))), s.leq(s.num(0), x));
    break;
  }
  case Kind::Mixed: {
    const Term_* i = s.state("i", s.tm.get_int_type());
    const Term_* r = s.state("r", s.tm.get_real_type());
    // i counts up from 0 while r stays 0. The real variable takes no part in the property; it puts
    // both number types into one model.
    s.finish(s.land(s.eq(i, s.num(0)), s.eq(r, s.num(0))),
             s.land(s.eq(s.nx(i), s.plus(i, s.num(1))), s.eq(s.nx(r), r)), s.leq(s.num(0), i));
    break;
  }
  case Kind::NonLinear: {
    const Term_* x = s.state("x", s.tm.get_int_type());
    const Term_* y = s.state("y", s.tm.get_int_type());
    // The product of two state variables is what makes this kind non-linear. The values stay
    // trivial: from x = 1, y = 1 the next x is 1 * 1 = 1, so 0 <= x holds in each reachable state.
    s.finish(s.land(s.eq(x, s.num(1)), s.eq(y, s.num(1))),
             s.land(s.eq(s.nx(x), s.tm.make_times(x, y)), s.eq(s.nx(y), y)), s.leq(s.num(0), x));
    break;
  }
  case Kind::Array: {
    // Index and element share one type, so the value read from a can serve as the next index x.
    const qrx::Type* it = s.tm.get_int_type();
    const Term_* a = s.state("a", s.tm.get_array_type(it, it));
    const Term_* x = s.state("x", it);
    s.finish(s.eq(x, s.num(0)), s.land(s.eq(s.nx(a), a), s.eq(s.nx(x), s.tm.make_array_read(a, x))),
             s.leq(s.num(0), x));
    break;
  }
  }
}

// One expected outcome of the factory. A row gives either a class with an empty error, or a null
// class with the message; the test reads error only when prover is null.
struct Row {
  Kind kind;
  int mode;
  int live_mode;
  // The class made, or null when the error below is expected.
  const std::type_info* prover;
  // Compared as a whole string, not as a part of the message, so a changed wording in the factory
  // or a constructor fails the row.
  const char* error;
};

const char* const concrete_refused = "model features incompatible with concrete ic3";

TEST(ProverSelection, ClassByModeFeaturesAndLiveMode) {
  const Row rows[] = {
      {Kind::Boolean, 0, 2, &typeid(qrx::ic3::IC3Sat), ""},
      {Kind::Boolean, 1, 2, &typeid(qrx::ic3::IC3Sat), ""},
      {Kind::Boolean, 5, 2, &typeid(qrx::ic3::IC3Sat), ""},
      {Kind::Real, 0, 2, &typeid(qrx::ic3::IC3Smt), ""},
      {Kind::Int, 0, 2, &typeid(qrx::ic3::IC3Smt), ""},
      {Kind::Int, 1, 2, &typeid(qrx::ic3::IC3SmtAbsAxioms), ""},
      {Kind::Int, 4, 2, &typeid(qrx::ic3::BmcProver), ""},
      {Kind::Int, 5, 2, &typeid(qrx::ic3::CTIGAR), ""},
      {Kind::Real, 5, 2, &typeid(qrx::ic3::CTIGAR), ""},
      {Kind::Int, 6, 2, &typeid(qrx::ic3::KInductionProver), ""},
      {Kind::Int, 9, 2, &typeid(qrx::ic3::IC3Smt), ""},
      {Kind::Mixed, 0, 2, nullptr, concrete_refused},
      {Kind::Mixed, 1, 2, &typeid(qrx::ic3::IC3SmtAbsAxioms), ""},
      {Kind::Mixed, 5, 2, &typeid(qrx::ic3::CTIGAR), ""},
      {Kind::NonLinear, 0, 2, nullptr, concrete_refused},
      {Kind::NonLinear, 5, 2, nullptr, "model features incompatible with ctigar"},
      {Kind::NonLinear, 1, 2, &typeid(qrx::ic3::IC3SmtAbsAxioms), ""},
      {Kind::Array, 0, 2, nullptr, concrete_refused},
      {Kind::Int, 2, 2, nullptr, "model features incompatible with parameter synthesis"},
      {Kind::Array, 2, 2, nullptr, "model features incompatible with parameter synthesis"},
      // live.mode 4: the recurrence-based prover in modes 0 and 1 whatever
      // the features (its own constructor refuses mode 0 on a model that is
      // not purely Boolean); the other modes ignore it.
      {Kind::Boolean, 0, 4, &typeid(qrx::ic3::RLive), ""},
      {Kind::Boolean, 1, 4, &typeid(qrx::ic3::RLive), ""},
      {Kind::Array, 1, 4, &typeid(qrx::ic3::RLive), ""},
      {Kind::NonLinear, 1, 4, &typeid(qrx::ic3::RLive), ""},
      {Kind::Array, 0, 4, nullptr,
       "rlive (live.mode 4) in mode 0 takes Boolean models only: use mode 1 (implicit "
       "abstraction) for a model with other variables"},
      {Kind::Int, 2, 4, nullptr, "model features incompatible with parameter synthesis"},
      {Kind::Int, 4, 4, &typeid(qrx::ic3::BmcProver), ""},
      {Kind::Int, 5, 4, &typeid(qrx::ic3::CTIGAR), ""},
      {Kind::Int, 6, 4, &typeid(qrx::ic3::KInductionProver), ""},
      {Kind::Boolean, 5, 4, &typeid(qrx::ic3::IC3Sat), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(row.kind)) + " mode " +
                 std::to_string(row.mode) + " live.mode " + std::to_string(row.live_mode));
    // A fresh system for each row. It is declared before p, as are the options and the logger, so
    // the prover is destroyed before the objects whose addresses it was given.
    LinSystem s(false);
    make_model(s, row.kind);
    OptionsManager opts;
    // Has to be set before the factory call, since the live mode takes part in choosing the class.
    opts.live.mode = row.live_mode;
    qrx::Logger logger;
    std::unique_ptr<Prover> p;
    // Only construction runs in here, never prove, so an error comes from the choice itself or
    // from the chosen constructor. If it throws, reset is not reached and p stays null.
    const std::string error = message_of([&] {
      p.reset(qrx::ic3::new_ic3_prover(&logger, &s.model, &opts,
                                       static_cast<ProverMode::Mode>(row.mode)));
    });
    if (row.prover == nullptr) {
      EXPECT_EQ(error, row.error);
      continue;
    }
    // Without an exception message_of gives this text. The assertion also guards the next line:
    // typeid of a dereferenced null pointer throws. A failure here ends the whole test, later rows
    // included.
    ASSERT_EQ(error, "(no error)");
    // typeid compares the exact dynamic type, so an object of a class derived from the expected
    // one fails, where a dynamic_cast would accept it.
    EXPECT_EQ(typeid(*p), *row.prover);
  }
}

// The parameter-synthesis provers of modes 2 and 3.
TEST(ProverSelection, ParameterSynthesisClasses) {
  LinSystem ints(false);
  make_model(ints, Kind::Int);
  OptionsManager opts;
  qrx::Logger logger;
  std::unique_ptr<Prover> p(
      qrx::ic3::new_ic3_prover(&logger, &ints.model, &opts, ProverMode::PARAM_SYNTHESIS_IA));
  EXPECT_NE(dynamic_cast<qrx::ic3::IC3SmtAbsParam*>(p.get()), nullptr);
  LinSystem reals(true);
  make_model(reals, Kind::Real);
  // The second prover is built before reset deletes the first, so both exist for a moment and
  // share opts and logger.
  p.reset(qrx::ic3::new_ic3_prover(&logger, &reals.model, &opts, ProverMode::PARAM_SYNTHESIS));
  EXPECT_NE(dynamic_cast<qrx::ic3::IC3SmtParam*>(p.get()), nullptr);
  // The cast above also accepts derived classes, so this check is needed to rule out the class
  // expected for the other mode.
  EXPECT_EQ(dynamic_cast<qrx::ic3::IC3SmtAbsParam*>(p.get()), nullptr);
}

// Mode 3 on a Boolean model switches interpolation off for the
// constructor only: the old value is back also when the constructor throws.
TEST(ProverSelection, ParamModeOnBooleanModelRestoresCubegenUseItp) {
  // Both starting values are tried because a constructor path that left a fixed value behind would
  // still pass for one of them.
  for (bool before : {true, false}) {
    LinSystem s(false);
    make_model(s, Kind::Boolean);
    OptionsManager opts;
    opts.ic3smt.generalizer.cubegen_use_itp = before;
    qrx::Logger logger;
    std::unique_ptr<Prover> p;
    // The message is dropped on purpose: whether construction succeeds or throws, the check below
    // must hold.
    message_of([&] {
      p.reset(qrx::ic3::new_ic3_prover(&logger, &s.model, &opts, ProverMode::PARAM_SYNTHESIS_IA));
    });
    EXPECT_EQ(opts.ic3smt.generalizer.cubegen_use_itp, before);
  }
}

// Construction succeeds for this pair of model and live mode; the refusal comes from prove, once
// the kind of the property matters.
TEST(ProverSelection, RLiveRefusesAnInvariantProperty) {
  LinSystem s(false);
  make_model(s, Kind::Boolean);
  OptionsManager opts;
  opts.live.mode = 4;
  qrx::Logger logger;
  std::unique_ptr<Prover> p(
      qrx::ic3::new_ic3_prover(&logger, &s.model, &opts, ProverMode::CONCRETE_IC3));
  // A plain try block instead of message_of, because the error code is checked as well as the
  // text.
  try {
    p->prove(0);
    FAIL() << "no error";
  } catch (const Prover::error& e) {
    EXPECT_EQ(e.get_message(), "rlive can only be used on liveness properties");
    EXPECT_EQ(e.get_code(), -4);
  }
  // After the refused run the prover still answers queries: -2 for the trace and false for the
  // invariant.
  Prover::Cubes trace;
  EXPECT_EQ(p->get_counterexample_trace(&trace), -2);
  EXPECT_FALSE(p->get_final_invariant(&trace));
}

// x:Int, x = 0, x' = x + 1 with the property 0 <= x (holds) or x <= 5 (a
// trace of seven states x = 0 ... 6). CTIGAR makes the model functional
// first (an initial reset step), so its traces are one step longer.
struct CounterSystem : LinSystem {
  // The property comes as a function because its term needs x, which exists only once the
  // constructor has declared it. The assignment to x must therefore stay before finish.
  explicit CounterSystem(const Term_* (*prop)(LinSystem&, const Term_*)) : LinSystem(false) {
    x = state("x");
    finish(eq(x, num(0)), eq(nx(x), plus(x, num(1))), prop(*this, x));
  }
  // Kept so that tests can build terms such as x = 3 and look for them in a trace.
  const Term_* x;
};

const Term_* nonnegative(LinSystem& s, const Term_* x) {
  return s.leq(s.num(0), x);
}

// x = 5 is still allowed, so the first bad state is x = 6, reached after six steps.
const Term_* at_most_5(LinSystem& s, const Term_* x) {
  return s.leq(x, s.num(5));
}

// The caller owns the prover the factory allocates. It was given the addresses of s, opts and
// logger, so those must outlive it.
std::unique_ptr<Prover> make(CounterSystem& s, OptionsManager& opts, qrx::Logger& logger,
                             ProverMode::Mode mode) {
  return std::unique_ptr<Prover>(qrx::ic3::new_ic3_prover(&logger, &s.model, &opts, mode));
}

TEST(SmtIC3Verdicts, CounterHoldsWithACheckedInvariant) {
  for (ProverMode::Mode mode :
       {ProverMode::CONCRETE_IC3, ProverMode::IMPLICIT_ABSTRACTION, ProverMode::CTIGAR}) {
    SCOPED_TRACE(mode);
    CounterSystem s(nonnegative);
    OptionsManager opts;
    qrx::Logger logger;
    std::unique_ptr<Prover> p = make(s, opts, logger, mode);
    ASSERT_EQ(p->prove(0), qrx::ic3::Verdict::HOLDS);
    Prover::Cubes inv;
    // Asserted, so that the checker below is not run on a list the prover did not fill.
    ASSERT_TRUE(p->get_final_invariant(&inv));
    EXPECT_TRUE(qrx::ic3::WitnessChecker(&s.model, qrx::ic3::IC3SolverFactory::get("quorix"))
                    .check_safe(0, inv));
  }
}

TEST(SmtIC3Verdicts, CounterViolatesAtMost5WithASevenStateTrace) {
  // CTIGAR is left out because its extra reset step would break both the fixed length and the
  // match between step number and value of x.
  for (ProverMode::Mode mode : {ProverMode::CONCRETE_IC3, ProverMode::IMPLICIT_ABSTRACTION,
                                ProverMode::BMC, ProverMode::KINDUCTION}) {
    SCOPED_TRACE(mode);
    CounterSystem s(at_most_5);
    OptionsManager opts;
    qrx::Logger logger;
    std::unique_ptr<Prover> p = make(s, opts, logger, mode);
    ASSERT_EQ(p->prove(0), qrx::ic3::Verdict::VIOLATED);
    Prover::Cubes trace;
    p->get_counterexample_trace(&trace);
    // Must stop the test on a mismatch, since the loop indexes trace[0] to trace[6].
    ASSERT_EQ(trace.size(), 7u);
    for (int i = 0; i < 7; ++i) {
      // The step number is also the value of x, so step 3 must contain x = 3. The search compares
      // literals: the positive equality itself has to be present, not just an equivalent pair of
      // bounds.
      const qrx::TheoryLit want(s.tm.make_equal(s.x, s.num(i)), false);
      EXPECT_NE(std::find(trace[i].begin(), trace[i].end(), want), trace[i].end()) << "step " << i;
    }
  }
}

TEST(SmtIC3Verdicts, ProductInTransIsRefusedByConcreteIC3) {
  LinSystem s(false);
  make_model(s, Kind::NonLinear);
  OptionsManager opts;
  qrx::Logger logger;
  EXPECT_EQ(message_of([&] {
              // The delete frees the prover should construction succeed; message_of would then
              // give "(no error)" and the comparison fails without a leak.
              delete qrx::ic3::new_ic3_prover(&logger, &s.model, &opts, ProverMode::CONCRETE_IC3);
            }),
            concrete_refused);
}

} // namespace
