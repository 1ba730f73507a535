// The frame of the non-linear solver: construction, the theory-solver
// operations, the main check with its lemma queue, model values and the
// satisfiability check by linearisation in a sub-environment.
#include "qrx/na/NaSolverInterface.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/infrastructure/ScopeExit.h"
#include "qrx/infrastructure/os.h"
#include "qrx/laz/LaSolverInterface.h"
#include "qrx/proof/ProofManager.h"
#include "qrx/simplification/PreprocessingNormalizations.h"
#include "qrx/terms/SubtermWalk.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>
#include <cstdio>

namespace qrx {

namespace {
const char* const NA = "NA";
// The longest text of a factor's model value that a refinement starts from.
constexpr std::size_t kMaxRefinementDigits = 300;
// The earlier values of a factor that a satisfiability check offers.
constexpr std::size_t kEarlierValues = 4;
// The failing checks with the wider values that a search makes at every
// refinement before it spaces them out.
constexpr std::uint64_t kSteadyWideChecks = 6;

std::string lit_text(TheoryLit l) {
  return l.negated() ? "(not " + l.atom()->to_str() + ")" : l.atom()->to_str();
}
} // namespace

NaSolverInterface::NaSolverInterface(Configuration::Theory::Na* config, TermManager* tm,
                                     LaSolverInterface* la, Services* services)
    : TheorySolver(tm, services), config(config), la(la),
      evaluator(std::make_unique<na::NaModelEvaluator>(tm, la)), axioms(tm, evaluator.get()),
      normalizer(*tm), nta(config, tm, logger, la, evaluator.get()) {
  const Configuration* all = config->owner.get()->owner.get();
  if (all != nullptr && all->proof_generation) lemma_proofs = std::make_unique<ProofVec>();
  Configuration arith;
  arith.preprocessor.simplification = 16;
  register_preprocessing_normalizations(arith, normalizer, nullptr);
  if (get_services()->make_subenvironment)
    set_environment_maker(get_services()->make_subenvironment);
}

NaSolverInterface::~NaSolverInterface() {
  release_lemma_proofs();
  for (TheoryEq* e : assumed_eqs)
    e->destroy();
}

void NaSolverInterface::release_lemma_proofs() {
  if (lemma_proofs == nullptr) return;
  for (proof::Proof* p : *lemma_proofs)
    proof::release(p);
  lemma_proofs->clear();
}

na::ModelEvaluator& NaSolverInterface::model_evaluator() {
  return *evaluator;
}

void NaSolverInterface::set_logger(Logger* l) {
  TheorySolver::set_logger(l);
  nta.set_logger(l);
}

void NaSolverInterface::set_termination_test(const TerminationTest* t) {
  TheorySolver::set_termination_test(t);
  nta.set_termination_test(t);
}

void NaSolverInterface::set_axioms_filter(na::AxiomsFilter* f) {
  filter = f;
  axioms.set_axioms_filter(f);
  nta.set_axioms_filter(f);
}

bool NaSolverInterface::is_times(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return s == term_manager->get_times_symbol(false) || s == term_manager->get_times_symbol(true);
}

bool NaSolverInterface::is_plus(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  return s == term_manager->get_plus_symbol(false) || s == term_manager->get_plus_symbol(true);
}

bool NaSolverInterface::is_nonlinear(const Term_* t) const {
  const TermManager* tm = term_manager;
  switch (tm->get_tag(t->get_symbol())) {
  case SymbolTag::TIMES:
    return t->get_arity() == 2 && !tm->is_number(t->get_child(0)->get_symbol()) &&
           !tm->is_number(t->get_child(1)->get_symbol());
  case SymbolTag::DIVIDE:
    return t->get_arity() == 2 && !tm->is_number(t->get_child(1)->get_symbol());
  case SymbolTag::EXP:
  case SymbolTag::SIN:
  case SymbolTag::LOG:
  case SymbolTag::POW:
  case SymbolTag::ASIN:
  case SymbolTag::PI:
    return true;
  default:
    return false;
  }
}

bool NaSolverInterface::is_plain(const Term_* t) {
  std::vector<std::pair<const Term_*, bool>> stack{{t, false}};
  while (!stack.empty()) {
    auto [u, expanded] = stack.back();
    if (plain_terms.find(u) != plain_terms.end()) {
      stack.pop_back();
      continue;
    }
    if (!expanded) {
      stack.back().second = true;
      for (std::uint64_t i = u->get_arity(); i-- > 0;)
        if (plain_terms.find(u->get_child(i)) == plain_terms.end())
          stack.emplace_back(u->get_child(i), false);
      continue;
    }
    stack.pop_back();
    bool plain = !is_times(u) && !is_nonlinear(u);
    for (std::uint64_t i = 0; plain && i < u->get_arity(); ++i)
      plain = plain_terms.find(u->get_child(i))->second;
    plain_terms[u] = plain;
  }
  return plain_terms.find(t)->second;
}

std::pair<bool, bool> NaSolverInterface::tell_atom(const Term_* atom) {
  if (!lemma_atoms.empty() && lemma_atoms.count(atom) != 0) own_atoms.insert(atom);
  // Nothing to refuse or to record for a linear atom (the walks below
  // would find nothing).
  if (is_plain(atom)) return {false, true};
  // A division t = a/b by a non-constant term is an opaque variable here:
  // the constraint encoder ties it by (b = 0) or (b*t = a), whose product
  // this solver refines, and the satisfiability check gives it a free
  // proxy. The transcendental solver has axioms for exp, sin and pi. A
  // log(u) is an opaque variable too: the constraint encoder ties it by
  // (u <= 0) | (exp(log(u)) = u), whose exp this solver refines, so a model
  // it confirms has log's value wherever log is defined. Nothing would
  // constrain pow or asin here (nor any of them with the transcendental
  // solver off): such an atom is refused rather than answered wrongly.
  walk_subterms({atom}, [&](const Term_* t) {
    const SymbolTag::tag tag = term_manager->get_tag(t->get_symbol());
    const bool transcendental = tag == SymbolTag::EXP || tag == SymbolTag::SIN ||
                                tag == SymbolTag::PI || tag == SymbolTag::LOG;
    if (tag != SymbolTag::TIMES && tag != SymbolTag::DIVIDE && is_nonlinear(t) &&
        !(transcendental && config->nta_enabled)) {
      if (transcendental)
        throw error("non-linear arithmetic solver not available: transcendental functions are "
                    "disabled (theory.na.nta_enabled)");
      throw error("non-linear arithmetic solver not available: the transcendental functions "
                  "it takes are exp, sin, log and pi");
    }
    return true;
  });
  if (update_relevant_mul(atom, true) && logger->verbosity >= 4)
    log(4, NA) << "tell_atom: nonlinear multiplications found: [" << atom->get_id() << "] " << atom
               << endlog;
  nta.tell_atom(atom);
  return {false, true};
}

void NaSolverInterface::retract_atom(const Term_* atom) {
  if (!own_atoms.empty()) own_atoms.erase(atom);
  if (is_plain(atom)) return;
  nta.retract_atom(atom);
  update_relevant_mul(atom, false);
}

void NaSolverInterface::new_decision_level() {
  abstract_model = false;
  level_trail.emplace_back(assumed_lits.size(), assumed_eqs.size());
}

void NaSolverInterface::cancel_until(int level) {
  while (level_trail.size() > static_cast<std::size_t>(level < 0 ? 0 : level)) {
    const auto [n, e] = level_trail.back();
    assumed_lits.resize(n);
    while (assumed_eqs.size() > e) {
      assumed_eqs.back()->destroy();
      assumed_eqs.pop_back();
    }
    level_trail.pop_back();
  }
}

bool NaSolverInterface::assume(TheoryLit lit) {
  assumed_lits.push_back(lit);
  return true;
}

bool NaSolverInterface::assume(TheoryEq* eq) {
  const Type* t = TermManager::type_of(eq->lhs);
  if (t == term_manager->get_real_type() || t == term_manager->get_int_type())
    assumed_eqs.push_back(eq->clone());
  return true;
}

bool NaSolverInterface::is_alien(const Term_* t) {
  switch (term_manager->get_tag(t->get_symbol())) {
  case SymbolTag::DIVIDE:
  case SymbolTag::EXP:
  case SymbolTag::SIN:
  case SymbolTag::LOG:
    return false;
  default:
    return true;
  }
}

bool NaSolverInterface::check(bool approx) {
  if (approx || !abstract_model) return true;
  if (product_map.empty() && !nta.needed()) return true;
  if (la->has_lemmas()) {
    log(2, NA) << "linear lemmas pending, skipping non-linear check" << endlog;
    return true;
  }
  // Incremental linearisation need not converge (a model that only
  // irrational values satisfy, bounds that only products of inequalities
  // refute): past its limit the search ends with unknown.
  if (config->refinement_limit > 0 &&
      refinements >= static_cast<std::uint64_t>(config->refinement_limit))
    throw undecided("refinement limit reached", true);
  ++refinements;
  satenv_model = false;
  ++num_axiom_checks;
  log(2, NA) << "checking " << product_map.size() << " non-linear multiplications" << endlog;
  la->build_model();
  evaluator->reset();
  value_cache.clear();
  polarity.clear();
  for (TheoryLit l : assumed_lits) {
    polarity[l.atom()] = !l.negated();
    if (logger->verbosity >= 4) log(4, NA) << "constraint: " << lit_text(l) << endlog;
  }
  const std::vector<const Term_*> conflicts = conflicting_products();
  if (conflicts.empty()) log(2, NA) << "no conflict found!" << endlog;
  // The lemmas of the earlier searches of an incremental use stay, and so
  // do the tableau rows of their atoms, which every later search pivots
  // through: past the limit a search that needs a refinement ends instead.
  if (!conflicts.empty() && config->lemma_limit > 0 &&
      carried_lemmas >= static_cast<std::uint64_t>(config->lemma_limit))
    throw undecided("lemma limit reached", true);
  // Tangent points that close in on an irrational model double their
  // digits with each refinement, and so does the cost of the next one.
  bool out_of_reach = false;
  if (config->refinement_limit > 0)
    for (const Term_* p : conflicts)
      for (std::uint64_t i = 0; i < 2 && !out_of_reach; ++i) {
        QNumber v;
        out_of_reach =
            get_value(p->get_child(i), v, true) && v.to_str().size() > kMaxRefinementDigits;
      }
  // Once per search, a third of the way to its refinement limit or before
  // it ends at the length of the model values, a check of the far reach.
  if (!conflicts.empty() && config->refinement_limit > 0 &&
      (out_of_reach || refinements > static_cast<std::uint64_t>(config->refinement_limit) / 3) &&
      final_check_due() && final_check_sat())
    return take_sat_model();
  if (out_of_reach) throw undecided("refinement limit reached", true);
  const bool l0 = add_lemmas(0, conflicts);
  value_cache.clear();
  if (!l0 && conflicts.empty()) return nta_check(true);
  bool try_sat = true;
  if (l0 && (!sat_check_allowed || conflicts.empty() || product_map.size() > 899)) {
    if (conflicts.empty()) return nta_check(true);
    try_sat = false;
  }
  if (try_sat) {
    if (check_sat()) return take_sat_model();
    if (!l0) {
      value_cache.clear();
      if (!add_lemmas(1, conflicts)) add_lemmas(2, conflicts);
      if (config->nta_eager) nta.check(false, assumed_lits, lemmas, lemma_proofs.get());
    }
  }
  if (lemmas.empty()) throw undecided("no new lemma discovered", false);
  return true;
}

bool NaSolverInterface::check_final_model() {
  // A model of the satisfiability check gives every arithmetic term its
  // value; transcendental values are approximations the final check bounds.
  if (!abstract_model || product_map.empty() || nta.needed() || sat_check_model_taken())
    return false;
  if (la->has_lemmas()) return true;
  la->build_model();
  evaluator->reset();
  value_cache.clear();
  if (conflicting_products().empty()) return false;
  // The satisfiability check from the moved values finds a model of the
  // same assignment when there is one near them.
  if (check_sat()) {
    take_sat_model();
    return false;
  }
  // Else the products are refined at the moved values.
  check(false);
  return !lemmas.empty() || !sat_check_model_taken();
}

bool NaSolverInterface::take_sat_model() {
  satenv_model = true;
  if (!whole_model) searched = nullptr;
  sat_check_allowed = !nta.needed();
  evaluator->link(satenv.get(), &proxy_map);
  lemmas.clear();
  release_lemma_proofs();
  return nta_check(true);
}

bool NaSolverInterface::nta_check(bool final) {
  if (!nta.check(final, assumed_lits, lemmas, lemma_proofs.get()) && lemmas.empty())
    throw undecided("no new lemma discovered", false);
  return true;
}

TheoryLemmaInfo NaSolverInterface::get_lemma(std::vector<TheoryLit>& out) {
  ++lemmas_given;
  out.swap(lemmas.back());
  lemma_atoms.clear();
  for (TheoryLit l : out)
    lemma_atoms.insert(l.atom());
  if (listener != nullptr) listener->notify_lemma(out);
  lemmas.pop_back();
  TheoryLemmaInfo info;
  info.flags = config->permanent_lemmas ? 3 : 3 | tl_removable;
  return info;
}

proof::Proof* NaSolverInterface::get_lemma_proof(void*) {
  if (lemma_proofs == nullptr || lemma_proofs->empty()) return nullptr;
  proof::Proof* p = lemma_proofs->back();
  lemma_proofs->pop_back();
  return p;
}

const Term_* NaSolverInterface::get_model_value(const Term_* t) {
  // The final check confirmed the model of the arithmetic variables for
  // every value of the transcendental terms within their bounds; the values
  // of those terms are the ones the check read, rational approximations of
  // the real values.
  if (nta.needed() && is_nonlinear(t) && !is_times(t) &&
      term_manager->get_tag(t->get_symbol()) != SymbolTag::DIVIDE) {
    QNumber v;
    return evaluator->get_model(t, v) ? term_manager->make_number(v) : nullptr;
  }
  // Unless it held the whole formulas, the check saw only the arithmetic
  // literals: its values of arrays and other sorts need not satisfy the
  // constraints the other solvers hold, which value them.
  const Type* type = TermManager::type_of(t);
  if (!whole_model && type != term_manager->get_real_type() && type != term_manager->get_int_type())
    return nullptr;
  return get_check_model_value(t);
}

const Term_* NaSolverInterface::get_check_model_value(const Term_* t) {
  if (!satenv_model || satenv == nullptr) return nullptr;
  auto it = proxy_map.find(t);
  const Term_* p = it != proxy_map.end() ? it->second : t;
  try {
    return satenv->get_model_value(p);
  } catch (const na::SubEnvironment::model_error&) {
    return nullptr;
  }
}

TheoryStats NaSolverInterface::get_stats() const {
  char buf[64];
  TheoryStats out{{"num_nonlinear_multiplications", std::to_string(product_map.size())},
                  {"num_axiom_checks", std::to_string(num_axiom_checks)}};
  for (auto& s : axioms.get_stats())
    out.push_back(s);
  out.emplace_back("num_sat_checks", std::to_string(num_sat_checks));
  std::snprintf(buf, sizeof buf, "%.3f", axiom_check_time);
  out.emplace_back("axiom_check_time", buf);
  std::snprintf(buf, sizeof buf, "%.3f", sat_check_time);
  out.emplace_back("sat_check_time", buf);
  out.emplace_back("num_wide_sat_checks", std::to_string(num_wide_sat_checks));
  out.emplace_back("num_final_sat_checks", std::to_string(num_final_sat_checks));
  if (nta.needed())
    for (auto& s : nta.get_stats())
      out.push_back(s);
  return out;
}

const Term_* NaSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c,
                                                       proof::Proof* p) {
  if (interpolator == nullptr) interpolator = std::make_unique<na::Interpolator>(term_manager);
  return interpolator->get_interpolant(c, static_cast<na::NaProof*>(p));
}

