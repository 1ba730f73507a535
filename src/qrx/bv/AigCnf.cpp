/*
 * Turns a graph of two-input and-gates with complemented edges into clauses for a sink, in one of
 * two ways: gate trees with one literal per tree, or cuts of up to four leaves whose functions are
 * covered by cubes. Both walk the graph with an explicit stack, so depth costs no recursion. They
 * share the context's map from nodes to literals: a node found there is not converted again, which
 * lets later roots build on earlier ones. The root's signed literal ends up in ctx.result.
 */
#include "qrx/bv/AigCnf.h"

namespace qrx::bv {

namespace {

using Lit = AigManager::Lit;
using Cut = AigManager::Cut;

// Drops the complement mark, so that a node and its negation share one key in the maps.
unsigned long node_of(Lit l) {
  return AigManager::lit(AigManager::node(l));
}
bool is_input(Lit l) {
  return AigManager::node(l)->child1 == 0;
}

void emit(ClauseSink* s, const std::vector<BvLit>& lits) {
  // The sink reads the clause from its own member, which must be filled before add_clause.
  s->clause = lits;
  s->add_clause();
}

// Gives node n its literal: the proxy literal for the proxy node, else a
// fresh atom. The constant-true node is fixed by a unit clause.
BvLit node_literal(AigManager& aig, AigCnfContext& ctx, unsigned long n) {
  const BvLit l =
      (ctx.proxy_lit != 0 && n == ctx.proxy_node) ? ctx.proxy_lit : ctx.sink->new_atom();
  (*ctx.lits)[n] = l;
  if (ctx.trail) ctx.trail->push_back(n);
  if (n == node_of(aig.aig_true())) emit(ctx.sink, {l});
  return l;
}

BvLit signed_literal(const AigCnfContext& ctx, Lit l) {
  // The node must already have a literal, as the result of find is used unchecked.
  const BvLit v = ctx.lits->find(node_of(l))->second;
  return AigManager::is_complemented(l) ? -v : v;
}

bool has_literal(const AigCnfContext& ctx, Lit l) {
  return ctx.lits->find(node_of(l)) != ctx.lits->end();
}

void set_result(AigManager& aig, Lit root, AigCnfContext& ctx) {
  // Serves a root that got no literal during the conversion.
  if (!has_literal(ctx, root)) node_literal(aig, ctx, node_of(root));
  ctx.result = signed_literal(ctx, root);
}

} // namespace

void aig_to_cnf_tseitin(AigManager& aig, Lit root, AigCnfContext& ctx) {
  AigManager::RefMap parents;
  std::vector<Lit> work, tree;
  aig.find_parents(work, root, parents);
  // A node used more than once becomes a gate of its own, so its tree is not repeated in each
  // user.
  auto shared = [&](Lit l) {
    auto it = parents.find(node_of(l));
    return it != parents.end() && it->second > 1;
  };
  work.assign({root});
  std::vector<Lit> inputs;
  while (!work.empty()) {
    const Lit top = work.back();
    const unsigned long d = node_of(top);
    // A node can be on the stack more than once; later visits end here.
    if (has_literal(ctx, top)) {
      work.pop_back();
      continue;
    }
    if (is_input(top)) {
      // The entry stays on the stack, and the next round pops it because it now has a literal.
      node_literal(aig, ctx, d);
      continue;
    }
    // Gate inputs of d's tree: converted nodes, inputs, complemented or
    // shared children. The tree is ready when all of them have literals.
    const AigManager::Aig_* dn = AigManager::node(top);
    // Plain, unshared and-gates are flattened into one wide gate. For (a & b) & c with an inner
    // node used once, the inputs are a, b and c, and the inner node gets no literal.
    tree.assign({dn->child0, dn->child1});
    inputs.clear();
    bool ready = true;
    while (!tree.empty()) {
      const Lit m = tree.back();
      tree.pop_back();
      if (has_literal(ctx, m)) {
        inputs.push_back(m);
      } else if (is_input(m) || AigManager::is_complemented(m) || shared(m)) {
        // Pushed above d, so it is converted first. The walk goes on to collect the other missing
        // inputs, and d's tree is walked again later.
        work.push_back(m);
        ready = false;
      } else {
        tree.push_back(AigManager::node(m)->child0);
        tree.push_back(AigManager::node(m)->child1);
      }
    }
    if (!ready) continue;
    const BvLit g = node_literal(aig, ctx, d);
    std::vector<BvLit> all{g};
    for (Lit x : inputs) {
      const BvLit xl = signed_literal(ctx, x);
      // For inputs a, b, c this gives (-g a), (-g b), (-g c), and the clause after the loop adds
      // (g -a -b -c).
      emit(ctx.sink, {-g, xl});
      all.push_back(-xl);
    }
    emit(ctx.sink, all);
    work.pop_back();
  }
  set_result(aig, root, ctx);
}

void aig_to_cnf_mapped(AigManager& aig, Lit root, AigCnfContext& ctx) {
  const AigManager::SopCovers sop =
      aig.get_sop_table() ? AigManager::SopCovers(*aig.get_sop_table()) : AigManager::SopCovers();
  AigManager::RefMap parents;
  std::vector<Lit> work;
  aig.find_parents(work, root, parents);
  std::size_t n = 0;
  for (auto it = parents.begin(); it != parents.end(); ++it)
    ++n;
  // Larger graphs keep fewer cuts per node, as the pairs tried at a gate grow with the square of
  // this limit.
  const std::size_t limit = n <= 100000 ? 10 : n <= 500000 ? 8 : n <= 1000000 ? 5 : 4;

  auto trivial = [](unsigned long node) {
    Cut c{};
    // The truth table of leaf 0 itself: bit k is set where k is odd.
    c.truth = 0xAAAA;
    c.size = 1;
    c.signature = 1U << (AigManager::node(node)->id % 32);
    c.leaves[0] = node;
    return c;
  };
  AigManager::CutMap cuts;
  const unsigned long one = node_of(aig.aig_true());
  // The constant has no leaves and a table of all ones, so it never needs a literal as a leaf.
  cuts[one] = {Cut{0xFFFF, 0, 0, {0, 0, 0, 0}}};
  work.assign({node_of(root)});
  while (!work.empty()) {
    const unsigned long t = work.back();
    if (cuts.find(t) != cuts.end()) {
      work.pop_back();
      continue;
    }
    // A node converted earlier is treated like an input, so its existing clauses are reused.
    if (is_input(t) || has_literal(ctx, t)) {
      cuts[t] = {trivial(t)};
      work.pop_back();
      continue;
    }
    const AigManager::Aig_* tn = AigManager::node(t);
    const unsigned long l = node_of(tn->child0), r = node_of(tn->child1);
    const bool has_l = cuts.find(l) != cuts.end(), has_r = cuts.find(r) != cuts.end();
    if (!has_l) work.push_back(l);
    if (!has_r) work.push_back(r);
    if (!has_l || !has_r) continue;
    work.pop_back();
    std::vector<Cut> list;
    list.reserve(limit);
    // The cut made of t alone lets users of t take it as a leaf. It counts towards the limit.
    list.push_back(trivial(t));
    const std::vector<Cut>& lc = cuts.find(l)->second;
    const std::vector<Cut>& rc = cuts.find(r)->second;
    for (std::size_t i = 0; i < lc.size() && list.size() < limit; ++i)
      for (std::size_t j = 0; j < rc.size() && list.size() < limit; ++j) {
        Cut m{};
        if (!AigManager::merge_cuts(lc[i], rc[j], m) || AigManager::filter_cut(m, list)) continue;
        m.truth =
            AigManager::cut_compute_truth_table(m, lc[i], AigManager::is_complemented(tn->child0),
                                                rc[j], AigManager::is_complemented(tn->child1));
        if (AigManager::cut_minimize_support(m, true)) AigManager::filter_cut(m, list);
        list.push_back(m);
      }
    // Stored only after the loops, since lc and rc refer into this map and must not be disturbed
    // by an insertion.
    cuts[t] = std::move(list);
  }
  // Has to come before the clauses are written, which take the front cut of each node as the
  // chosen one; until now that is the node's own trivial cut.
  AigManager::compute_best_cuts(work, root, cuts, parents, sop);
  std::vector<Lit> mapped;
  AigManager::get_nodes_in_mapping(work, root, cuts, parents, mapped);
  std::vector<BvLit> clause;
  // Nodes must come up before their users here: a leaf first met in a user's cube gets a bare
  // literal below, and this loop would then skip it without writing its clauses.
  for (std::size_t k = mapped.size(); k-- > 0;) {
    const unsigned long t = node_of(mapped[k]);
    if (has_literal(ctx, t)) continue;
    const BvLit tl = node_literal(aig, ctx, t);
    const Cut& c = cuts.find(t)->second.front();
    // A cut without leaves means the node is constant, so a unit clause fixes it.
    if (c.size == 0) {
      emit(ctx.sink, {c.truth != 0 ? tl : -tl});
      continue;
    }
    // Pass 0 covers the complement, and each of its cubes implies not t; pass 1 covers the
    // function, and each cube implies t.
    for (int pass = 0; pass < 2; ++pass) {
      const std::uint16_t f = pass == 0 ? static_cast<std::uint16_t>(c.truth ^ 0xFFFF) : c.truth;
      for (char cube : sop[f]) {
        clause.assign({pass == 0 ? -tl : tl});
        int code = static_cast<unsigned char>(cube);
        int digit[4];
        // A cube is four base-3 digits with leaf 0 the highest: 1 is a positive leaf, 0 a negative
        // one, 2 an absent one. Code 44 gives 1, 1, 2, 2, the cube of leaves 0 and 1, and in pass
        // 1 the clause (t -l0 -l1).
        for (int leaf = 3; leaf >= 0; --leaf) {
          digit[leaf] = code % 3;
          code /= 3;
        }
        for (int leaf = 3; leaf >= 0; --leaf) {
          if (digit[leaf] == 2) continue;
          if (!has_literal(ctx, c.leaves[leaf])) node_literal(aig, ctx, c.leaves[leaf]);
          const BvLit ll = ctx.lits->find(c.leaves[leaf])->second;
          clause.push_back(digit[leaf] == 1 ? -ll : ll);
        }
        emit(ctx.sink, clause);
      }
    }
  }
  set_result(aig, root, ctx);
}

} // namespace qrx::bv
