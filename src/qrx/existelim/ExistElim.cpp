// The entry points of existential elimination: preparation of the formula
// (constraint encoding, top-level propagation, equality splitting), the
// sub-environment, the choice of algorithm and the final simplification.
#include "qrx/existelim/ExistElim.h"

#include "qrx/dpll/DpllSolver.h"
#include "qrx/encoders/ConstraintEncoder.h"
#include "qrx/env/Environment.h"
#include "qrx/existelim/FMElim.h"
#include "qrx/existelim/FormulaSimplifier.h"
#include "qrx/existelim/TermDagWalk.h"
#include "qrx/existelim/VtsExistElim.h"
#include "qrx/infrastructure/Logger.h"
#include "qrx/preprocessing/ToplevelPropagator.h"
#include "qrx/simplification/NNFGenerator.h"
#include "qrx/simplification/PolarityChecker.h"
#include "qrx/terms/SubtermWalk.h"
#include "qrx/terms/TermManager.h"
#include "qrx/terms/TermWalk.h"

#include <memory>

namespace qrx::existelim {

ExistElimCallback::ExistElimCallback(TermManager& mgr, Logger& logger, Projection& projection,
                                     BoolSimplifier* simplifier, std::int32_t model_limit)
    : mgr_(mgr), logger_(logger), result_(mgr.get_false_term()), projection_(projection),
      simplifier_(simplifier), model_limit_(model_limit) {}

bool ExistElimCallback::operator()(const std::vector<TheoryLit>& model) const {
  ++model_count_;
  logger_("EXISTELIM") << loglevel(4) << "; projecting model: " << model_count_ << "..." << endlog;
  pending_.emplace_back();
  std::vector<TheoryLit>& clause = pending_.back();
  projection_(model, clause);
  const Term_* cube = mgr_.get_true_term();
  for (TheoryLit& l : clause) {
    cube = mgr_.make_and(cube, l.negated() ? mgr_.make_not(l.atom()) : l.atom());
    l = ~l;
  }
  result_ = mgr_.make_or(result_, cube);
  if (simplifier_ != nullptr) result_ = (*simplifier_)(result_);
  if (model_limit_ > 0 && model_limit_ == model_count_) return false;
  return result_->get_symbol() != mgr_.get_true_term()->get_symbol();
}

void ExistElimCallback::get_new_clause(std::vector<TheoryLit>& out) const {
  out = std::move(pending_.front());
  pending_.pop_front();
}

int VarsCollector::visit(const Term_* t, bool pre) {
  if (!pre && mgr_.is_constant(t->get_symbol())) vars_.insert(t);
  return TermDagWalk::PROCESS;
}

bool EqSplitter::occurs_negatively(const Term_* atom) const {
  return polarity_ == nullptr || (*polarity_)(atom) != 2;
}

int EqSplitter::visit(const Term_* t, bool pre) {
  if (!pre) return TermDagWalk::PROCESS;
  if (TermManager::type_of(t) != mgr_.get_bool_type()) return TermDagWalk::SKIP;
  if (mgr_.is_equality(t->get_symbol()) &&
      mgr_.is_subtype(TermManager::type_of(t->get_child(0)), mgr_.get_real_type()) &&
      occurs_negatively(t)) {
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    lemmas_.push_back(mgr_.make_or(
        t, mgr_.make_or(mgr_.make_not(mgr_.make_leq(b, a)), mgr_.make_not(mgr_.make_leq(a, b)))));
  }
  return TermDagWalk::PROCESS;
}

namespace {

ConstraintEncoder::config encoder_config() {
  ConstraintEncoder::config c;
  c.interpolation_ite_elimination = true;
  c.ite_simplification = true;
  c.ite_minimization = false;
  c.ite_minimization_call_limit = 0;
  c.bv_div_by_zero_uf = false;
  c.fp_minmax_zero_uf = false;
  c.times_zero_line = false;
  c.div_by_zero_uf = true;
  c.fp_to_bv_overflow_uf = true;
  return c;
}

void disable_other_theories(Configuration& c) {
  c.preprocessor.toplevel_propagation = false;
  c.theory.euf.enabled = false;
  c.theory.arr.enabled = false;
  c.theory.bv.enabled = false;
  c.theory.fp.enabled = false;
}

bool is_number(const TermManager& mgr, const Term_* t) {
  return mgr.is_number(t->get_symbol());
}

// Whether the symbol at the top of t is one of linear arithmetic (a product
// or a quotient with a number) or of the Boolean structure over it.
bool linear_or_boolean(const TermManager& mgr, const Term_* t) {
  const Symbol* s = t->get_symbol();
  const Type* type = TermManager::type_of(t);
  const bool arithmetic = type == mgr.get_int_type() || type == mgr.get_real_type();
  if (t->get_arity() == 0 && (mgr.is_number(s) || mgr.is_constant(s)))
    return arithmetic || type == mgr.get_bool_type();
  switch (mgr.get_tag(s)) {
  case SymbolTag::TRUE:
  case SymbolTag::FALSE:
  case SymbolTag::AND:
  case SymbolTag::OR:
  case SymbolTag::NOT:
  case SymbolTag::IFF:
  case SymbolTag::PLUS:
  case SymbolTag::FLOOR:
  case SymbolTag::LEQ:
  case SymbolTag::EQ:
  case SymbolTag::ITE:
  case SymbolTag::INT_MOD_CONGR:
    return true;
  case SymbolTag::TIMES:
    return is_number(mgr, t->get_child(0)) || is_number(mgr, t->get_child(1));
  case SymbolTag::DIVIDE:
    return is_number(mgr, t->get_child(1));
  default:
    return false;
  }
}

// Refuses a formula with a symbol outside linear arithmetic and Booleans
// (an uninterpreted function, a non-linear product, another theory): the
// eliminations are neither exact nor sure to end there. Answers whether the
// formula holds a congruence.
bool require_linear_arithmetic(const TermManager& mgr, const Term_* formula) {
  const Term_* outside = nullptr;
  bool congruence = false;
  walk_subterms({formula}, [&](const Term_* u) {
    if (outside == nullptr && !linear_or_boolean(mgr, u)) outside = u;
    congruence = congruence || mgr.get_tag(u->get_symbol()) == SymbolTag::INT_MOD_CONGR;
    return outside == nullptr;
  });
  if (outside != nullptr)
    throw Exception("existential elimination: the formula is not over linear arithmetic and "
                    "Booleans (" +
                    outside->to_shallow_str() + ")");
  return congruence;
}

// Whether t is a congruence between sums of constants times numbers, which
// the encoder leaves as it is.
bool plain_congruence(const TermManager& mgr, const Term_* t) {
  if (!mgr.is_int_modular_congruence(t->get_symbol())) return false;
  bool plain = true;
  walk_subterms({t->get_child(0), t->get_child(1)}, [&](const Term_* u) {
    const SymbolTag::tag tag = mgr.get_tag(u->get_symbol());
    plain = plain && (u->get_arity() == 0 || tag == SymbolTag::PLUS || tag == SymbolTag::TIMES);
    return plain;
  });
  return plain;
}

// Moves the plain congruences among the conjuncts of f to out and answers
// the conjunction of the others; f itself when there are none.
const Term_* set_aside_congruences(TermManager& mgr, const Term_* f,
                                   std::vector<const Term_*>& out) {
  std::vector<const Term_*> rest;
  std::vector<const Term_*> stack{f};
  hsh::HashSet<const Term_*> seen;
  while (!stack.empty()) {
    const Term_* t = stack.back();
    stack.pop_back();
    if (!seen.insert(t).second) continue;
    if (mgr.get_tag(t->get_symbol()) == SymbolTag::AND) {
      for (std::uint64_t i = t->get_arity(); i-- > 0;)
        stack.push_back(t->get_child(i));
    } else if (plain_congruence(mgr, t)) {
      out.push_back(t);
    } else {
      rest.push_back(t);
    }
  }
  if (out.empty()) return f;
  const Term_* r = mgr.get_true_term();
  for (const Term_* t : rest)
    r = mgr.make_and(r, t);
  return r;
}

} // namespace

ExistElimModelCache::ExistElimModelCache(TermManager& mgr)
    : mgr_(mgr), encoder_(std::make_unique<ConstraintEncoder>(mgr, encoder_config(), nullptr)),
      nnf_(std::make_unique<NNFGenerator>(mgr)) {}

ExistElimModelCache::~ExistElimModelCache() = default;

bool ExistElimModelCache::linear_without_congruences(const Term_* f) {
  const TermManager& mgr = mgr_;
  if (mgr.maker_state_changed(&linear_state_)) linear_.clear();
  bool ok = true;
  TermWalk walk(marks_);
  walk.run(
      f, [&](const Term_* t) { return ok && linear_.count(t) == 0; },
      [&](const Term_* t) {
        if (!ok || linear_.count(t) != 0) return;
        ok = linear_or_boolean(mgr, t) && mgr.get_tag(t->get_symbol()) != SymbolTag::INT_MOD_CONGR;
        if (ok) linear_.insert(t);
      });
  return ok;
}

const Term_* exist_elim(TermManager& mgr, Logger& logger, const Term_* formula,
                        std::vector<const Term_*> vars, ExistElimAlgorithm algorithm,
                        ExistElimOptions options) {
  require_linear_arithmetic(mgr, formula);
  ConstraintEncoder encoder(mgr, encoder_config(), nullptr);
  formula = encoder(formula);
  for (const Term_* c : encoder.get_last_added_constants())
    vars.push_back(c);

  const Term_* shortcut = nullptr;
  if (options.preprocess_propagation) {
    hsh::HashSet<const Term_*> remaining;
    VarsCollector collector(mgr, remaining);
    TermDagWalk(mgr.get_visit_marks()).run(collector, formula);
    for (const Term_* v : vars)
      remaining.erase(v);
    ToplevelPropagator prop(mgr, nullptr, false, true, true);
    for (const Term_* v : remaining)
      prop.set_protected(v);
    formula = prop(formula, -1);
    bool all = true;
    for (const Term_* v : vars)
      if (!prop.is_substituted(v)) {
        all = false;
        break;
      }
    if (all) shortcut = formula;
  }

  if (algorithm != VTS) {
    std::vector<bool> marks;
    EqSplitter splitter(mgr, nullptr);
    TermDagWalk(marks).run(splitter, formula);
    for (const Term_* lemma : splitter.get_result())
      formula = mgr.make_and(formula, lemma);
  }

  if (formula->get_symbol() == mgr.get_true_term()->get_symbol() ||
      formula->get_symbol() == mgr.get_false_term()->get_symbol())
    return formula;
  if (shortcut != nullptr) return shortcut;

  Configuration config;
  config.theory.la.split_rat_eq = true;
  if (options.minimize_models) config.dpll.allsat_minimize_model = true;
  disable_other_theories(config);
  config.dpll.remove_satisfied_clauses = false;
  auto env = std::make_unique<Environment>(&config, &mgr, true);

  AigBoolSimplifier aig(mgr);
  BoolSimplifier* simplifier = options.aig_simplify ? &aig : nullptr;

  switch (algorithm) {
  case FM: {
    FMElim fm(mgr, logger, formula, vars, false, options.split_equalities);
    env->assert_formula(formula);
    ExistElimCallback callback(mgr, logger, fm, simplifier, options.model_limit);
    try {
      env->allsat(callback, {}, l_Undef);
    } catch (const DpllSolver::interrupted&) {
    }
    formula = callback.get_result();
    break;
  }
  case VTS: {
    VtsExistElim vts(*env, logger, formula, vars, simplifier);
    formula = vts();
    break;
  }
  default:
    throw Exception("unknown algorithm!", true);
  }

  if (options.simplify_result) formula = FormulaSimplifier(mgr, logger, simplifier)(formula);
  return formula;
}

const Term_* exist_elim_model(TermManager& mgr, Logger& logger, const Term_* formula,
                              const std::vector<const Term_*>& vars,
                              const hsh::HashMap<const Term_*, const Term_*>& model,
                              ExistElimModelCache* cache) {
  // The encoder would turn each congruence into a disjunction over new
  // constants, and the projection of a formula that is no conjunction takes
  // the general road. Those that hold for every value (those of earlier
  // projections among them) are dropped; those that are conjuncts are left
  // to the elimination, which keeps the residues of the model as it does
  // for the congruences it makes itself.
  if (cache != nullptr && &cache->get_manager() != &mgr)
    throw Exception("existential elimination: the cache belongs to another term manager", true);
  std::vector<const Term_*> congruences;
  const bool known_linear = cache != nullptr && cache->linear_without_congruences(formula);
  if (!known_linear && require_linear_arithmetic(mgr, formula)) {
    formula = reduce_congruences(mgr, formula);
    formula = set_aside_congruences(mgr, formula, congruences);
  }
  // A caller's encoder keeps what it learnt of earlier formulas.
  std::unique_ptr<ConstraintEncoder> own;
  if (cache == nullptr) own = std::make_unique<ConstraintEncoder>(mgr, encoder_config(), nullptr);
  ConstraintEncoder& encoder = cache != nullptr ? cache->get_encoder() : *own;
  formula = encoder(formula);
  std::vector<const Term_*> added(encoder.get_last_added_constants().begin(),
                                  encoder.get_last_added_constants().end());
  for (const Term_* c : congruences)
    formula = mgr.make_and(formula, c);
  Configuration config;
  disable_other_theories(config);
  config.model_generation = true;
  // The model must satisfy the formula: the projection under a model that
  // falsifies it would be false in that model. The check also gives the
  // values of the constants that the encoding introduced. Without such
  // constants the substituted formula usually simplifies to a truth value,
  // and a solver check is only needed when it does not.
  TermManager::TermMap subst = model;
  const Term_* instance = mgr.substitute(formula, subst, mgr.get_visit_marks(), false);
  if (instance == mgr.get_false_term()) throw Exception("bad model for formula", true);
  std::unique_ptr<Environment> env;
  if (instance != mgr.get_true_term() || !added.empty()) {
    env = std::make_unique<Environment>(&config, &mgr, true);
    env->assert_formula(instance);
    if (env->check() != 1) throw Exception("bad model for formula", true);
  }
  std::vector<const Term_*> all_vars = vars;
  hsh::HashMap<const Term_*, const Term_*> full = model;
  for (const Term_* c : added) {
    all_vars.push_back(c);
    full[c] = env->get_model_value(c);
  }
  env.reset();
  VtsExistElim vts(mgr, logger, formula, all_vars, nullptr);
  if (cache != nullptr) vts.set_nnf_generator(&cache->get_nnf_generator());
  return vts(full);
}

} // namespace qrx::existelim
