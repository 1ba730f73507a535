// Tests of the standard simplifier's frame: which terms reach a functor and
// the normaliser, the refusal of a second functor for a tag, and the
// switch of the term manager.
#include "qrx/simplification/StdTermSimplifier.h"

#include "qrx/simplification/ArraySimplifications.h"
#include "qrx/simplification/BoolArithSimplifications.h"
#include "qrx/simplification/EqualitySimplifications.h"

#include "qrx/error_text.h"
#include "qrx/terms/term_fixture.h"

#include <gtest/gtest.h>

namespace {

using qrx::StdTermSimplifier;
using qrx::SymbolTag;
using qrx::Term_;
using qrx::TermManager;

// Answers a fixed term for every application it sees, and counts them.
struct FixedAnswer : StdTermSimplifier::simpl_fun {
  explicit FixedAnswer(const Term_* t, int* deleted = nullptr) : answer(t), deleted_(deleted) {}
  ~FixedAnswer() override {
    if (deleted_ != nullptr) ++*deleted_;
  }
  const Term_* operator()(TermManager&, const qrx::Symbol*, std::vector<const Term_*>&) override {
    ++calls;
    return answer;
  }
  const Term_* answer; // the answer to every call
  int* deleted_;       // incremented by the destructor
  int calls = 0;
};

// exp(t) -> t, as a normaliser rule.
struct DropExp : qrx::TermNormalizer::norm_fun {
  SymbolTag::tag head_tag() const override { return SymbolTag::EXP; }
  bool operator()(TermManager&, const Term_* t, const Term_*& out) const override {
    out = t->get_child(0);
    return true;
  }
  std::string rule_text() const override { return "exp(t) -> t"; }
};

struct StdSimplifierTest : qrx_test::TermManagerTest {
  StdTermSimplifier simpl{tm};
  const Term_* r = var("r", Real);
  StdSimplifierTest() {
    tm.set_simplifier(&simpl);
    tm.set_simplification(true);
  }
};

TEST_F(StdSimplifierTest, FunctorOfTheTagAnswersThenTheNormaliserSteps) {
  const Term_* one = tm.make_number(1);
  auto* f = new FixedAnswer(tm.make_exp(r)); // made before the functor is filed
  simpl.register_simplification(SymbolTag::SIN, f);
  simpl.register_normalization(new DropExp);
  EXPECT_EQ(tm.make_sin(one), r); // functor: exp(r); one rule step: r
  EXPECT_EQ(f->calls, 1);
  EXPECT_EQ(simpl(one->get_symbol(), {}), nullptr); // constants are left alone
  EXPECT_EQ(f->calls, 1);
  // A tag without a functor still gets the normaliser's step on its plain term.
  EXPECT_EQ(tm.make_exp(tm.make_exp(r)), r);
}

TEST_F(StdSimplifierTest, SecondFunctorForATagIsRefused) {
  int deleted = 0;
  auto* first = new FixedAnswer(r, &deleted);
  simpl.register_simplification(SymbolTag::LOG, first);
  FixedAnswer second(tm.get_true_term());
  EXPECT_EQ(qrx_test::message_of([&] { simpl.register_simplification(SymbolTag::LOG, &second); }),
            "simplification for SymbolTag::LOG already registered");
  EXPECT_EQ(simpl.get_simplification(SymbolTag::LOG), first);
  EXPECT_EQ(tm.make_log(tm.make_number(2)), r);
  EXPECT_EQ(deleted, 0);
}

TEST_F(StdSimplifierTest, SwitchedOffNothingRuns) {
  auto* f = new FixedAnswer(r);
  simpl.register_simplification(SymbolTag::ASIN, f);
  tm.set_simplification(false);
  const Term_* t = tm.make_asin(tm.make_number(1));
  EXPECT_EQ(t->get_symbol()->get_name(), "`asin`");
  EXPECT_EQ(f->calls, 0);
}

TEST_F(StdSimplifierTest, FunctorsMayOverwriteTheirListWhileMakersCallBackIn) {
  // The functor of SIN makes exp of its argument with a maker (which calls
  // the simplifier again) and then reads its own list back.
  struct Nested : StdTermSimplifier::simpl_fun {
    const Term_* operator()(TermManager& m, const qrx::Symbol* s,
                            std::vector<const Term_*>& args) override {
      const Term_* a = args[0];
      m.make_exp(m.make_plus(a, a));
      EXPECT_EQ(args[0], a);
      args[0] = a;
      return m.do_make_term(s, args);
    }
  };
  simpl.register_simplification(SymbolTag::SIN, new Nested);
  EXPECT_EQ(tm.make_sin(r)->get_child(0), r);
}

} // namespace

namespace {

// True when f is a functor of class F.
template <class F> bool of(StdTermSimplifier::simpl_fun* f) {
  return dynamic_cast<F*>(f) != nullptr;
}

TEST(StandardTableTest, FilesTheHandWrittenFunctorsByTag) {
  qrx::TermManager tm;
  StdTermSimplifier simpl(tm);
  namespace ts = qrx::termsimpl;
  const struct {
    SymbolTag::tag tag;
    bool (*check)(StdTermSimplifier::simpl_fun*);
  } table[] = {
      {SymbolTag::AND, &of<ts::AndSimpl>},
      {SymbolTag::OR, &of<ts::OrSimpl>},
      {SymbolTag::NOT, &of<ts::NotSimpl>},
      {SymbolTag::IFF, &of<ts::IffSimpl>},
      {SymbolTag::ITE, &of<ts::TermIteSimpl>},
      {SymbolTag::EQ, &of<ts::EqLeqSimpl>},
      {SymbolTag::PLUS, &of<ts::PlusSimpl>},
      {SymbolTag::TIMES, &of<ts::TimesSimpl>},
      {SymbolTag::DIVIDE, &of<ts::DivideSimpl>},
      {SymbolTag::FLOOR, &of<ts::FloorSimpl>},
      {SymbolTag::LEQ, &of<ts::EqLeqSimpl>},
      {SymbolTag::INT_MOD_CONGR, &of<ts::IntModCongrSimpl>},
      {SymbolTag::ARRAY_WRITE, &of<ts::ArrayWriteSimpl>},
      {SymbolTag::UNKNOWN, &of<ts::UfArgArithSimpl>},
      {SymbolTag::ARRAY_READ, &of<ts::ArrayReadSimpl>},
      {SymbolTag::INT_TO_BV, &of<ts::IntToBvSimpl>},
      {SymbolTag::INT_FROM_SBV, &of<ts::IntFromSBvSimpl>},
      {SymbolTag::INT_FROM_UBV, &of<ts::IntFromUBvSimpl>},
      {SymbolTag::POW, &of<ts::PowSimpl>},
  };
  for (const auto& row : table)
    EXPECT_TRUE(row.check(simpl.get_simplification(row.tag))) << qrx::SymbolTag::to_str(row.tag);
  EXPECT_NE(simpl.get_simplification(SymbolTag::EQ), simpl.get_simplification(SymbolTag::LEQ));
  for (SymbolTag::tag none :
       {SymbolTag::TRUE, SymbolTag::FALSE, SymbolTag::ARRAY_CONST, SymbolTag::PI, SymbolTag::EXP,
        SymbolTag::SIN, SymbolTag::LOG, SymbolTag::ASIN, SymbolTag::FORALL, SymbolTag::EXISTS})
    EXPECT_EQ(simpl.get_simplification(none), nullptr) << qrx::SymbolTag::to_str(none);
}

} // namespace
