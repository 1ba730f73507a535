// The weighted sums of refutations made of hypotheses and combinations
// alone. In mode 0 the interpolant of such a refutation is the atom of its
// A hypotheses' summaries summed under their multipliers from the root,
// whatever the order in which the combinations join them (a join sums
// summaries, and the root's list is summed whole): the sum of each atom's
// hypotheses is made once, and each colouring adds or takes away the atoms
// that changed side since the last one.
#include "qrx/la/Interpolator.h"

#include <cstddef>
#include <typeinfo>

namespace qrx::la {

namespace {

void add_scaled(Equation& to, const Equation& e, const QNumber& k) {
  for (const Equation::VarCoeff& m : e.monomials())
    to.add_monomial(m.coeff * k, m.var);
  if (const QNumber* c = e.get_constant(); c != nullptr) to.add_constant(*c * k);
}

class SummedCombination final : public SummedLemma {
public:
  SummedCombination(Interpolator* owner, std::vector<const Term_*> atoms,
                    std::vector<Equation> weights, std::vector<std::size_t> hyps,
                    std::vector<Equation> own_summaries)
      : owner_(owner), atoms_(std::move(atoms)), weights_(std::move(weights)),
        hyps_(std::move(hyps)), own_(std::move(own_summaries)), on_a_(atoms_.size(), 0) {}

  const std::vector<const Term_*>& atoms() const override { return atoms_; }

  const Term_* interpolant(const std::vector<char>& on_a) override {
    if (on_a.size() != atoms_.size())
      throw Interpolator::error("a colouring of another lemma's atoms");
    for (std::size_t i = 0; i < atoms_.size(); ++i) {
      if ((on_a[i] != 0) == (on_a_[i] != 0)) continue;
      on_a_[i] = on_a[i] != 0 ? 1 : 0;
      add_scaled(sum_, weights_[i], on_a_[i] != 0 ? one_ : minus_one_);
      hyps_on_a_ = on_a_[i] != 0 ? hyps_on_a_ + hyps_[i] : hyps_on_a_ - hyps_[i];
      term_ = nullptr;
    }
    if (term_ != nullptr) return term_;
    // A single A hypothesis leaves the root's list with its own summary,
    // whatever the multipliers above it.
    const Equation* e = &sum_;
    if (hyps_on_a_ == 1)
      for (std::size_t i = 0; i < atoms_.size(); ++i)
        if (on_a_[i] != 0 && hyps_[i] == 1) e = &own_[i];
    term_ = owner_->build_leq_term(e, true);
    return term_;
  }

private:
  Interpolator* owner_;
  std::vector<const Term_*> atoms_;
  // Per atom: its hypotheses summed under their multipliers, how many
  // hypothesis nodes it has, and the summary of the one when it has one.
  std::vector<Equation> weights_;
  std::vector<std::size_t> hyps_;
  std::vector<Equation> own_;
  // The colouring of the last call, its sum, the hypotheses on A and the
  // term (null: to be built).
  std::vector<char> on_a_;
  Equation sum_;
  std::size_t hyps_on_a_ = 0;
  const Term_* term_ = nullptr;
  const QNumber one_{1};
  const QNumber minus_one_{-1};
};

} // namespace

std::unique_ptr<SummedLemma> Interpolator::summed_lemma(proof::Proof* proof) {
  if (mode != SINGLE_SUMMARY_FROM_A || proof == nullptr) return nullptr;
  // The nodes, each once, and how many parents each has.
  hsh::HashMap<const proof::Proof*, std::size_t> parents;
  std::vector<const proof::Proof*> stack{proof};
  parents[proof] = 0;
  while (!stack.empty()) {
    const proof::Proof* p = stack.back();
    stack.pop_back();
    const std::type_info& kind = typeid(*p);
    if (kind == typeid(LaHyp)) continue;
    if (kind != typeid(LaComb)) return nullptr;
    const auto* c = static_cast<const LaComb*>(p);
    for (const proof::Proof* child :
         {static_cast<const proof::Proof*>(c->p1), static_cast<const proof::Proof*>(c->p2)}) {
      if (child == nullptr) return nullptr;
      auto [it, fresh] = parents.insert({child, 0});
      ++it->second;
      if (fresh) stack.push_back(child);
    }
  }
  // Each node's multiplier from the root, parents before children.
  hsh::HashMap<const proof::Proof*, QNumber> multiplier;
  multiplier[proof] = QNumber(1);
  std::vector<const LaHyp*> hyps;
  stack.assign(1, proof);
  while (!stack.empty()) {
    const proof::Proof* p = stack.back();
    stack.pop_back();
    if (typeid(*p) == typeid(LaHyp)) {
      hyps.push_back(static_cast<const LaHyp*>(p));
      continue;
    }
    const auto* c = static_cast<const LaComb*>(p);
    const QNumber m = multiplier[p];
    const proof::Proof* children[2] = {c->p1, c->p2};
    const QNumber* coeffs[2] = {&c->coeff1(), &c->coeff2()};
    for (int k = 0; k < 2; ++k) {
      multiplier[children[k]] += m * *coeffs[k];
      if (--parents[children[k]] == 0) stack.push_back(children[k]);
    }
  }
  // The hypotheses by atom, in the order they were met.
  in_laz_bb_proof = false;
  std::vector<const Term_*> atoms;
  std::vector<Equation> weights;
  std::vector<std::size_t> counts;
  std::vector<Equation> own_summaries;
  hsh::HashMap<const Term_*, std::size_t> index;
  for (const LaHyp* h : hyps) {
    if (is_zero_constr(h->constraint)) continue;
    const TheoryLit lit = constraint_lit(h->constraint);
    if (lit.is_null()) {
      clear_cache();
      return nullptr;
    }
    auto [it, fresh] = index.insert({lit.atom(), atoms.size()});
    if (fresh) {
      atoms.push_back(lit.atom());
      weights.emplace_back();
      counts.push_back(0);
      own_summaries.emplace_back();
    }
    const std::size_t i = it->second;
    const Equation* e = get_as_rhs(h->constraint, h->side);
    add_scaled(weights[i], *e, multiplier[h]);
    if (++counts[i] == 1) own_summaries[i] = *e;
  }
  // The summaries came from this interpolator's store, which a computation
  // starts by emptying.
  clear_cache();
  return std::make_unique<SummedCombination>(this, std::move(atoms), std::move(weights),
                                             std::move(counts), std::move(own_summaries));
}

} // namespace qrx::la