ExternalProof* NaSolverInterface::get_external_proof(ProofManager* pm, proof::Proof* p) {
  auto* record = static_cast<na::NaProof*>(p);
  std::vector<ExternalProof*> children;
  for (TheoryLit l : record->clause) {
    const Term_* t = l.negated() ? term_manager->make_not(l.atom()) : l.atom();
    children.push_back(pm->get_term_proof(t));
  }
  return pm->new_ExternalProof(record->get_rule_name(), children.size(), children.data());
}

// ---------------------------------------------------------------------------
// Products and monomials

const Term_* NaSolverInterface::remove_constant_factors(const Term_* product) {
  const Term_* m = term_manager->make_number(1);
  std::vector<const Term_*> stack{product};
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (is_times(u)) {
      stack.push_back(u->get_child(1));
      stack.push_back(u->get_child(0));
    } else if (!is_numeral(u)) {
      m = term_manager->make_times(m, u);
    }
  }
  return m;
}

bool NaSolverInterface::update_relevant_mul(const Term_* atom, bool tell) {
  bool found = false;
  auto update_var2monomial = [&](const Term_* product) {
    const Term_* m = remove_constant_factors(product);
    std::vector<const Term_*> stack{m};
    while (!stack.empty()) {
      const Term_* u = stack.back();
      stack.pop_back();
      if (is_times(u)) {
        stack.push_back(u->get_child(1));
        stack.push_back(u->get_child(0));
        continue;
      }
      if (is_numeral(u)) continue;
      CountMap& set = var2monomial[u];
      if (tell) {
        ++set[m];
      } else if (set.empty()) {
        var2monomial.erase(u);
      } else {
        auto it = set.find(m);
        if (it != set.end() && --it->second == 0) {
          set.erase(m);
          if (set.empty()) var2monomial.erase(u);
        }
      }
    }
  };
  // Post-order over the atom, each distinct subterm once, with marks of
  // this walk only.
  hsh::HashSet<const Term_*> done;
  std::vector<std::pair<const Term_*, bool>> stack{{atom, false}};
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (done.count(t) != 0) continue;
    if (!expanded) {
      stack.emplace_back(t, true);
      for (std::uint64_t i = t->get_arity(); i-- > 0;)
        if (done.count(t->get_child(i)) == 0) stack.emplace_back(t->get_child(i), false);
      continue;
    }
    done.insert(t);
    if (is_times(t)) {
      if (is_numeral(t->get_child(0)) || is_numeral(t->get_child(1))) {
        update_var2monomial(t);
      } else {
        found = true;
        ProductInfo& info = product_map[t];
        if (tell) {
          ++info.occurrences[atom];
          la->ensure_mapped(t->get_child(0));
          la->ensure_mapped(t->get_child(1));
        } else if (info.occurrences.empty()) {
          product_map.erase(t);
        } else {
          auto it = info.occurrences.find(atom);
          if (it != info.occurrences.end() && --it->second == 0) {
            info.occurrences.erase(atom);
            if (info.occurrences.empty()) product_map.erase(t);
          }
        }
        update_var2monomial(t);
        continue;
      }
    } else if (term_manager->get_tag(t->get_symbol()) == SymbolTag::DIVIDE) {
      if (tell) {
        ++division_set[t];
      } else {
        auto it = division_set.find(t);
        if (it != division_set.end() && --it->second == 0) division_set.erase(t);
      }
    }
    // A product below an array access or a function application is a value
    // the other theories read (an index, an argument, an element).
    const SymbolTag::tag tag = term_manager->get_tag(t->get_symbol());
    const bool other_theory =
        tag == SymbolTag::ARRAY_READ || tag == SymbolTag::ARRAY_WRITE ||
        (t->get_arity() > 0 && !term_manager->is_interpreted(t->get_symbol()));
    if (!product_map.empty())
      for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        auto it = product_map.find(t->get_child(i));
        if (it == product_map.end()) continue;
        it->second.top_level = true;
        if (tell && other_theory) it->second.read_by_other_theories = true;
      }
    if (tell && other_theory && !product_map.empty()) mark_read_below(t);
  }
  return found;
}

