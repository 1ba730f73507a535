// The integer layer against z3 in process on random conjunctions over the
// integers (and some reals): Diophantine systems, bounded knapsacks (some
// with a variable bounded from one side only), thin slabs that need cuts,
// and mixed integer/real problems. Each problem is decided twice: by the
// unlimited internal search (equality check, substitution pass, internal
// branch and bound), and by a driver that branches on the lemmas the
// layer hands out. Both answers must match z3; every model is integral
// where it must be and satisfies every constraint exactly; every conflict
// is unsat over Z on its own; with proofs, the sources of every derived
// constraint imply it over Z.
#include "qrx/laz/laz_support.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

namespace {

using qrx::QNumber;
using qrx::la::LinearTerm;
using qrx_test::LazRig;

// One z3 context and solver for every rig of the run, each query asserted
// in a scope of its own: making a context and a solver per problem cost
// z3 more than deciding most problems.
class Z3Session {
public:
  static Z3Session& get() {
    static Z3Session session;
    return session;
  }
  Z3_context ctx;
  Z3_solver solver;

private:
  Z3Session() {
    Z3_config cfg = Z3_mk_config();
    ctx = Z3_mk_context(cfg);
    Z3_del_config(cfg);
    solver = Z3_mk_solver(ctx);
    Z3_solver_inc_ref(ctx, solver);
    // Unbounded integer queries (the definitions through fresh variables)
    // can keep z3 searching; those few count as unknown.
    Z3_params p = Z3_mk_params(ctx);
    Z3_params_inc_ref(ctx, p);
    Z3_params_set_uint(ctx, p, Z3_mk_string_symbol(ctx, "timeout"), 2000);
    Z3_solver_set_params(ctx, solver, p);
    Z3_params_dec_ref(ctx, p);
  }
  ~Z3Session() {
    Z3_solver_dec_ref(ctx, solver);
    Z3_del_context(ctx);
  }
};

// z3 over the LA variables of one rig.
class Z3 {
public:
  explicit Z3(LazRig& r) : rig_(r), ctx_(Z3Session::get().ctx), solver_(Z3Session::get().solver) {}
  int unknown = 0;
  Z3(const Z3&) = delete;
  Z3& operator=(const Z3&) = delete;

  // A real variable that is integral whenever the equation of that text is
  // among the terms checked (an integer sum plus an integer constant): said
  // to z3, which otherwise searches the unbounded integers without end.
  void integral_with(const LinearTerm& equation, int real_var) {
    integral_hints_.emplace_back(equation.to_str(), real_var);
  }

