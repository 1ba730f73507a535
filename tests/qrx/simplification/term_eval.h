// Shared by the simplification tests: the exact value of a Boolean or
// arithmetic term (Booleans as 0 and 1) under values given to its
// constants, for checking rewrites by evaluation. An application of an
// uninterpreted function of one argument a has the value a * a - 1.
#pragma once

#include "qrx/terms/TermManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace qrx_test {

class TermEval {
public:
  explicit TermEval(qrx::TermManager& tm) : tm_(tm) {}
  qrx::hsh::HashMap<const qrx::Term_*, qrx::QNumber> values; // of the constants
  bool undefined = false;                                    // set when a division by zero was met

  qrx::QNumber operator()(const qrx::Term_* t) {
    using qrx::QNumber;
    using qrx::SymbolTag;
    QNumber v;
    if (t == tm_.get_true_term()) return QNumber(1);
    if (t == tm_.get_false_term()) return QNumber(0);
    if (t->get_arity() == 0) {
      if (tm_.is_number(t->get_symbol(), &v)) return v;
      return values.find(t)->second;
    }
    std::vector<QNumber> a;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i)
      a.push_back((*this)(t->get_child(i)));
    auto truth = [](bool b) { return QNumber(b ? 1 : 0); };
    const qrx::Symbol* s = t->get_symbol();
    switch (tm_.get_tag(s)) {
    case SymbolTag::AND:
      return truth(!a[0].is_zero() && !a[1].is_zero());
    case SymbolTag::OR:
      return truth(!a[0].is_zero() || !a[1].is_zero());
    case SymbolTag::NOT:
      return truth(a[0].is_zero());
    case SymbolTag::IFF:
      return truth(a[0] == a[1]);
    case SymbolTag::ITE:
      return a[0].is_zero() ? a[2] : a[1];
    case SymbolTag::PLUS:
      return a[0] + a[1];
    case SymbolTag::TIMES:
      return a[0] * a[1];
    case SymbolTag::DIVIDE:
      if (a[1].is_zero()) {
        undefined = true;
        return QNumber(0);
      }
      return a[0] / a[1];
    case SymbolTag::FLOOR:
      return QNumber::floor(a[0]);
    case SymbolTag::LEQ:
      return truth(a[0] <= a[1]);
    case SymbolTag::EQ:
      return truth(a[0] == a[1]);
    case SymbolTag::POW: {
      QNumber p(1);
      for (QNumber i(0); i < QNumber::abs(a[1]); i += 1)
        p *= a[0];
      if (a[1].sign() >= 0) return p;
      if (p.is_zero()) {
        undefined = true;
        return p;
      }
      return QNumber::inv(p);
    }
    case SymbolTag::INT_MOD_CONGR: {
      QNumber m, q, rem;
      tm_.is_int_modular_congruence(s, &m);
      QNumber::floor_divmod(a[0] - a[1], m, q, rem);
      return truth(rem.is_zero());
    }
    default:
      if (!tm_.is_uninterpreted_function(s) || a.size() != 1) {
        ADD_FAILURE() << "no value for " << t->to_str();
        return QNumber(0);
      }
      return a[0] * a[0] - 1;
    }
  }

private:
  qrx::TermManager& tm_;
};

} // namespace qrx_test
