/*
 * Ties an uninterpreted function application to its versions with true and false in place of the
 * Boolean arguments, using a worklist and one clause per case. The term itself stays in place and
 * the encoder reports it as not kept.
 */
#include "qrx/encoders/BoolArgEncoder.h"

#include "qrx/terms/TermManager.h"

namespace qrx {

bool BoolArgEncoder::operator()(TermManager& mgr, const Term_* t, const Term_*&,
                                std::vector<const Term_*>& side, ConstraintEncoder::TermSet&) {
  // The tag this encoder is filed under does not by itself show that the symbol is a function,
  // hence the test; constants have no argument to split.
  if (t->get_arity() == 0 || !mgr.is_uninterpreted_function(t->get_symbol())) return false;
  const Term_* yes = mgr.get_true_term();
  const Term_* no = mgr.get_false_term();
  const Type* boolean = mgr.get_bool_type();
  // Each application with a Boolean argument is split on its first one;
  // the two applications it is tied to have one fewer.
  std::vector<const Term_*> work{t};
  std::vector<const Term_*> args;
  while (!work.empty()) {
    const Term_* u = work.back();
    work.pop_back();
    std::uint64_t k = 0;
    while (k < u->get_arity() && (TermManager::type_of(u->get_child(k)) != boolean ||
                                  u->get_child(k) == yes || u->get_child(k) == no))
      ++k;
    if (k == u->get_arity()) continue;
    const Term_* p = u->get_child(k);
    // For f(p, q) the first round makes f(true, q) and f(false, q), and each of these is split on
    // q, giving six clauses in all. The number of clauses doubles with each further Boolean
    // argument, and the loop ends because each new term has one fewer left to split.
    for (const Term_* value : {yes, no}) {
      args.clear();
      for (std::uint64_t i = 0; i < u->get_arity(); ++i)
        args.push_back(i == k ? value : u->get_child(i));
      const Term_* v = mgr.make_term(u->get_symbol(), args);
      const Term_* cond = value == yes ? mgr.make_not(p) : p;
      const Term_* same =
          TermManager::type_of(u) == boolean ? mgr.make_iff(u, v) : mgr.make_equal(u, v);
      side.push_back(mgr.make_or(cond, same));
      work.push_back(v);
    }
  }
  return false;
}

} // namespace qrx