void NaSolverInterface::mark_read_below(const Term_* t) {
  // An index such as y*y + 3 is read whole: every product its value is
  // made of must have its value, down through sums, products and
  // conditional terms (another theory's application below is read there).
  std::vector<const Term_*> stack;
  for (std::uint64_t i = 0; i < t->get_arity(); ++i)
    stack.push_back(t->get_child(i));
  hsh::HashSet<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* u = stack.back();
    stack.pop_back();
    if (!seen.insert(u).second) continue;
    auto it = product_map.find(u);
    if (it != product_map.end()) it->second.read_by_other_theories = true;
    const SymbolTag::tag tag = term_manager->get_tag(u->get_symbol());
    if (tag != SymbolTag::PLUS && tag != SymbolTag::TIMES && tag != SymbolTag::ITE) continue;
    // The condition of a conditional term is an atom of its own.
    for (std::uint64_t i = tag == SymbolTag::ITE ? 1 : 0; i < u->get_arity(); ++i)
      stack.push_back(u->get_child(i));
  }
}

// ---------------------------------------------------------------------------
// Satisfiability by linearisation

std::unique_ptr<na::SubEnvironment> NaSolverInterface::create_environment(const Configuration& c,
                                                                          TermManager* tm) const {
  if (!environment_maker)
    throw error("can't make a sub-environment: no environment maker installed");
  return environment_maker(c, tm);
}

