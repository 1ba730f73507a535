/*
 * Walks a formula, hands each term to the encoder filed under the tag of its symbol and gathers
 * the constraints these produce. There are two ways in: operator() returns the formula conjoined
 * with the constraints, encode() appends them to a vector of the caller. Both begin with
 * begin_call(), which drops cached facts the term manager may have invalidated, and then simplify
 * if-then-else terms before the walk. With interpolation_ite_elimination set, the kept terms are
 * finally replaced by fresh constants. The encoders are owned here and live in a map with one slot
 * per tag.
 */
#include "qrx/encoders/ConstraintEncoder.h"

#include "qrx/encoders/ArithEncoders.h"
#include "qrx/encoders/BoolArgEncoder.h"
#include "qrx/encoders/BvFpEncoders.h"
#include "qrx/encoders/TermIteEncoder.h"
#include "qrx/encoders/TranscendentalEncoders.h"
#include "qrx/itp/AtomClassifier.h"
#include "qrx/terms/TermWalk.h"

#include <string>

namespace qrx {

// The chain owns the encoders added to it.
ConstraintEncoder::chain_enc::~chain_enc() {
  for (enc_fun* e : encoders_)
    delete e;
}

bool ConstraintEncoder::chain_enc::operator()(TermManager& mgr, const Term_* t, const Term_*& out,
                                              std::vector<const Term_*>& side, TermSet& added) {
  bool result = false;
  const Term_* current = t;
  for (enc_fun* e : encoders_) {
    out = nullptr;
    // The encoder is called before result is consulted, so an earlier success does not skip it;
    // stopping early is decided only by the test on apply_all_.
    result = (*e)(mgr, current, out, side, added) || result;
    if (out != nullptr) current = out;
    if (result && !apply_all_) break;
  }
  return result;
}

void ConstraintEncoder::chain_enc::forget() {
  for (enc_fun* e : encoders_)
    e->forget();
}

ConstraintEncoder::ConstraintEncoder(TermManager& mgr, const config& cfg, RewriteStack* stack)
    : mgr_(mgr), config_(cfg), stack_(stack) {
  ite_encoder_ = new TermIteEncoder(mgr, cfg.ite_minimization, cfg.ite_minimization_call_limit,
                                    cfg.ite_simplification);
  file(ite_encoder_);
  file(new IntModCongrEncoder());
  file(new FloorEncoder());
  if (cfg.times_zero_line) {
    // A tag has a single slot, so the two product encoders are joined in a chain; filed one after
    // the other, the second would delete the first.
    auto* chain = new chain_enc(SymbolTag::TIMES, false);
    chain->add(new TimesIteEncoder());
    chain->add(new TimesZeroLineEncoder());
    file(chain);
  } else {
    file(new TimesIteEncoder());
  }
  file(new DivideEncoder(cfg.div_by_zero_uf));
  file(new IntToBvEncoder());
  file(new IntFromBvEncoder(SymbolTag::INT_FROM_UBV));
  file(new IntFromBvEncoder(SymbolTag::INT_FROM_SBV));
  file(new LogEncoder());
  if (cfg.fp_to_bv_overflow_uf) {
    file(new FpToBvEncoder(SymbolTag::FP_TO_SBV));
    file(new FpToBvEncoder(SymbolTag::FP_TO_UBV));
  }
  if (cfg.bv_div_by_zero_uf)
    for (SymbolTag::tag tag :
         {SymbolTag::BV_UDIV, SymbolTag::BV_SDIV, SymbolTag::BV_UREM, SymbolTag::BV_SREM})
      file(new BvDivEncoder(tag));
  if (cfg.fp_minmax_zero_uf) {
    file(new FpMinMaxEncoder(SymbolTag::FP_MIN));
    file(new FpMinMaxEncoder(SymbolTag::FP_MAX));
  }
  file(new PowEncoder());
  file(new ASinEncoder());
  if (cfg.bool_function_args) file(new BoolArgEncoder());
}

ConstraintEncoder::~ConstraintEncoder() {
  for (auto& [tag, e] : encoders_)
    delete e;
}

// Takes ownership of e and deletes any encoder already filed under its tag, so pointers to the old
// one become invalid.
void ConstraintEncoder::file(enc_fun* e) {
  enc_fun*& slot = encoders_[static_cast<int>(e->get_tag())];
  delete slot;
  slot = e;
}

void ConstraintEncoder::set_termination_test(const TerminationTest* test) {
  termination_test_ = test;
  ite_encoder_->set_termination_test(test);
}

void ConstraintEncoder::reset(RewriteStack* stack) {
  auto* fresh = new TermIteEncoder(mgr_, config_.ite_minimization,
                                   config_.ite_minimization_call_limit, config_.ite_simplification);
  fresh->set_termination_test(termination_test_);
  // Filing deletes the previous if-then-else encoder, so ite_encoder_ has to be redirected before
  // it is used again. The termination test is passed on because the new encoder does not have it.
  file(fresh);
  ite_encoder_ = fresh;
  replacements_.clear();
  private_marks_.clear();
  added_constants_.clear();
  call_added_ = TermSet();
  clean_.clear();
  side_constraints_.clear();
  to_abstract_.clear();
  stack_ = stack;
}

// Returns whether the encoder had any effect on t. The flag of the encoder is not enough for this:
// division, for example, adds constraints and still returns false, so the sizes before and after
// are compared as well.
bool ConstraintEncoder::visit(const Term_* t) {
  auto it = encoders_.find(static_cast<int>(mgr_.get_tag(t->get_symbol())));
  if (it == encoders_.end()) return false;
  if (termination_test_ != nullptr) (*termination_test_)();
  const Term_* out = nullptr;
  const std::size_t sides = side_constraints_.size();
  const std::size_t constants = call_added_.size();
  const bool kept = (*it->second)(mgr_, t, out, side_constraints_, call_added_);
  // Only terms reported as kept are abstracted later; their constraints then speak about the
  // constant in their place.
  if (kept && config_.interpolation_ite_elimination) to_abstract_.push_back(t);
  if (out != nullptr) {
    replacements_[t] = out;
    if (stack_ != nullptr) stack_->push_rewrite(ConstrElimRewriteStep(t, out));
  }
  return kept || out != nullptr || side_constraints_.size() != sides ||
         call_added_.size() != constants;
}

void ConstraintEncoder::walk(const Term_* f, std::vector<bool>& marks) {
  acted_on_.clear();
  TermWalk w(marks);
  w.run(
      f,
      [&](const Term_* t) {
        // The subterms of a clean term are all clean: none to visit.
        if (clean_.count(t) != 0) return false;
        if (visit(t)) acted_on_.insert(t);
        return true;
      },
      [&](const Term_* t) {
        // A term becomes clean only if its encoder did nothing and all its children are clean,
        // which relies on the children being finished first. A term that was acted on thus keeps
        // all its ancestors out of clean_, so a later call descends to it again and can produce
        // its constraints anew.
        if (acted_on_.count(t) != 0 || clean_.count(t) != 0) return;
        for (std::uint64_t k = 0; k < t->get_arity(); ++k)
          if (clean_.count(t->get_child(k)) == 0) return;
        clean_.insert(t);
      });
  // call_added_ covers one call, added_constants_ gathers the constants over many.
  for (const Term_* c : call_added_)
    added_constants_.insert(c);
}

void ConstraintEncoder::begin_call() {
  abstracted_.clear();
  // The old count is saved first because the next call brings clean_state_ up to date.
  const std::uint64_t collections = clean_state_.collections;
  if (mgr_.maker_state_changed(&clean_state_)) {
    clean_.clear();
    // A collection may have freed the constants and symbols made before.
    if (clean_state_.collections != collections) {
      added_constants_.clear();
      for (auto& [tag, e] : encoders_)
        e->forget();
    }
  }
  if (!call_added_.empty()) call_added_ = TermSet();
}

const Term_* ConstraintEncoder::substitute(const Term_* t, const TermManager::TermMap& map) {
  if (map.empty()) return t;
  // The manager works on a copy, so the caller's map stays unchanged and can be applied to several
  // terms, as encode() does.
  TermManager::TermMap scratch = map;
  return mgr_.substitute(t, scratch, marks_, false);
}

TermManager::TermMap ConstraintEncoder::abstraction_map() {
  TermManager::TermMap map;
  abstracted_.clear();
  for (const Term_* u : to_abstract_) {
    const Term_* k = make_constr_const(u);
    map[u] = k;
    // The pairs stay available until the next call begins or another map is built.
    abstracted_.emplace_back(u, k);
    if (stack_ != nullptr) stack_->push_rewrite(ConstrElimRewriteStep(u, k));
  }
  return map;
}

const Term_* ConstraintEncoder::operator()(const Term_* f) {
  begin_call();
  f = ite_encoder_->simplify(f);
  replacements_.clear();
  side_constraints_.clear();
  to_abstract_.clear();
  walk(f, marks_);
  // Replacement comes before the constraints are conjoined. In the other order a constraint that
  // equates a term with its replacement would turn into a trivial equation and the definition
  // would be lost.
  f = substitute(f, replacements_);
  for (const Term_* c : side_constraints_)
    f = mgr_.make_and(f, c);
  side_constraints_.clear();
  if (!config_.interpolation_ite_elimination) return f;
  // Here the constraints are already part of f, so formula and constraints refer to the same fresh
  // constants.
  return substitute(f, abstraction_map());
}

const Term_* ConstraintEncoder::encode(const Term_* f, std::vector<const Term_*>* v) {
  begin_call();
  f = ite_encoder_->simplify(f);
  side_constraints_.clear();
  to_abstract_.clear();
  walk(f, private_marks_);
  // Entries the caller already had in v lie before old_end and are left untouched by the
  // abstraction below.
  const std::size_t old_end = v->size();
  v->insert(v->end(), side_constraints_.begin(), side_constraints_.end());
  side_constraints_.clear();
  if (config_.interpolation_ite_elimination) {
    const TermManager::TermMap map = abstraction_map();
    f = substitute(f, map);
    for (std::size_t k = old_end; k < v->size(); ++k)
      (*v)[k] = substitute((*v)[k], map);
  }
  return f;
}

// The name comes from the term id, plus the current group if a classifier is set, as in
// .constr42@1 for id 42 in group 1; the same term in another group therefore gets another
// constant. The constant is entered into both sets directly because the walk has already merged
// its own additions by the time this runs.
const Term_* ConstraintEncoder::make_constr_const(const Term_* t) {
  std::string name = ".constr" + std::to_string(t->get_id());
  if (classifier_ != nullptr) name += "@" + std::to_string(classifier_->current_group);
  const Term_* k = mgr_.make_constant(mgr_.make_symbol(name, TermManager::type_of(t)));
  added_constants_.insert(k);
  call_added_.insert(k);
  return k;
}

} // namespace qrx