  Z3_lbool check(const std::vector<LinearTerm>& terms) {
    Z3_solver_push(ctx_, solver_);
    for (const LinearTerm& t : terms)
      Z3_solver_assert(ctx_, solver_, expr(t));
    for (const auto& [text, v] : integral_hints_)
      if (std::any_of(terms.begin(), terms.end(),
                      [&](const LinearTerm& t) { return t.to_str() == text; }))
        Z3_solver_assert(ctx_, solver_, Z3_mk_is_int(ctx_, var(v)));
    const Z3_lbool r = Z3_solver_check(ctx_, solver_);
    Z3_solver_pop(ctx_, solver_, 1);
    if (r == Z3_L_UNDEF) ++unknown;
    return r;
  }
  // Whether the premises imply the conclusion.
  bool implies(const std::vector<LinearTerm>& premises, const LinearTerm& conclusion) {
    Z3_solver_push(ctx_, solver_);
    for (const LinearTerm& t : premises)
      Z3_solver_assert(ctx_, solver_, expr(t));
    Z3_solver_assert(ctx_, solver_, Z3_mk_not(ctx_, expr(conclusion)));
    const Z3_lbool r = Z3_solver_check(ctx_, solver_);
    Z3_solver_pop(ctx_, solver_, 1);
    if (r == Z3_L_UNDEF) ++unknown;
    return r != Z3_L_TRUE;
  }

private:
  bool is_int(int v) const {
    const qrx::Term_* t = rig_.lm.term(v);
    return t == nullptr || t->get_symbol()->get_output_type() == rig_.tm.get_int_type();
  }
  Z3_ast var(int v) {
    auto it = vars_.find(v);
    if (it != vars_.end()) return it->second;
    Z3_sort s = is_int(v) ? Z3_mk_int_sort(ctx_) : Z3_mk_real_sort(ctx_);
    return vars_[v] = Z3_mk_const(ctx_, Z3_mk_int_symbol(ctx_, v), s);
  }
  Z3_ast num(const QNumber& q) {
    return Z3_mk_numeral(ctx_, q.to_str().c_str(), Z3_mk_real_sort(ctx_));
  }
  Z3_ast expr(const LinearTerm& t) {
    std::vector<Z3_ast> parts;
    for (const auto& m : t.linear_sum.monomials()) {
      Z3_ast x = var(m.var);
      if (is_int(m.var)) x = Z3_mk_int2real(ctx_, x);
      Z3_ast f[2] = {num(m.coeff), x};
      parts.push_back(Z3_mk_mul(ctx_, 2, f));
    }
    if (parts.empty()) parts.push_back(num(QNumber()));
    Z3_ast s = Z3_mk_add(ctx_, static_cast<unsigned>(parts.size()), parts.data());
    Z3_ast k = num(t.rhs_value);
    switch (t.relation) {
    case LinearTerm::LT:
      return Z3_mk_lt(ctx_, s, k);
    case LinearTerm::LE:
      return Z3_mk_le(ctx_, s, k);
    case LinearTerm::EQ:
      return Z3_mk_eq(ctx_, s, k);
    case LinearTerm::NE:
      return Z3_mk_not(ctx_, Z3_mk_eq(ctx_, s, k));
    case LinearTerm::GE:
      return Z3_mk_ge(ctx_, s, k);
    default:
      return Z3_mk_gt(ctx_, s, k);
    }
  }

  LazRig& rig_;
  Z3_context ctx_;
  Z3_solver solver_;
  std::map<int, Z3_ast> vars_;
  std::vector<std::pair<std::string, int>> integral_hints_;
};

enum Kind { DIOPHANTINE, KNAPSACK, SLAB, MIXED, KINDS };
const char* const kKindNames[] = {"diophantine", "knapsack", "slab", "mixed"};

long pick(std::mt19937& rng, long lo, long hi) {
  return lo + static_cast<long>(rng() % static_cast<unsigned long>(hi - lo + 1));
}

// One random problem as atoms with polarities, told to the rig.
struct Problem {
  std::vector<int> ids;
  std::vector<LinearTerm> terms;
  std::vector<int> term_vars; // LA variables of the problem's variables
};

struct Generator {
  LazRig& r;
  std::mt19937& rng;
  Problem p;

  const qrx::Term_* sum(const std::vector<std::pair<long, int>>& monos) {
    const qrx::Term_* s = nullptr;
    for (auto [c, i] : monos) {
      const qrx::Term_* t = c == 1 ? r.x(i) : r.times(c, i);
      s = s == nullptr ? t : r.tm.make_plus(s, t);
    }
    return s;
  }
  // rel: 0 <=, 1 >=, 2 =, 3 <, 4 >, 5 !=
  void add(const std::vector<std::pair<long, int>>& monos, int rel, long k) {
    if (monos.empty()) return;
    qrx::TermManager& tm = r.tm;
    const qrx::Term_* s = sum(monos);
    const qrx::Term_* kt = r.n(k);
    const qrx::Term_* atom = rel == 0 || rel == 4   ? tm.make_leq(s, kt)
                             : rel == 1 || rel == 3 ? tm.make_leq(kt, s)
                                                    : tm.make_equal(s, kt);
    const bool neg = rel >= 3;
    LinearTerm lt;
    const int id = r.lm.map_term(atom, neg, &lt, true);
    if (lt.linear_sum.size() == 0) return;
    if (std::find(p.ids.begin(), p.ids.end(), id) != p.ids.end()) return;
    if (!r.s.knows(id)) r.cm.tell_constraint(&r.s, id, lt);
    p.ids.push_back(id);
    p.terms.push_back(lt);
  }
  void bounds(int i, long lo, long hi) {
    add({{1, i}}, 1, lo);
    add({{1, i}}, 0, hi);
  }
  std::vector<std::pair<long, int>> random_sum(int n, long range, bool sparse) {
    std::vector<std::pair<long, int>> m;
    for (int i = 0; i < n; ++i) {
      if (sparse && rng() % 3 == 0) continue;
      const long c = pick(rng, -range, range);
      if (c != 0) m.emplace_back(c, i);
    }
    if (m.empty()) m.emplace_back(pick(rng, 1, range), static_cast<int>(rng() % n));
    return m;
  }