void NaSolverInterface::init_satenv() {
  Configuration c;
  c.model_generation = true;
  c.preprocessor.toplevel_propagation = false;
  c.theory.na.enabled = false;
  std::unique_ptr<na::SubEnvironment> env = create_environment(c, term_manager);
  satenv = std::move(env);
}

const Term_* NaSolverInterface::make_proxy(const Term_* t, const char* prefix) {
  const std::string name = std::string(".") + prefix + std::to_string(t->get_id());
  const Symbol* s = term_manager->make_symbol(name, t->get_symbol()->get_output_type());
  return term_manager->make_constant(s);
}

const Term_* NaSolverInterface::substitute_proxies(const Term_* f) {
  std::vector<std::pair<const Term_*, bool>> stack{{f, false}};
  std::vector<const Term_*> args;
  while (!stack.empty()) {
    auto [t, expanded] = stack.back();
    stack.pop_back();
    if (proxy_map.count(t) != 0) continue;
    if (term_manager->is_term_ite(t->get_symbol())) {
      proxy_map[t] = make_proxy(t, "{ite}");
      continue;
    }
    if (!expanded) {
      stack.emplace_back(t, true);
      for (std::uint64_t i = t->get_arity(); i-- > 0;)
        if (proxy_map.count(t->get_child(i)) == 0) stack.emplace_back(t->get_child(i), false);
      continue;
    }
    args.clear();
    bool changed = false;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
      args.push_back(proxy_map[t->get_child(i)]);
      changed = changed || args.back() != t->get_child(i);
    }
    proxy_map[t] = changed ? term_manager->make_term(t->get_symbol(), args) : t;
  }
  return proxy_map[f];
}

