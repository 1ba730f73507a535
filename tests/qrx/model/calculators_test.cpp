// The ad-hoc calculators, checked by enumeration at widths 1 to 4: every
// operator, every pattern of free and bound arguments, every bound value and
// every wanted value. A witness must give the application the wanted value
// (evaluated by the term manager's folding, not by the calculators); an
// error must come exactly where the operator's rule gives one, and "no
// value" for a comparison exactly where no value of the free argument fits.
#include "model_fixture.h"
#include "qrx/error_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <vector>

namespace {

using qrx::Term_;
using qrx::Type;
using namespace qrx::adhoccalculator;

// Which arguments must be free for a witness.
enum class Needs { ANY, ALL, TWO, NEVER };
// When a call with enough free arguments still has no witness.
enum class NoValue { NEVER, NO_WITNESS, EVEN_FACTOR };

// One row of the table the test runs over. The needs and no_value columns are enough to predict
// the outcome of a call without asking the calculator. The tag serves twice: it is compared with
// the symbol of the built application, and it looks up the calculator in the store.
struct Op {
  const char* name;
  qrx::SymbolTag::tag tag;
  Needs needs;
  NoValue no_value;
  // Compared in full with the reported text, so the newline at the end of the message for add
  // counts.
  const char* not_free; // message when too few arguments are free
  // Every application of the operator at width w, over fresh constants.
  std::function<std::vector<const Term_*>(qrx_test::ModelTest&, unsigned long)> apps;
};

struct CalculatorTest : qrx_test::ModelTest {
  const Type* bvt(unsigned long w) { return tm.get_bv_type(w); }
  // Numerals are listed in the order 0 to 2^w - 1, so index k holds numeral k; width 3 gives 8
  // entries. The test uses this both for the values an argument can be bound to and for the wanted
  // results.
  std::vector<const Term_*> values_of(const Type* t) {
    if (t == Bool) return {tm.get_true_term(), tm.get_false_term()};
    // A bit-vector type holds its width in its second component. The width can exceed the w of the
    // test: a sign extension by 1 at w = 4 has width 5 and so 32 wanted values.
    unsigned long w = tm.get_width_from_type(tm.is_bv_type(t) ? t->get_components()[1] : t);
    std::vector<const Term_*> out;
    for (int n = 0; n < (1 << w); ++n)
      out.push_back(tm.make_bv_number(n, w));
    return out;
  }
  // The value of app with the arguments bound as given (null: unbound).
  const Term_* evaluate(const Term_* app, const std::map<const Term_*, const Term_*>& binding) {
    // A store of its own for each call. Constraints stay in a store once added, so trying
    // candidates in the store under test would leave contradictory bindings there before the
    // calculator runs.
    auto store = make_store();
    for (auto& [c, v] : binding)
      bind(*store, c, v);
    return store->get_normalized(app, false);
  }
};

// The operators with a one-argument application builder.
template <class F> auto unary(F make) {
  // Captured by value, because the returned function is kept in an Op and called long after this
  // builder has returned.
  return [make](qrx_test::ModelTest& t, unsigned long w) {
    return std::vector<const Term_*>{make(t.tm, t.fresh(t.tm.get_bv_type(w)), w)};
  };
}
template <class F> auto binary(F make) {
  return [make](qrx_test::ModelTest& t, unsigned long w) {
    const Type* b = t.tm.get_bv_type(w);
    // Two separate constants, so that the arguments can be bound independently. C++ leaves open
    // which of the two is created first, so nothing may depend on their names.
    return std::vector<const Term_*>{make(t.tm, t.fresh(b), t.fresh(b))};
  };
}

// The rotations of a fresh argument by 0 to w + 1 bits.
auto rotations(bool left) {
  return [left](qrx_test::ModelTest& t, unsigned long w) {
    std::vector<const Term_*> out;
    // Going past w covers the amounts that wrap round: at w = 3 the amounts are 0 to 4, where 3 is
    // a full turn and 4 moves the bits as 1 does.
    for (unsigned long k = 0; k <= w + 1; ++k) {
      std::vector<const Term_*> arg{t.fresh(t.tm.get_bv_type(w))};
      out.push_back(t.tm.do_make_term(left ? t.tm.make_bv_rotate_left_symbol(k, w)
                                           : t.tm.make_bv_rotate_right_symbol(k, w),
                                      arg));
    }
    return out;
  };
}

const char* const E1 = "Error: term is not free, cannot compute model!";

// Needs follows from whether one free argument can reach the wanted value whatever the others are.
// For xor it can, since x = v xor y, so ANY is enough. For and it cannot: with y bound to 0 the
// result stays 0, so ALL is required. An equality needs one free side, because each width from 1
// up has both an equal and a different value to offer.
std::vector<Op> operators() {
  using TM = qrx::TermManager;
  using ST = qrx::SymbolTag;
  auto b = [](auto f) { return binary(f); };
  return {
      {"ult", ST::BV_ULT, Needs::ANY, NoValue::NO_WITNESS, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_ult(x, y); })},
      {"slt", ST::BV_SLT, Needs::ANY, NoValue::NO_WITNESS, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_slt(x, y); })},
      {"ule", ST::BV_ULE, Needs::ANY, NoValue::NO_WITNESS, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_ule(x, y); })},
      {"sle", ST::BV_SLE, Needs::ANY, NoValue::NO_WITNESS, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_sle(x, y); })},
      {"comp", ST::BV_COMP, Needs::ANY, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_comp(x, y); })},
      {"xor", ST::BV_XOR, Needs::ANY, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_xor(x, y); })},
      {"and", ST::BV_AND, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_and(x, y); })},
      {"or", ST::BV_OR, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_or(x, y); })},
      {"not", ST::BV_NOT, Needs::ALL, NoValue::NEVER, E1,
       unary([](TM& m, auto x, unsigned long) { return m.make_bv_not(x); })},
      {"neg", ST::BV_NEG, Needs::ALL, NoValue::NEVER, E1,
       unary([](TM& m, auto x, unsigned long) { return m.make_bv_neg(x); })},
      {"add", ST::BV_ADD, Needs::ANY, NoValue::NEVER, "term was not free..\n",
       b([](TM& m, auto x, auto y) { return m.make_bv_add(x, y); })},
      {"sub", ST::BV_SUB, Needs::ANY, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_sub(x, y); })},
      {"mul", ST::BV_MUL, Needs::ANY, NoValue::EVEN_FACTOR, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_mul(x, y); })},
      {"udiv", ST::BV_UDIV, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_udiv(x, y); })},
      {"sdiv", ST::BV_SDIV, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_sdiv(x, y); })},
      {"urem", ST::BV_UREM, Needs::NEVER, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_urem(x, y); })},
      {"srem", ST::BV_SREM, Needs::NEVER, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_srem(x, y); })},
      {"lshl", ST::BV_LSHL, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_lshl(x, y); })},
      {"lshr", ST::BV_LSHR, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_lshr(x, y); })},
      {"ashr", ST::BV_ASHR, Needs::ALL, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_bv_ashr(x, y); })},
      {"eq", ST::EQ, Needs::ANY, NoValue::NEVER, E1,
       b([](TM& m, auto x, auto y) { return m.make_equal(x, y); })},
      {"rol", ST::BV_ROL, Needs::ALL, NoValue::NEVER, E1, rotations(true)},
      {"ror", ST::BV_ROR, Needs::ALL, NoValue::NEVER, E1, rotations(false)},
      {"extract", ST::BV_EXTRACT, Needs::ALL, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long w) {
         std::vector<const Term_*> out;
         // Covers every range with lsb <= msb < w, from single bits to the whole argument: 10
         // applications at w = 4. The wanted values then have width msb - lsb + 1, not w.
         for (unsigned long msb = 0; msb < w; ++msb)
           for (unsigned long lsb = 0; lsb <= msb; ++lsb)
             out.push_back(t.tm.make_bv_extract(msb, lsb, t.fresh(t.tm.get_bv_type(w))));
         return out;
       }},
      {"concat", ST::BV_CONCAT, Needs::ALL, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long w) {
         std::vector<const Term_*> out;
         // Splits w into two non-empty parts: 1+3, 2+2 and 3+1 at w = 4. At w = 1 no split exists,
         // so the list is empty and the test has nothing to run for that width.
         for (unsigned long hi = 1; hi < w; ++hi)
           out.push_back(t.tm.make_bv_concat(t.fresh(t.tm.get_bv_type(hi)),
                                             t.fresh(t.tm.get_bv_type(w - hi))));
         return out;
       }},
      {"zext", ST::BV_ZEXT, Needs::NEVER, NoValue::NEVER, E1,
       unary([](TM& m, auto x, unsigned long) { return m.make_bv_zero_extend(1, x); })},
      {"sext", ST::BV_SEXT, Needs::NEVER, NoValue::NEVER, E1,
       unary([](TM& m, auto x, unsigned long) { return m.make_bv_sign_extend(1, x); })},
      {"ite", ST::ITE, Needs::TWO, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long w) {
         const Type* b = t.tm.get_bv_type(w);
         // Two free arguments suffice in each combination. If the condition and one branch are
         // free, the condition can select that branch and the branch take the value; if both
         // branches are free, the selected one takes it. With only the condition free, neither
         // branch need equal the wanted value.
         return std::vector<const Term_*>{
             t.tm.make_term_ite(t.fresh(t.Bool), t.fresh(b), t.fresh(b))};
       }},
      {"bool-and", ST::AND, Needs::ALL, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long) {
         // The Boolean operators ignore the width, so their cases are repeated for each w over new
         // constants.
         return std::vector<const Term_*>{t.tm.make_and(t.fresh(t.Bool), t.fresh(t.Bool))};
       }},
      {"bool-or", ST::OR, Needs::ALL, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long) {
         return std::vector<const Term_*>{t.tm.make_or(t.fresh(t.Bool), t.fresh(t.Bool))};
       }},
      {"bool-not", ST::NOT, Needs::ALL, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long) {
         return std::vector<const Term_*>{t.tm.make_not(t.fresh(t.Bool))};
       }},
      {"iff", ST::IFF, Needs::ANY, NoValue::NEVER, E1,
       [](qrx_test::ModelTest& t, unsigned long) {
         return std::vector<const Term_*>{t.tm.make_iff(t.fresh(t.Bool), t.fresh(t.Bool))};
       }},
  };
}