  void make(Kind kind, int n) {
    switch (kind) {
    case DIOPHANTINE: {
      const int neqs = 1 + static_cast<int>(rng() % 3);
      for (int e = 0; e < neqs; ++e)
        add(random_sum(n, 6, true), 2, pick(rng, -12, 12));
      for (int i = 0; i < n; ++i)
        bounds(i, -pick(rng, 3, 15), pick(rng, 3, 15));
      if (rng() % 2 == 0) add(random_sum(n, 4, true), 0, pick(rng, -6, 6));
      break;
    }
    case KNAPSACK: {
      // The last variable may be a slack bounded from above only.
      const bool open = rng() % 2 == 0 && n > 2;
      const int items = open ? n - 1 : n;
      std::vector<std::pair<long, int>> w;
      long total = 0;
      for (int i = 0; i < items; ++i) {
        const long u = pick(rng, 1, 3);
        w.emplace_back(pick(rng, 2, 17), i);
        total += w.back().first * u;
        bounds(i, 0, u);
      }
      const long cap = pick(rng, total / 4, total);
      add(w, rng() % 3 == 0 ? 2 : 1, cap);
      if (rng() % 2 == 0) {
        std::vector<std::pair<long, int>> v;
        for (int i = 0; i < items; ++i)
          v.emplace_back(pick(rng, 1, 9), i);
        add(v, 0, pick(rng, 3, 20));
      }
      if (open) {
        std::vector<std::pair<long, int>> s = w;
        s.emplace_back(1, items);
        add(s, 0, cap + pick(rng, -3, 3));
      }
      break;
    }
    case SLAB: {
      // Thin slabs c <= Σ a·x <= c + w with even-ish coefficients: rational
      // points plenty, integer points rare.
      const int nslabs = 1 + static_cast<int>(rng() % 2);
      for (int s = 0; s < nslabs; ++s) {
        std::vector<std::pair<long, int>> m = random_sum(n, 5, false);
        if (rng() % 2 == 0)
          for (auto& [c, i] : m)
            c *= 2;
        const long c = pick(rng, -9, 9);
        add(m, 1, c);
        add(m, rng() % 4 == 0 ? 4 : 0, c + pick(rng, 0, 1));
      }
      for (int i = 0; i < n; ++i)
        bounds(i, -pick(rng, 4, 12), pick(rng, 4, 12));
      break;
    }
    default: {
      // Variables from n on are reals.
      const int reals = 1 + static_cast<int>(rng() % 2);
      const int all = n + reals;
      const int ncons = 2 + static_cast<int>(rng() % 5);
      for (int c = 0; c < ncons; ++c) {
        const int rel = static_cast<int>(rng() % 10);
        add(random_sum(all, 4, true),
            rel < 4   ? 0
            : rel < 8 ? 1
            : rel < 9 ? 2
                      : 3,
            pick(rng, -8, 8));
      }
      for (int i = 0; i < all; ++i)
        bounds(i, -pick(rng, 2, 10), pick(rng, 2, 10));
      break;
    }
    }
  }
};

struct Outcome {
  bool decided = false;
  bool sat = false;
};

struct Counts {
  int problems = 0, sat = 0, unsat = 0, conflicts = 0, models = 0, tightenings = 0;
  int z3_unknown = 0;
  int ibb_models = 0, cube_models = 0, lemma_nodes = 0, extended = 0, undecided = 0;
  int by_kind_sat[KINDS] = {}, by_kind_unsat[KINDS] = {};
};

class Harness {
public:
  Harness(LazRig& r, Z3& z3, const Problem& p, Counts& c, std::string what)
      : r_(r), z3_(z3), p_(p), counts_(c), what_(std::move(what)) {}

