/*
 * Turns solver values into numbers and terms into values. evaluate_bottom_up runs an explicit
 * stack instead of recursion, so deep terms cannot exhaust the call stack, and a cache shared by
 * all parents of a term keeps the work linear in the number of distinct terms. bits_number stands
 * apart and needs no term manager.
 */
#include "qrx/bv/ModelWalk.h"

#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"

#include <unordered_map>
#include <utility>

namespace qrx::bv {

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

QNumber bits_number(const std::vector<BvLit>& bits, const std::function<int(int)>& value) {
  QNumber n(0L);
  // Bit k weighs 2^k, lowest bit first: {1, -1, 1} gives 1 + 4 = 5.
  for (std::size_t k = bits.size(); k-- > 0;) {
    const BvLit l = bits[k];
    bool on = l == 1;
    if (l != 1 && l != -1 && l != 0) {
      // Variable literals start at 2, so literal 5 and literal -5 both ask for variable 3.
      const int v = value((l < 0 ? -l : l) - 2);
      on = (l > 0 && v == 0) || (l < 0 && v == 1);
    }
    if (on) {
      QNumber p;
      BVNumber::pow2(static_cast<unsigned long>(k), p);
      n += p;
    }
  }
  return n;
}

const Term_* evaluate_bottom_up(TermManager* tm, const Term_* root,
                                const std::function<const Term_*(const Term_*, bool)>& value_of,
                                const std::function<bool(const Term_*)>& expand) {
  SimplificationOn on(tm);
  std::unordered_map<const Term_*, const Term_*> cache;
  // Post order: (term, arguments pushed) pairs.
  std::vector<std::pair<const Term_*, bool>> stack{{root, false}};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    // Two parents may both push a term before it has a value; the later copy is dropped here.
    if (cache.count(t) != 0) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      if (const Term_* v = value_of(t, t == root)) {
        cache.emplace(t, v);
        stack.pop_back();
        continue;
      }
      if (!expand(t)) {
        unsigned long w = 0;
        tm->is_bv_type(TermManager::type_of(t), &w);
        cache.emplace(t, tm->make_bv_number(0, w));
        stack.pop_back();
        continue;
      }
      // Marked before the pushes below, which may reallocate the stack; t stays usable because it
      // is a copy.
      stack.back().second = true;
      for (std::size_t i = t->get_arity(); i-- > 0;)
        if (cache.count(t->get_child(i)) == 0) stack.push_back({t->get_child(i), false});
      continue;
    }
    // Second visit: the arguments were stacked above t, so all of them are in the cache by now.
    stack.pop_back();
    args.clear();
    for (std::size_t i = 0; i < t->get_arity(); ++i)
      args.push_back(cache.at(t->get_child(i)));
    cache.emplace(t, tm->make_term(t->get_symbol(), args));
  }
  auto it = cache.find(root);
  return it == cache.end() ? nullptr : it->second;
}

} // namespace qrx::bv
