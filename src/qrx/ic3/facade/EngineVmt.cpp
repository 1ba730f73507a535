// VMT-LIB input and output of the engine's facade: the reader's result
// becomes the transition system, and the system is written back as an
// SMT-LIB 2 script whose annotated definitions mark its parts (flag
// attributes with the value true, as other readers of the format expect;
// the reader takes them with or without it).
#include "qrx/ic3/facade/Engine.h"
#include "qrx/ic3/facade/ProverState.h"
#include "qrx/ic3/facade/SmtModelParser.h"
#include "qrx/printer/SmtLib2TermPrinter.h"
#include "qrx/terms/SubtermWalk.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace qrx::ic3 {

namespace {

// Every uninterpreted constant of f is a current-state variable.
bool free_of_inputs(TermManager& tm, const Term_* f, const hsh::HashSet<const Term_*>& states) {
  bool ok = true;
  walk_subterms({f}, [&](const Term_* u) {
    if (u->get_arity() == 0 && tm.is_constant(u->get_symbol()) && states.find(u) == states.end())
      ok = false;
    return ok;
  });
  return ok;
}

} // namespace

void Engine::from_vmt(std::istream& in) {
  if (state_ == nullptr) throw Prover::error("invalid state", -1);
  ProverState& s = *state_;
  if (s.initialized) throw Prover::error("already initialized", -1);
  TermManager* tm = s.system.get_term_manager();
  // The new system is built aside: until it is complete the old one waits
  // in `previous`, and a failure puts it back.
  TransitionSystem previous(tm);
  bool swapped = false;
  try {
    s.options.update_options(0);
    SmtModelParser reader(&s.logger, tm, &s.options);
    reader.parse(in);
    s.system.swap(previous);
    swapped = true;
    for (const auto& [var, next] : reader.statevars)
      add_state_var(var, next);
    set_init(reader.init);
    set_trans(reader.trans);
    for (const Property& p : reader.properties)
      add_property(p.term, p.prop_kind);
    for (const Term_* p : reader.params)
      add_param(p);
    for (const Term_* p : reader.predicates)
      add_predicate(p);
    if (reader.time_var != nullptr) set_kzeno_time_var(reader.time_var);
    for (const auto& [bound, index] : reader.kzeno_bounds)
      set_kzeno_bound(static_cast<std::size_t>(static_cast<std::int64_t>(index)), bound);
  } catch (const Prover::error&) {
    if (swapped) s.system.swap(previous);
    throw;
  } catch (const Exception& e) {
    if (swapped) s.system.swap(previous);
    throw Prover::error(e.what(), -1);
  }
}

void Engine::to_vmt(std::ostream& out) {
  if (state_ == nullptr) throw Prover::error("invalid state", -1);
  const TransitionSystem& ts = state_->system;
  TermManager& tm = *ts.get_term_manager();
  try {
    SmtLib2TermPrinter::Annotations notes;
    std::vector<const Term_*> listed;
    hsh::HashSet<const Term_*> states;
    auto note = [&](const Term_* t, const char* attribute, const std::string& value, bool list) {
      if (list && std::find(listed.begin(), listed.end(), t) == listed.end()) listed.push_back(t);
      notes[t].emplace_back(attribute, value);
    };
    SmtLib2TermPrinter printer(&tm, nullptr, "", "", true, &notes);
    printer.number_labels_in_order();
    note(ts.get_init(), "init", "true", true);
    note(ts.get_trans(), "trans", "true", true);
    for (const auto& [var, next] : ts.get_statevars()) {
      states.insert(var);
      note(var, "next", printer.to_smtlib(next->get_symbol()), true);
    }
    const auto& props = ts.get_properties();
    for (std::size_t i = 0; i < props.size(); ++i)
      note(props[i].term,
           props[i].prop_kind == Property::INVAR ? "invar-property" : "live-property",
           std::to_string(i), true);
    for (const Term_* p : ts.get_parameters())
      note(p, "param", "true", true);
    for (const Term_* p : ts.get_predicates())
      note(p, "predicate", "true", true);
    // The time variable and the bounds are listed too (after the rest), so
    // that reading the file back finds them even when no formula uses them.
    if (ts.get_kzeno_time_var() != nullptr)
      note(ts.get_kzeno_time_var(), "kzeno-time-var", "true", true);
    for (const auto& [index, bound] : ts.get_kzeno_bounds())
      note(bound, "kzeno-bound", std::to_string(index), true);
    if (!free_of_inputs(tm, ts.get_init(), states))
      throw Prover::error("init formula can't contain inputs", -1);
    for (std::size_t i = 0; i < props.size(); ++i)
      if (!free_of_inputs(tm, props[i].term, states))
        throw Prover::error("invar property " + std::to_string(i) + " can't contain inputs", -1);
    std::ostringstream text;
    printer.print_terms(text, listed);
    out << text.str();
  } catch (const Prover::error&) {
    throw;
  } catch (const Exception& e) {
    throw Prover::error(e.what(), -1);
  }
}

} // namespace qrx::ic3