  // The conflict handed out must be unsat over Z on its own.
  void expect_conflict_unsat(const std::vector<int>& ids, const char* where) {
    ++counts_.conflicts;
    std::vector<LinearTerm> core;
    for (int id : ids)
      core.push_back(r_.z->get_linear_term(id));
    EXPECT_FALSE(ids.empty()) << what_ << " " << where;
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i)
      text += " [" + std::to_string(ids[i]) + "] " + core[i].to_str();
    EXPECT_NE(z3_.check(core), Z3_L_TRUE)
        << what_ << " " << where << ": conflict is satisfiable:" << text;
  }
  // The layer's model: integral on integer variables, every active
  // constraint exact.
  void expect_model(const std::vector<int>& active) {
    ++counts_.models;
    r_.z->build_model({});
    std::map<int, QNumber> value;
    for (int id : active)
      for (const auto& m : r_.z->get_linear_term(id).linear_sum.monomials()) {
        QNumber x;
        ASSERT_TRUE(r_.z->get_model_value(m.var, &x)) << what_ << " var " << m.var;
        const qrx::Term_* t = r_.lm.term(m.var);
        if (t != nullptr && t->get_symbol()->get_output_type() == r_.tm.get_int_type()) {
          ASSERT_TRUE(x.is_integer()) << what_ << " x" << m.var << " = " << x;
        }
        value[m.var] = x;
      }
    for (int id : active) {
      const LinearTerm& t = r_.z->get_linear_term(id);
      QNumber s;
      for (const auto& m : t.linear_sum.monomials())
        s += m.coeff * value[m.var];
      bool ok = false;
      switch (t.relation) {
      case LinearTerm::LT:
        ok = s < t.rhs_value;
        break;
      case LinearTerm::LE:
        ok = !(t.rhs_value < s);
        break;
      case LinearTerm::EQ:
        ok = s == t.rhs_value;
        break;
      case LinearTerm::NE:
        ok = !(s == t.rhs_value);
        break;
      case LinearTerm::GE:
        ok = !(s < t.rhs_value);
        break;
      default:
        ok = t.rhs_value < s;
      }
      ASSERT_TRUE(ok) << what_ << ": constraint " << id << " " << t << " fails at " << s
                      << " (model kind " << r_.z->model_kind << ")";
    }
  }
  // Every derived constraint follows over Z from its sources and the
  // definitions of the eliminated variables (which name the fresh
  // variables of the equality system).
  void expect_tightenings_sound() {
    if (r_.z->tightenings.size() == checked_.size()) return;
    qrx::laz::DiophantineSystem& eqs = r_.z->eq_system;
    eqs.build_model();
    std::vector<LinearTerm> defs;
    for (int v = 1; v < r_.lm.get_next_var_id(); ++v) {
      qrx::laz::Equation def;
      if (!eqs.get_model_value(v, def)) continue;
      LinearTerm t;
      t.relation = LinearTerm::EQ;
      t.linear_sum = def;
      t.linear_sum.add_monomial(QNumber(-1), v);
      const QNumber* k = def.get_constant();
      t.rhs_value = k != nullptr ? -*k : QNumber();
      qrx::la::Equation plain;
      for (const auto& m : t.linear_sum.monomials())
        plain.add_monomial(m.coeff, m.var);
      t.linear_sum = plain;
      defs.push_back(t);
    }
    for (const auto& [d, t] : r_.z->tightenings) {
      if (checked_.count(d) != 0) continue;
      checked_.insert(d);
      auto from = r_.z->derived_from.find(d);
      ASSERT_NE(from, r_.z->derived_from.end());
      std::vector<LinearTerm> premises = defs;
      for (int id : from->second)
        premises.push_back(r_.z->get_linear_term(id));
      std::string text;
      for (const LinearTerm& t : premises)
        text += "\n  " + t.to_str();
      EXPECT_TRUE(z3_.implies(premises, r_.z->get_linear_term(d)))
          << what_ << ": derived " << d << " " << r_.z->get_linear_term(d)
          << " does not follow from" << text;
      ++counts_.tightenings;
    }
  }

