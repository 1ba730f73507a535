// The non-linear solver's model evaluator: the linear model, or after a
// successful satisfiability check the sub-environment's model, read through
// the proxy map (falling back to the linear model when the sub-environment
// cannot compute its model consistently).
#pragma once

#include "qrx/na/ModelEvaluator.h"
#include "qrx/na/SubEnvironment.h"
#include "qrx/terms/TermManager.h"

namespace qrx {
namespace na {

class NaModelEvaluator : public LinearModelEvaluator {
public:
  using LinearModelEvaluator::LinearModelEvaluator;
  void reset() override {
    LinearModelEvaluator::reset();
    satenv = nullptr;
    proxy_map = nullptr;
  }
  bool get_model(const Term_* t, QNumber& value) override {
    if (satenv == nullptr) return LinearModelEvaluator::get_model(t, value);
    const Term_* p = t;
    if (proxy_map != nullptr) {
      auto it = proxy_map->find(t);
      if (it != proxy_map->end()) p = it->second;
    }
    try {
      const Term_* v = satenv->get_model_value(p);
      return v != nullptr && tm->is_number(v->get_symbol(), &value);
    } catch (const SubEnvironment::model_error&) {
      return LinearModelEvaluator::get_model(t, value);
    }
  }
  void link(SubEnvironment* env, const hsh::HashMap<const Term_*, const Term_*>* proxies) {
    satenv = env;
    proxy_map = proxies;
  }

private:
  SubEnvironment* satenv = nullptr;
  const hsh::HashMap<const Term_*, const Term_*>* proxy_map = nullptr;
};

} // namespace na

} // namespace qrx
