// The engine's model as constrained Horn clauses: an invariant ".inv" over
// the state variables that holds initially, is kept by the transition and
// excludes the bad states.
#include "qrx/ic3/facade/Engine.h"
#include "qrx/ic3/facade/ProverState.h"
#include "qrx/ic3/horn/HornClause.h"

namespace qrx::ic3 {

// Copies the engine's system into a term manager that lives only for this call, so neither the
// relation symbol nor the negated property is made in the engine's own manager. The copied parts
// then become three clauses, which HornPrinter writes to the stream. Nothing is written until each
// check and copy has succeeded, and failures of type Exception leave as Prover::error.
void Engine::to_horn(std::ostream& out) {
  if (state_ == nullptr) throw Prover::error("invalid state", -1);
  const TransitionSystem& sys = state_->system;
  const TermManager* src = sys.get_term_manager();
  try {
    TermManager tm;
    tm.set_bool_args_restriction(false);
    std::vector<const Type*> sorts, copied;
    for (const auto& [v, n] : sys.get_statevars())
      sorts.push_back(TermManager::type_of(v));
    tm.copy_types(src, sorts, copied);
    const Term_* init = tm.copy_term(src, sys.get_init());
    const Term_* trans = tm.copy_term(src, sys.get_trans());
    const std::vector<Property>& props = sys.get_properties();
    if (props.size() != 1 || props[0].prop_kind != Property::INVAR)
      throw Exception("Horn conversion supports only 1 invar property");
    const Term_* prop = tm.copy_term(src, props[0].term);
    // One argument per state variable, in the order of get_statevars; without state variables the
    // relation is a plain Boolean constant, which app must then build with make_constant.
    const Symbol* inv = tm.make_unique_symbol(
        ".inv",
        copied.empty() ? tm.get_bool_type() : tm.get_function_type(copied, tm.get_bool_type()));
    std::vector<const Term_*> cur, next;
    for (const auto& [v, n] : sys.get_statevars()) {
      cur.push_back(tm.copy_term(src, v));
      next.push_back(tm.copy_term(src, n));
    }
    const auto app = [&](const std::vector<const Term_*>& args) {
      return args.empty() ? tm.make_constant(inv) : tm.make_term(inv, args);
    };
    const Term_* inv_x = app(cur);
    // In order: init => inv(x); trans and inv(x) => inv(x'); not prop and inv(x) => false, the
    // null head marking the query.
    const std::vector<HornClause> clauses{
        {init, inv_x, {}}, {trans, app(next), {inv_x}}, {tm.make_not(prop), nullptr, {inv_x}}};
    HornPrinter(&tm).print(out, clauses);
  } catch (const Prover::error&) {
    throw;
  } catch (const Exception& e) {
    throw Prover::error(e.what(), -1);
  }
}

} // namespace qrx::ic3