std::vector<QNumber> NaSolverInterface::fixing_values(const Term_* x, const QNumber& a,
                                                      Reach reach) {
  std::vector<QNumber> out;
  const bool integer = TermManager::type_of(x) == term_manager->get_int_type();
  auto add = [&](const QNumber& c) {
    if (!c.is_zero() && c != QNumber(1) && c != QNumber(-1) && (!integer || c.is_integer()) &&
        std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  };
  add(a);
  // Integer factors keep their model value alone: in the incremental
  // searches of integer models (bounded model checking of a growing
  // square) the wider values found no model and only sent the search
  // along other, far dearer paths.
  if (reach == Reach::model || integer) return out;
  // The integers next to the value and its first convergents, while the
  // value is short: rationals near the model point, where a model with exact
  // products more often lies than at a point of the long constants of
  // tangent planes. Next to a long value they would be as long.
  if (a.is_small()) {
    const QNumber f = QNumber::floor(a);
    add(f);
    add(f + 1);
    for (unsigned n = 2; n <= 3; ++n)
      add(approximator.do_approx(a, n));
  }
  for (const QNumber& c : {QNumber(2), QNumber(-2), QNumber(1) / QNumber(2),
                           QNumber(-1) / QNumber(2), QNumber(3), QNumber(-3)})
    add(c);
  // The factor's values in earlier models, while they were short: the
  // refinements move the model away from points the next check may need.
  for (const QNumber& c : earlier_values[x])
    add(c);
  // The far reach: the points a model of small integer coefficients often
  // takes, where no refinement's model came near.
  if (is_far(reach))
    for (int k = 4; k <= (reach == Reach::far ? 32 : 4); k *= 2)
      for (const QNumber& c :
           {QNumber(k), QNumber(-k), QNumber(1) / QNumber(k), QNumber(-1) / QNumber(k)})
        add(c);
  if (reach == Reach::far_thirds)
    for (const QNumber& c : {QNumber(1) / QNumber(3), QNumber(-1) / QNumber(3),
                             QNumber(3) / QNumber(2), QNumber(-3) / QNumber(2)})
      add(c);
  return out;
}

void NaSolverInterface::remember_value(const Term_* x, const QNumber& a) {
  if (!a.is_small() || TermManager::type_of(x) == term_manager->get_int_type()) return;
  std::vector<QNumber>& seen = earlier_values[x];
  if (std::find(seen.begin(), seen.end(), a) != seen.end()) return;
  seen.push_back(a);
  if (seen.size() > kEarlierValues) seen.erase(seen.begin());
}

bool NaSolverInterface::check_sat() {
  if (!config->sat_check_enabled) return false;
  const double start = get_cpu_time_sec();
  ScopeExit timer([&] { sat_check_time += get_cpu_time_sec() - start; });
  ++num_sat_checks;
  sat_check_allowed = false;
  // Each factor is fixed at its model value first; only when that finds no
  // model, and not in every check of a search whose wider checks keep
  // failing, also at the wider set of values (fixing_values), which only
  // real factors take.
  if (try_fixings(Reach::model)) return true;
  const bool due = refinements >= wide_check_due && has_real_product();
  if (due) {
    ++num_wide_sat_checks;
    if (try_fixings(Reach::near)) {
      wide_check_misses = 0;
      wide_check_due = 0;
      return true;
    }
    // Searches whose models lie off every short point fail each check: past
    // the first few, the gap to the next wider check grows with each one
    // that failed.
    if (++wide_check_misses > kSteadyWideChecks)
      wide_check_due = refinements + wide_check_misses - kSteadyWideChecks;
  }
  for (const Term_* p : keys_by_id(product_map))
    for (std::uint64_t i = 0; i < 2; ++i) {
      QNumber a;
      if (get_value(p->get_child(i), a, true)) remember_value(p->get_child(i), a);
    }
  return false;
}

bool NaSolverInterface::final_check_due() const {
  // Integer searches keep their model values alone (fixing_values); with
  // transcendental functions the atoms left out bound their values.
  return config->sat_check_enabled && !final_check_done && !nta.needed() && has_real_product();
}

bool NaSolverInterface::final_check_sat() {
  final_check_done = true;
  const double start = get_cpu_time_sec();
  ScopeExit timer([&] { sat_check_time += get_cpu_time_sec() - start; });
  ++num_sat_checks;
  ++num_final_sat_checks;
  sat_check_allowed = false;
  if (!try_fixings(Reach::far_short) && !try_fixings(Reach::far_thirds) && !try_fixings(Reach::far))
    return false;
  whole_model = searched != nullptr;
  return true;
}

void NaSolverInterface::drop_whole_model() {
  whole_model = false;
  searched = nullptr;
  satenv_model = false;
}

int NaSolverInterface::get_atom_value(const Term_* atom) {
  if (!whole_model || !satenv_model || satenv == nullptr) return -1;
  try {
    const Term_* v = satenv->get_model_value(substitute_proxies(atom));
    return v == term_manager->get_true_term() ? 1 : v == term_manager->get_false_term() ? 0 : -1;
  } catch (const na::SubEnvironment::model_error&) {
    return -1;
  }
}

bool NaSolverInterface::has_real_product() const {
  const Type* int_type = term_manager->get_int_type();
  return std::any_of(product_map.begin(), product_map.end(), [&](const auto& entry) {
    return TermManager::type_of(entry.first->get_child(0)) != int_type ||
           TermManager::type_of(entry.first->get_child(1)) != int_type;
  });
}

bool NaSolverInterface::try_fixings(Reach reach) {
  if (satenv != nullptr)
    satenv->reset_assertions();
  else
    init_satenv();
  satenv->set_termination_test(termination_test);
  proxy_map.clear();
  TermManager& tm = *term_manager;
  std::vector<const Term_*> conds;
  auto implies = [&](const Term_* a, const Term_* b) {
    conds.push_back(tm.make_or(tm.make_not(a), b));
  };
  // A factor fixed at a value is a Boolean selector of its own, which bounds
  // the factor to the value from both sides; each product of the factor
  // then equals the value times the other factor (two bounds on one row).
  // A false selector says nothing, so the sub-search never has to keep a
  // factor off a value: equality atoms set false asked the simplex for
  // x != c, and the cases of those disequalities took most of its pivots.
  // Where another theory reads a product (an array index, a function's
  // argument), the equality atoms stay the selectors: the other theories
  // see the fixed values as equalities of their own.
  const bool by_atoms = std::any_of(product_map.begin(), product_map.end(), [](const auto& entry) {
    return entry.second.read_by_other_theories;
  });
  std::unordered_map<std::string, const Term_*> selectors;
  auto bounds_under = [&](const Term_* s, const Term_* l, const Term_* r) {
    if (by_atoms) {
      implies(s, tm.make_equal(l, r));
      return;
    }
    implies(s, tm.make_leq(l, r));
    implies(s, tm.make_leq(r, l));
  };
  auto fixed_at = [&](const Term_* x, const QNumber& c) {
    if (by_atoms) return tm.make_equal(x, tm.make_number(c));
    const std::string name = ".{na-fsel}" + std::to_string(x->get_id()) + "=" + c.to_str();
    auto [it, fresh] = selectors.emplace(name, nullptr);
    if (fresh) {
      it->second = tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
      bounds_under(it->second, x, tm.make_number(c));
    }
    return it->second;
  };
  for (const Term_* p : keys_by_id(product_map)) {
    const Term_* v = make_proxy(p, "{na-fmul}");
    proxy_map[p] = v;
    const Term_* x = p->get_child(0);
    const Term_* y = p->get_child(1);
    QNumber a, b;
    if (!get_value(x, a, true) || !get_value(y, b, true)) {
      log(2, NA) << "check_sat: failure to get model value for [" << p->get_id() << "] " << p
                 << endlog;
      return false;
    }
    // One of the factors takes one of its values (with 0, 1 and -1).
    const Term_* dom = tm.get_false_term();
    auto fix_factor = [&](const Term_* f, const Term_* other, std::vector<QNumber> values) {
      values.insert(values.begin(), {QNumber(0), QNumber(1), QNumber(-1)});
      for (const QNumber& c : values) {
        const Term_* s = fixed_at(f, c);
        bounds_under(s, v, tm.make_times(tm.make_number(c), other));
        dom = tm.make_or(dom, s);
      }
    };
    fix_factor(x, y, fixing_values(x, a, reach));
    if (x != y) fix_factor(y, x, fixing_values(y, b, reach));
    conds.push_back(dom);
  }
  for (const Term_* d : keys_by_id(division_set))
    proxy_map[d] = make_proxy(d, "{na-fdiv}");
  const bool verbose = logger->verbosity >= 4;
  const bool whole = is_far(reach) && searched != nullptr;
  if (whole)
    for (const Term_* g : *searched)
      satenv->assert_formula(substitute_proxies(g));
  for (TheoryLit l : assumed_lits) {
    if (whole) break;
    if (is_far(reach) && own_atoms.count(l.atom()) != 0) continue;
    const Term_* f = substitute_proxies(l.negated() ? tm.make_not(l.atom()) : l.atom());
    if (verbose) log(4, NA) << "adding constraint: " << f << endlog;
    satenv->assert_formula(f);
  }
  for (TheoryEq* e : assumed_eqs) {
    if (whole) break;
    const Term_* f = substitute_proxies(tm.make_equal(e->lhs, e->rhs));
    if (verbose) log(4, NA) << "adding theory eq: " << f << endlog;
    satenv->assert_formula(f);
  }
  for (const Term_* c : conds) {
    const Term_* f = substitute_proxies(c);
    if (verbose) log(4, NA) << "adding cond: " << f << endlog;
    satenv->assert_formula(f);
  }
  before_satenv_check();
  const int r = satenv->check();
  log(2, NA) << "check_sat"
             << (reach == Reach::model  ? ": "
                 : reach == Reach::near ? " (wider values): "
                                        : " (far values): ")
             << (r == 1 ? "ok!" : "fail") << endlog;
  return r == 1;
}

} // namespace qrx