  // The internal search on everything pushed.
  Outcome internal() {
    Outcome o;
    if (!r_.s.check(false)) {
      o.decided = true;
      expect_conflict_unsat(r_.s.conflict, "simplex");
      qrx::proof::release(r_.s.get_conflict_proof());
      return o;
    }
    if (r_.z->model_is_integral()) {
      expect_model(p_.ids);
      return {true, true};
    }
    r_.z->model_kind = 0;
    if (r_.z->check_equalities() && r_.z->check_mixed_equalities()) {
      const int rc = r_.z->check_substitute_equalities({}, true);
      expect_tightenings_sound();
      if (rc == 0) {
        (r_.z->model_kind == 3 ? counts_.ibb_models : counts_.cube_models) += 1;
        expect_model(p_.ids);
        return {true, true};
      }
      if (rc == 2) return o;
    }
    std::vector<int> ids;
    EXPECT_TRUE(r_.z->get_conflict(&ids)) << what_;
    expect_conflict_unsat(ids, "internal");
    qrx::proof::release(r_.z->get_conflict_proof());
    return {true, false};
  }

  // Depth-first search over the lemmas; active holds the pushed ids.
  Outcome drive(std::vector<int>& active, int depth) {
    if (++nodes_ > 4000 || depth > 60) return {};
    ++counts_.lemma_nodes;
    if (!r_.s.check(false)) {
      expect_conflict_unsat(r_.s.conflict, "driver simplex");
      qrx::proof::release(r_.s.get_conflict_proof());
      return {true, false};
    }
    if (r_.z->model_is_integral()) {
      expect_model(active);
      return {true, true};
    }
    r_.z->model_kind = 0;
    int rc = 1;
    if (r_.z->check_equalities() && r_.z->check_mixed_equalities())
      rc = r_.z->check_substitute_equalities({}, false);
    expect_tightenings_sound();
    if (rc == 1) {
      std::vector<int> ids;
      EXPECT_TRUE(r_.z->get_conflict(&ids)) << what_;
      expect_conflict_unsat(ids, "driver");
      qrx::proof::release(r_.z->get_conflict_proof());
      return {true, false};
    }
    r_.z->branch_and_bound({}, nullptr);
    std::vector<const qrx::Term_*> clause;
    bool extended = false;
    if (!r_.z->get_branch_and_bound_clause(&clause, &extended)) {
      // Integral up to the variables the equalities define.
      EXPECT_NE(r_.z->model_kind, 0) << what_ << ": no lemma for a non-integral model";
      expect_model(active);
      return {true, true};
    }
    if (extended) ++counts_.extended;
    bool all_decided = true;
    for (const qrx::Term_* lit : clause) {
      const qrx::Term_* atom = lit;
      bool negated = false;
      if (lit->get_arity() == 1) {
        atom = lit->get_child(0);
        negated = true;
      }
      const int id = r_.tell(atom, negated);
      const bool pushed = r_.push(id);
      active.push_back(id);
      Outcome o = pushed ? drive(active, depth + 1) : Outcome{true, false};
      if (!pushed) {
        expect_conflict_unsat(r_.s.conflict, "driver push");
        qrx::proof::release(r_.s.get_conflict_proof());
      }
      active.pop_back();
      r_.pop();
      if (o.decided && o.sat) return o;
      all_decided = all_decided && o.decided;
    }
    return {all_decided, false};
  }

private:
  LazRig& r_;
  Z3& z3_;
  const Problem& p_;
  Counts& counts_;
  std::string what_;
  std::set<int> checked_;
  int nodes_ = 0;
};