TEST_F(CalculatorTest, EveryCaseAtWidthsOneToFour) {
  int witnesses = 0, errors = 0;
  for (const Op& op : operators()) {
    for (unsigned long w = 1; w <= 4; ++w) {
      // Folding is off only while the applications are built. Otherwise a rotation by 0 or an
      // extract of all bits could be replaced by its argument, and the tag check below would fail.
      // It must be on again before the calls, because evaluate and the final check rely on it to
      // reduce an application to a value.
      tm.set_simplification(false);
      std::vector<const Term_*> apps = op.apps(*this, w);
      tm.set_simplification(true);
      for (const Term_* app : apps) {
        ASSERT_EQ(tm.get_tag(app->get_symbol()), op.tag) << op.name << " " << app->to_str();
        unsigned long n = app->get_arity();
        // Each argument: free (-1) or bound to its k-th value.
        std::vector<std::vector<const Term_*>> arg_values;
        // Taken from each argument's own type, since they can differ within one application: the
        // condition of an if-then-else has 2 values, and the two parts of a concat may have
        // different widths.
        for (unsigned long i = 0; i < n; ++i)
          arg_values.push_back(values_of(app->get_child(i)->get_symbol()->get_output_type()));
        std::vector<int> pick(n, -1);
        // Visits each pattern once, starting with all arguments free. Two arguments of width 2
        // have 5 states each, so 25 patterns, and with 4 wanted values that makes 100 calls.
        for (;;) {
          int free_count = 0;
          for (int p : pick)
            free_count += p < 0;
          for (const Term_* v : values_of(app->get_symbol()->get_output_type())) {
            std::ostringstream what;
            what << op.name << " w=" << w << " " << app->to_str() << " := " << v->to_str();
            std::map<const Term_*, const Term_*> bound;
            // The store and the proxies are renewed for every wanted value. The calculator enters
            // its witness in the store, and the coder is shared by the whole fixture, so leftovers
            // would make a later call see wrong bindings or wrong free arguments.
            auto owned = make_store();
            qrx::ModelStore& store = *owned;
            coder.proxies.clear();
            for (unsigned long i = 0; i < n; ++i) {
              if (pick[i] < 0) {
                coder.proxies.insert(app->get_child(i));
                what << " free";
              } else {
                // Kept beside the store so that evaluate can replay the same bindings elsewhere.
                bound[app->get_child(i)] = arg_values[i][pick[i]];
                const Term_* arg = app->get_child(i);
                const Term_* val = arg_values[i][pick[i]];
                bind(store, arg, val);
                what << " " << arg_values[i][pick[i]]->to_str();
              }
            }
            // The expected outcome by the operator's rules.
            std::string expected = "(no error)";
            bool enough = op.needs == Needs::ANY   ? free_count >= 1
                          : op.needs == Needs::ALL ? free_count == int(n)
                          : op.needs == Needs::TWO ? free_count >= 2
                                                   : false;
            // Tested before the count, because NEVER also leaves enough false and would otherwise
            // be given the not_free message. These operators report their own message even when
            // all arguments are free.
            if (op.needs == Needs::NEVER) {
              expected = "Should not be called is never free!";
            } else if (!enough) {
              expected = op.not_free;
            } else if (op.no_value == NoValue::EVEN_FACTOR && free_count == 1) {
              qrx::QNumber c;
              // With two arguments and one free, the map holds exactly one entry, the known
              // factor.
              tm.is_number(bound.begin()->second->get_symbol(), &c);
              qrx::QNumber q, r;
              qrx::QNumber::floor_divmod(c, qrx::QNumber(2), q, r);
              // Only the parity of the known factor decides, not the wanted value: at width 2,
              // factor 2 with wanted value 2 also expects the error. An odd factor has an inverse
              // modulo 2^w: at width 3, factor 3 and wanted value 4 give 3 * 4 = 12 = 4, so the
              // witness is 4.
              if (r == qrx::QNumber(0)) expected = "We cannot find a value for this atom!";
            } else if (op.no_value == NoValue::NO_WITNESS && free_count == 1) {
              unsigned long f = pick[0] < 0 ? 0 : 1;
              bool any = false;
              // Tries each value of the free argument. For x < 0 unsigned with true wanted none
              // fits and the error is expected; with false wanted the first candidate already
              // does. Values are compared as pointers, so folding must return the shared term.
              for (const Term_* cand : arg_values[f]) {
                auto b = bound;
                b[app->get_child(f)] = cand;
                any = any || evaluate(app, b) == v;
              }
              if (!any) expected = "We cannot find a value for this atom!";
            }
            AdHocCalculator* calc = store.get_calculator(op.tag);
            ASSERT_NE(calc, nullptr) << what.str();
            std::string got = qrx_test::message_of([&] { (*calc)(app, v); });
            ASSERT_EQ(got, expected) << what.str();
            if (got == "(no error)") {
              ++witnesses;
              // The witness itself is not inspected: any choice is accepted as long as the
              // application now reduces to the wanted value.
              EXPECT_EQ(store.get_normalized(app, false), v) << what.str();
            } else {
              ++errors;
            }
          }
          // Next pattern.
          unsigned long i = 0;
          // Counts like an odometer with argument 0 turning fastest. With two values each:
          // (-1,-1), (0,-1), (1,-1), (-1,0) and so on. An argument past its last value returns to
          // free and carries into the next; a carry out of the last one ends the loop.
          for (; i < n; ++i) {
            if (++pick[i] < int(arg_values[i].size())) break;
            pick[i] = -1;
          }
          if (i == n) break;
        }
      }
    }
  }
  // Guards against passing with nothing checked, for instance if the lists of applications or
  // values came back empty.
  EXPECT_GT(witnesses, 1000);
  EXPECT_GT(errors, 1000);
}

} // namespace
