#include "qrx/bv/eager/EagerBVModelEvaluator.h"

#include "qrx/infrastructure/QNumber.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <utility>
#include <vector>

namespace qrx::bv::eager {

namespace {

// Restores the term manager's simplification switch on every exit.
class SimplificationOn {
public:
  explicit SimplificationOn(TermManager* tm) : tm_(tm), was_(tm->get_simplification()) {
    tm_->set_simplification(true);
  }
  ~SimplificationOn() { tm_->set_simplification(was_); }
  SimplificationOn(const SimplificationOn&) = delete;
  SimplificationOn& operator=(const SimplificationOn&) = delete;

private:
  TermManager* tm_;
  bool was_;
};

} // namespace

const Term_* EagerBVModelEvaluator::operator()(const Term_* t, bool allow_eval, bool use_model,
                                               bool other_sorts) {
  const Type* type = TermManager::type_of(t);
  unsigned long e = 0, s = 0;
  const bool is_bv = tm_->is_bv_type(type);
  const bool is_fp = other_sorts && tm_->is_fp_type(type, &e, &s);
  const bool is_rm = other_sorts && type == tm_->get_fprounding_type();
  if (!is_bv && !is_fp && !is_rm) return nullptr;
  std::vector<BvLit> bits;
  if (!clausifier_->get_bits(t, bits) || bits.empty()) {
    if (allow_eval && !clausifier_->is_terminal(t))
      return evaluate_with_current_model(t, use_model);
    return tm_->is_number(t->get_symbol()) ? t : nullptr;
  }
  QNumber value(0L);
  for (std::size_t k = bits.size(); k-- > 0;) {
    const BvLit l = bits[k];
    bool on = l == 1;
    if (l != 1 && l != -1 && l != 0) {
      const int v = sink_->value((l < 0 ? -l : l) - 2, use_model);
      on = (l > 0 && v == 0) || (l < 0 && v == 1);
    }
    if (on) {
      QNumber p;
      BVNumber::pow2(static_cast<unsigned long>(k), p);
      value += p;
    }
  }
  if (is_bv) return tm_->make_bv_number(value, bits.size());
  if (is_fp) return tm_->make_fp_bits_number(value, e, s);
  if (!value.is_integer()) return tm_->make_fprounding_even();
  for (long code = 0; code < 4; ++code)
    if (value == QNumber(code)) {
      switch (code) {
      case 0:
        return tm_->make_fprounding_even();
      case 1:
        return tm_->make_fprounding_zero();
      case 2:
        return tm_->make_fprounding_plus_inf();
      default:
        return tm_->make_fprounding_minus_inf();
      }
    }
  return nullptr;
}

const Term_* EagerBVModelEvaluator::evaluate_with_current_model(const Term_* root, bool use_model) {
  SimplificationOn on(tm_);
  std::unordered_map<const Term_*, const Term_*> cache;
  // Post order: (term, arguments pushed) pairs.
  std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    if (cache.count(t) != 0) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      if (const Term_* v = (*this)(t, false, use_model, t != root)) {
        cache.emplace(t, v);
        stack.pop_back();
        continue;
      }
      if (clausifier_->is_terminal(t)) {
        unsigned long w = 0;
        tm_->is_bv_type(TermManager::type_of(t), &w);
        cache.emplace(t, tm_->make_bv_number(0, w));
        stack.pop_back();
        continue;
      }
      stack.back().second = true;
      for (std::size_t i = t->get_arity(); i-- > 0;)
        if (cache.count(t->get_child(i)) == 0) stack.push_back({t->get_child(i), false});
      continue;
    }
    stack.pop_back();
    args.clear();
    for (std::size_t i = 0; i < t->get_arity(); ++i)
      args.push_back(cache.at(t->get_child(i)));
    cache.emplace(t, tm_->make_term(t->get_symbol(), args));
  }
  auto it = cache.find(root);
  return it == cache.end() ? nullptr : it->second;
}

} // namespace qrx::bv::eager