TEST(LazDifferential, IntegerConjunctionsAgreeWithZ3) {
  Counts counts;
  const char* only = std::getenv("LAZ_SEED");
  for (std::uint32_t seed = 1; seed <= 5200; ++seed) {
    if (only != nullptr && seed != static_cast<std::uint32_t>(std::atoi(only))) continue;
    std::mt19937 rng(seed);
    const Kind kind = static_cast<Kind>(seed % KINDS);
    const int n = 2 + static_cast<int>(rng() % (kind == KNAPSACK ? 5 : 4));
    const bool proofs = seed % 3 == 0;
    const std::string what = std::string(kKindNames[kind]) + " seed " + std::to_string(seed);
    LazRig r(n, kind == MIXED ? 2 : 0);
    r.cfg.proof_generation = proofs;
    r.cfg.random_seed = static_cast<int>(seed);
    r.cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
    // The internal search is under test: it runs with equalities or without.
    r.cfg.theory.la.laz_internal_branch_and_bound_without_equalities = true;
    r.cfg.theory.la.laz_cuts_from_proofs_mode = static_cast<int>(rng() % 4);
    r.cfg.theory.la.laz_unit_cube_test = seed % 5 != 0;
    r.make();
    if (only != nullptr && std::getenv("LAZ_LOG") != nullptr) {
      r.logger.verbosity = 4;
      r.logger.enable_all_sections(true);
      r.logger.out = &std::cerr;
    }
    Generator g{r, rng, {}};
    g.make(kind, n);
    Z3 z3(r);
    struct Unknowns {
      Z3& z;
      Counts& c;
      ~Unknowns() { c.z3_unknown += z.unknown; }
    } unknowns{z3, counts};
    // A problem z3 leaves undecided (its time limit on a loaded machine)
    // is counted as unknown and not compared.
    const Z3_lbool answer = z3.check(g.p.terms);
    if (answer == Z3_L_UNDEF) continue;
    const bool expected = answer == Z3_L_TRUE;
    ++counts.problems;
    (expected ? counts.by_kind_sat : counts.by_kind_unsat)[kind] += 1;
    (expected ? counts.sat : counts.unsat) += 1;

    bool pushed = true;
    for (int id : g.p.ids)
      pushed = r.push(id) && pushed;
    Harness h(r, z3, g.p, counts, what);
    if (!pushed) {
      ASSERT_FALSE(expected) << what << ": a push refused a satisfiable problem";
      h.expect_conflict_unsat(r.s.conflict, "push");
      qrx::proof::release(r.s.get_conflict_proof());
      continue;
    }
    const Outcome internal = h.internal();
    if (HasFatalFailure()) return;
    if (!internal.decided) {
      ++counts.undecided;
    } else {
      ASSERT_EQ(internal.sat, expected) << what << " (internal search)";
    }
    std::vector<int> active = g.p.ids;
    const Outcome driven = h.drive(active, 0);
    if (HasFatalFailure()) return;
    if (!driven.decided)
      ++counts.undecided;
    else
      ASSERT_EQ(driven.sat, expected) << what << " (lemma driver)";
  }
  std::string summary;
  for (int k = 0; k < KINDS; ++k)
    summary += std::string(kKindNames[k]) + " " + std::to_string(counts.by_kind_sat[k]) + "/" +
               std::to_string(counts.by_kind_unsat[k]) + " ";
  RecordProperty("summary", summary);
  std::printf("%s\nconflicts %d models %d ibb %d cube %d nodes %d extended %d tightenings %d "
              "undecided %d z3 unknown %d\n",
              summary.c_str(), counts.conflicts, counts.models, counts.ibb_models,
              counts.cube_models, counts.lemma_nodes, counts.extended, counts.tightenings,
              counts.undecided, counts.z3_unknown);
  EXPECT_GE(counts.problems, 5000);
  for (int k = 0; k < KINDS; ++k) {
    EXPECT_GT(counts.by_kind_sat[k], 100) << kKindNames[k];
    EXPECT_GT(counts.by_kind_unsat[k], 100) << kKindNames[k];
  }
  EXPECT_LE(counts.undecided, counts.problems / 100);
  EXPECT_LE(counts.z3_unknown, counts.problems / 100);
}

} // namespace

