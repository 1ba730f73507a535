// A model evaluator over given values, for the lemma generators' tests:
// sums and numeral products are evaluated over the values, other terms
// without an entry have no value.
#pragma once

#include "qrx/na/ModelEvaluator.h"
#include "qrx/terms/TermManager.h"

#include <map>

namespace qrx_test {

class MapEvaluator : public qrx::na::ModelEvaluator {
public:
  explicit MapEvaluator(qrx::TermManager& tm) : tm(tm) {}
  void reset() override {}
  bool get_model(const qrx::Term_* t, qrx::QNumber& v) override {
    if (tm.is_number(t->get_symbol(), &v)) return true;
    auto it = values.find(t);
    if (it != values.end()) {
      v = it->second;
      return true;
    }
    const qrx::SymbolTag::tag tag = tm.get_tag(t->get_symbol());
    qrx::QNumber a, b;
    if (tag == qrx::SymbolTag::PLUS && get_model(t->get_child(0), a) &&
        get_model(t->get_child(1), b)) {
      v = a + b;
      return true;
    }
    if (tag == qrx::SymbolTag::TIMES &&
        (tm.is_number(t->get_child(0)->get_symbol()) ||
         tm.is_number(t->get_child(1)->get_symbol())) &&
        get_model(t->get_child(0), a) && get_model(t->get_child(1), b)) {
      v = a * b;
      return true;
    }
    return false;
  }
  std::map<const qrx::Term_*, qrx::QNumber> values;
  qrx::TermManager& tm;
};

} // namespace qrx_test
