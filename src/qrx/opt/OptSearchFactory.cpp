/*
 * Builds optimum searches along one path. Each maker of a search ends in do_make_optsearch, which
 * sorts the term's type into a theory class, lets start() tie a cost constant to the term, works
 * out the range or ideal value that the theory's objective needs, and wraps that objective in the
 * matching search. The min-max makers first reduce their list to one bounding constant and its
 * constraints, then take the same path. The only state that changes between calls in the factory
 * itself is the partial-model handler, which reaches just the searches made after it was set.
 */
#include "qrx/opt/OptSearchFactory.h"

#include "qrx/infrastructure/Exception.h"
#include "qrx/opt/BvOptSearch.h"
#include "qrx/opt/FpOptSearch.h"
#include "qrx/opt/LaOptSearch.h"
#include "qrx/opt/OptEnvironment.h"
#include "qrx/preprocessing/ToplevelPropagator.h"

namespace qrx::opt {

OptSearchFactory::OptSearchFactory(OptEnvironment* env) : env_(env), tm_(env->get_term_manager()) {}

// Int and Real are recognised by pointer, so t must come from the term manager of this
// environment.
OptSearchFactory::type_class OptSearchFactory::classify(const Type* t) const {
  if (t == tm_->get_real_type() || t == tm_->get_int_type()) return ARITHMETIC;
  if (tm_->is_bv_type(t)) return BITVECTOR;
  if (tm_->is_fp_type(t)) return FLOATINGPOINT;
  return UNSUPPORTED;
}

OptSearch* OptSearchFactory::make_minimize(const Term_* t, const std::string& id, bool is_signed) {
  return do_make_optsearch(Objective::MINIMIZE, t, id, is_signed, tm_->get_true_term());
}

OptSearch* OptSearchFactory::make_maximize(const Term_* t, const std::string& id, bool is_signed) {
  return do_make_optsearch(Objective::MAXIMIZE, t, id, is_signed, tm_->get_true_term());
}

const Term_* OptSearchFactory::make_cost_var(const Type* type, const std::string& id) {
  // A caller's id becomes the name as it stands; only generated names draw on the counter.
  if (!id.empty()) return tm_->make_constant(tm_->make_symbol(id, type));
  // Numbered by the environment's counter; a term manager shared with
  // another environment may know the name already.
  const std::string name = ".cost" + std::to_string(env_->get_services().names.cost++);
  return tm_->make_constant(tm_->make_unique_symbol(name, type));
}

// The added equation c = t gives both candidates for the cost the same value in every model, so
// the choice below changes only the term that is measured. With an empty id and the counter at 0,
// an Int x + y is measured on .cost0 and a plain Int x on x itself. For bit-vectors and floats it
// is the other way round: a compound term is measured directly, a plain x through .cost0.
void OptSearchFactory::start(const Term_* t, const std::string& id, const Term_* constraint,
                             bool cost_is_term, const Term_** cost, const Term_** full_constraint) {
  const Term_* c = make_cost_var(TermManager::type_of(t), id);
  *full_constraint = tm_->make_and(constraint, tm_->make_equal(c, t));
  const bool declared = tm_->is_constant(t->get_symbol());
  // Arithmetic objectives are measured on the term itself when it is a
  // declared constant; the others on the cost constant in that case.
  *cost = cost_is_term ? (declared ? t : c) : (declared ? c : t);
  // Both terms must survive preprocessing because the objective refers to them. The two calls name
  // the same term when t is its own cost.
  if (ToplevelPropagator* p = env_->get_toplevel_propagator()) {
    p->set_protected(t);
    p->set_protected(*cost);
  }
}

// The type is classified before start() runs, so an unsupported type throws without using up a
// cost name. In each supported case start() has to come first, since the objective's constructor
// takes the cost term and constraint it fills in.
OptSearch* OptSearchFactory::do_make_optsearch(int goal, const Term_* t, const std::string& id,
                                               bool is_signed, const Term_* constraint) {
  OptSearch* s = nullptr;
  switch (classify(TermManager::type_of(t))) {
  case ARITHMETIC: {
    const Term_* cost = nullptr;
    const Term_* k = nullptr;
    start(t, id, constraint, true, &cost, &k);
    s = new LaOptSearch(env_, new LaObjective(goal, t, cost, k));
    break;
  }
  case BITVECTOR: {
    const Term_* cost = nullptr;
    const Term_* k = nullptr;
    start(t, id, constraint, false, &cost, &k);
    unsigned long w = 0;
    tm_->is_bv_type(TermManager::type_of(t), &w);
    QNumber two_w;
    BVNumber::pow2(w, two_w);
    const QNumber half = two_w / QNumber(2);
    // Both bounds are exclusive, one step outside the representable values. For width 4, two_w is
    // 16 and half is 8: unsigned values 0 to 15 give (-1, 16), signed values -8 to 7 give (-9, 8).
    const QNumber lower = is_signed ? -half - QNumber(1) : QNumber(-1);
    const QNumber upper = is_signed ? half : two_w;
    QNumber ideal = goal == Objective::MAXIMIZE ? upper - QNumber(1) : lower + QNumber(1);
    // The ideal is kept as an unsigned bit pattern. Minimising a signed 4-bit term gives -9 + 1 =
    // -8, stored as 8 (binary 1000); the other goals already yield a non-negative number, such as
    // 7 for signed maximisation.
    if (ideal.sign() < 0) ideal += two_w;
    s = new BvOptSearch(env_, new BvObjective(goal, t, cost, k, is_signed, static_cast<unsigned>(w),
                                              lower, upper, ideal));
    break;
  }
  case FLOATINGPOINT: {
    const Term_* cost = nullptr;
    const Term_* k = nullptr;
    start(t, id, constraint, false, &cost, &k);
    unsigned long e = 0, m = 0;
    tm_->is_fp_type(TermManager::type_of(t), &e, &m);
    const IEEEFloat::format f(e, m);
    // The finite end of the goal's direction.
    IEEEFloat ideal(f, IEEEFloat::ROUND_NEAREST_EVEN);
    const bool maximize = goal == Objective::MAXIMIZE;
    // Starting at the infinity in the goal's direction and moving one representable value back
    // reaches the largest finite magnitude for any exponent and significand width.
    ideal.self_inf(!maximize);
    ideal.next_representable(!maximize);
    s = new FpOptSearch(env_, new FpObjective(goal, t, cost, k, f, ideal.get_bits()));
    break;
  }
  case UNSUPPORTED:
    throw Exception("unsupported objective type");
  }
  if (partial_handler_ != nullptr) s->set_partial_model_handler(partial_handler_);
  return s;
}

// Walks the list once, widening as it goes: Int, Real, Int starts at Int, becomes Real at the
// second term and accepts the third as a subtype. An empty list returns type unchanged.
const Type* OptSearchFactory::common_type(const Type* type,
                                          const std::vector<const Term_*>& terms) const {
  for (const Term_* t : terms) {
    const Type* tt = TermManager::type_of(t);
    if (tm_->is_subtype(tt, type)) continue;
    if (tt != tm_->get_real_type()) return nullptr;
    type = tt;
  }
  return type;
}

bool OptSearchFactory::have_compatible_type(const Type* type,
                                            const std::vector<const Term_*>& terms) const {
  return common_type(type, terms) != nullptr;
}

// The constraints bound m from one side only; the goal does the rest. For minmax over values 3 and
// 5, m must be at least 5 and minimising brings it down to exactly 5. For maxmin, m is at most 3
// and maximising lifts it to 3.
OptSearch* OptSearchFactory::make_minmax_like(const std::vector<const Term_*>& terms,
                                              const std::string& id, bool is_signed, bool minmax) {
  const char* stem = minmax ? "minmax" : "maxmin";
  // This test has to precede the read of terms[0].
  if (terms.empty()) throw Exception(std::string(stem) + " objective: empty list of terms");
  const Type* r = common_type(TermManager::type_of(terms[0]), terms);
  if (r == nullptr)
    throw Exception(std::string(stem) + " terms must have the same type: use conversion operators");
  const Term_* m = tm_->make_constant(tm_->make_unique_symbol(stem, r));
  const Term_* k = tm_->get_true_term();
  for (const Term_* t : terms) {
    const Term_* a = minmax ? t : m;
    const Term_* b = minmax ? m : t;
    const Term_* le;
    // Signedness matters for bit-vectors alone, where the same bits order differently: 1000 is 8
    // unsigned but -8 signed.
    if (tm_->is_bv_type(r))
      le = is_signed ? tm_->make_bv_sle(a, b) : tm_->make_bv_ule(a, b);
    else if (tm_->is_fp_type(r))
      le = tm_->make_fp_le(a, b);
    else
      le = tm_->make_leq(a, b);
    k = tm_->make_and(k, le);
  }
  return do_make_optsearch(minmax ? Objective::MINIMIZE : Objective::MAXIMIZE, m, id, is_signed, k);
}

OptSearch* OptSearchFactory::make_minmax(const std::vector<const Term_*>& terms,
                                         const std::string& id, bool is_signed) {
  return make_minmax_like(terms, id, is_signed, true);
}

OptSearch* OptSearchFactory::make_maxmin(const std::vector<const Term_*>& terms,
                                         const std::string& id, bool is_signed) {
  return make_minmax_like(terms, id, is_signed, false);
}

} // namespace qrx::opt