// Unbounded integers tied to reals by equations (r0 = Σ a·x + c, r1 = 2·r0
// + d) and a real pinned to a fraction, an open unit interval or an integer:
// only eliminating the reals shows the integer part infeasible, which
// branching on the unbounded integers never does. Every problem z3 finds
// unsat is decided unsat by the layer (internal search or lemma driver),
// and every answer the layer gives agrees with z3.
TEST(LazDifferential, IntegersPinnedThroughRealsAgreeWithZ3) {
  Counts counts;
  int unsat_decided = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    std::mt19937 rng(seed);
    const int n = 2 + static_cast<int>(rng() % 3);
    const std::string what = "pinned seed " + std::to_string(seed);
    LazRig r(n, 2);
    r.cfg.random_seed = static_cast<int>(seed);
    r.cfg.theory.la.laz_internal_branch_and_bound_limit = 0;
    r.cfg.theory.la.laz_internal_branch_and_bound_without_equalities = true;
    r.make();
    Generator g{r, rng, {}};
    const int r0 = n, r1 = n + 1;
    std::vector<std::pair<long, int>> tie{{1, r0}};
    for (auto [c, i] : g.random_sum(n, 3, false))
      tie.emplace_back(-c, i);
    g.add(tie, 2, pick(rng, -5, 5));
    const LinearTerm tie_term = g.p.terms.back();
    g.add({{1, r1}, {-2, r0}}, 2, pick(rng, -5, 5));
    const long k = pick(rng, -9, 9);
    switch (rng() % 3) {
    case 0: // r0 strictly between k and k + 1
      g.add({{1, r0}}, 4, k);
      g.add({{1, r0}}, 3, k + 1);
      break;
    case 1: // 2·r1 = k
      g.add({{2, r1}}, 2, k);
      break;
    default:
      g.add({{1, r1}}, 2, k);
    }
    if (rng() % 2 == 0) g.add(g.random_sum(n, 3, true), 1, pick(rng, -9, 9));
    Z3 z3(r);
    z3.integral_with(tie_term, r.var(r0));
    const Z3_lbool answer = z3.check(g.p.terms);
    counts.z3_unknown += z3.unknown;
    if (answer == Z3_L_UNDEF) continue;
    const bool expected = answer == Z3_L_TRUE;
    ++counts.problems;
    bool pushed = true;
    for (int id : g.p.ids)
      pushed = r.push(id) && pushed;
    Harness h(r, z3, g.p, counts, what);
    if (!pushed) {
      ASSERT_FALSE(expected) << what << ": a push refused a satisfiable problem";
      ++unsat_decided;
      continue;
    }
    const Outcome internal = h.internal();
    if (HasFatalFailure()) return;
    if (internal.decided) {
      ASSERT_EQ(internal.sat, expected) << what << " (internal search)";
    }
    std::vector<int> active = g.p.ids;
    const Outcome driven = h.drive(active, 0);
    if (HasFatalFailure()) return;
    if (driven.decided) {
      ASSERT_EQ(driven.sat, expected) << what << " (lemma driver)";
    }
    if (!expected) {
      EXPECT_TRUE(internal.decided || driven.decided) << what << ": unsat problem undecided";
      ++unsat_decided;
    }
  }
  std::printf("pinned problems %d, unsat decided %d, conflicts %d, z3 unknown %d\n",
              counts.problems, unsat_decided, counts.conflicts, counts.z3_unknown);
}
