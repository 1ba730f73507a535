/*
 * Solves linear equations over the integers by turning them one after another into definitions of
 * a variable. A queue offers the variable with the smallest coefficient; decompose() solves its
 * equation for it, splitting off a second equation over a fresh variable when the division leaves
 * rests, and substitute() replaces it in the equations not yet used as definitions. Negative
 * variables are markers: −id records how much of input equation id has gone into a row, and a
 * conflict is explained from them. In incremental mode add_equation() solves at once and
 * pop_equation() takes the last one back; otherwise check() does all the work. Model queries use a
 * snapshot made by build_model().
 */
#include "qrx/laz/DiophantineSystem.h"

#include "qrx/infrastructure/TerminationTest.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace qrx::laz {

namespace {

// The integer part of q and the rest: truncation toward zero while q is
// held in machine words, rounding toward minus infinity otherwise.
void split_integer_part(const QNumber& q, QNumber& ip, QNumber& rest) {
  // For −7/3 the first branch gives −2 and −1/3, the second −3 and 2/3. In both cases the parts
  // add up to q and the rest is smaller than 1 in size, which is what decompose() needs.
  if (q.is_small())
    ip = QNumber(q.small_num() / q.small_den());
  else
    ip = QNumber::floor(q);
  rest = q;
  rest -= ip;
}

// The monomials and constant of a row, without its basic-variable mark.
Equation plain_copy(const la::Equation& e) {
  Equation out;
  for (const la::Equation::VarCoeff& m : e.monomials())
    out.add_monomial(m.coeff, m.var);
  if (const QNumber* k = e.get_constant()) out.add_constant(*k);
  return out;
}

// Substitutes the definitions found by `def_of` until no defined variable
// is left; true when any was applied. `def_of(v)` gives v's definition
// and its rank, or a null definition when v has none; a definition names
// only variables without one or with a higher rank. Taking the variables
// in increasing rank substitutes each at most once (in another order a
// variable brought back by an older definition is substituted again, and
// the steps grow exponentially along chains of definitions). `poll` runs
// before each substitution.
template <class DefOf, class Poll> bool expand_definitions(Equation& e, DefOf def_of, Poll poll) {
  using Ranked = std::pair<std::uint64_t, int>;
  // A heap with the lowest rank on top. Take x = y + z at rank 0 and y = 2z at rank 1: x + y
  // becomes 2y + z, then 5z, with y substituted once. Starting with y would bring it back through
  // x.
  std::vector<Ranked> heap;
  hsh::HashSet<int> queued;
  const auto enqueue = [&](const la::Equation& from) {
    for (const la::Equation::VarCoeff& m : from.monomials()) {
      const auto [def, rank] = def_of(m.var);
      if (def != nullptr && queued.insert(m.var).second) {
        heap.emplace_back(rank, m.var);
        std::push_heap(heap.begin(), heap.end(), std::greater<Ranked>());
      }
    }
  };
  enqueue(e);
  bool applied = false;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), std::greater<Ranked>());
    const int v = heap.back().second;
    heap.pop_back();
    queued.erase(v);
    // Older definitions may have cancelled v.
    if (e.get_coeff(v).is_zero()) continue;
    poll();
    const Equation* def = def_of(v).first;
    e.substitute_var(v, *def);
    applied = true;
    // A definition also names v itself, with coefficient −1, so v is queued again here; the zero
    // test above drops it when it is popped.
    enqueue(*def);
  }
  return applied;
}

// Real monomials (and the constant) of `from` go to `to`.
void add_real_part(const Equation& from, Equation& to) {
  for (const la::Equation::VarCoeff& m : from.monomials())
    if (m.var >= 0) to.add_monomial(m.coeff, m.var);
  if (const QNumber* k = from.get_constant()) to.add_constant(*k);
}

} // namespace

// Sets this to m1 * this + m2 * other. The result is built apart in r, so other may be this same
// equation.
void Equation::comb_with(const QNumber& m1, const Equation& other, const QNumber& m2) {
  Equation r;
  if (!m1.is_zero()) {
    r = *this;
    r.mult(m1);
  }
  r.comb_with(other, m2);
  *this = r;
}

// Adds m * other in place. Here other must not be this equation, since its monomials are read
// while this one changes.
void Equation::comb_with(const Equation& other, const QNumber& m) {
  if (m.is_zero()) return;
  for (const VarCoeff& c : other.monomials())
    add_monomial(c.coeff * m, c.var);
  if (const QNumber* k = other.get_constant()) add_constant(*k * m);
}

void Equation::substitute_var(int v, const Equation& def) {
  // Read before the call, which takes v out. The constant of def then follows with the same
  // factor: 3x + 1 with x = y + 2 becomes 3y + 7.
  const QNumber a = get_coeff(v);
  la::Equation::substitute_var(v, def, nullptr);
  if (const QNumber* k = def.get_constant()) add_constant(a * *k);
}

std::ostream& operator<<(std::ostream& out, const Equation& e) {
  return out << e.to_str();
}

DiophantineSystem::DiophantineSystem(FreshVarProvider* provider, bool incr)
    : fresh_var_provider(provider), incremental(incr) {}

bool DiophantineSystem::QueueLater::operator()(const VarQueueEntry& a,
                                               const VarQueueEntry& b) const {
  // The standard heap keeps its greatest element on top, so "later" counts as smaller: a
  // coefficient −2 comes out before 3. Ties go to the lower variable, then to the lower equation
  // id, which makes the order definite.
  const QNumber aa = QNumber::abs(a.coeff), ab = QNumber::abs(b.coeff);
  if (!(aa == ab)) return ab < aa;
  if (a.var != b.var) return a.var > b.var;
  return a.eq_id > b.eq_id;
}

// Fresh variables are positive, while −id marks where the ones belonging to input equation id
// begin.
void DiophantineSystem::push_trail(int v) {
  fresh_var_trail.push_back(v);
  if (v > 0) artificial_vars.insert(v);
}

// id must be positive, as its negative serves as the marker and negative ids belong to split
// equations. In incremental mode a false result leaves the equation on the stacks, for
// pop_equation() to take back.
bool DiophantineSystem::add_equation(int id, const la::Equation& e) {
  // Expanded before anything is stored: a termination test firing there
  // leaves the system as it was.
  Equation expanded;
  if (incremental)
    do_apply_substitution(plain_copy(e), expanded);
  else
    expanded = plain_copy(e);
  Equation& eq = equations[id];
  eq = expanded;
  // The marker takes part in the later arithmetic like a variable, so its coefficient shows the
  // multiple of this equation in a row.
  eq.add_monomial(QNumber(1), -id);
  if (incremental) {
    last_added_index = equations_stack.size();
    equations_stack.push_back(id);
    push_trail(-id);
  }
  if (infeasible(eq)) {
    conflict_equation = eq;
    return false;
  }
  if (!incremental) return true;
  enqueue_equation(eq, id);
  return do_check();
}

void DiophantineSystem::poll() const {
  if (termination_test != nullptr) (*termination_test)();
}

bool DiophantineSystem::do_apply_substitution(const Equation& in, Equation& out) const {
  out = in;
  return expand_definitions(
      out,
      [this](int v) -> std::pair<const Equation*, std::uint64_t> {
        auto it = substituted_vars.find(v);
        if (it == substituted_vars.end()) return {nullptr, 0};
        return {&equations.find(it->second.eq_id)->second, it->second.rank};
      },
      [this] { poll(); });
}

// Without real variables the constant must be zero; otherwise the gcd of their coefficients must
// divide it. For 4x + 6y + 3 the gcd is 2 and the remainder 1, so there is no integer solution.
// Markers do not count as variables here.
bool DiophantineSystem::infeasible(const Equation& e) {
  QNumber g;
  bool any = false;
  for (const la::Equation::VarCoeff& m : e.monomials()) {
    if (m.var < 0) continue;
    g = any ? QNumber::gcd(g, m.coeff) : QNumber::abs(m.coeff);
    any = true;
  }
  const QNumber* k = e.get_constant();
  // A substitution can leave a constant that cancelled to zero.
  if (!any) return k != nullptr && !k->is_zero();
  if (k == nullptr) return false;
  QNumber quot, rem;
  QNumber::floor_divmod(QNumber::num(*k), g, quot, rem);
  return !rem.is_zero();
}

// Queues one candidate, the real variable with the smallest coefficient in size. The entry is a
// snapshot that later substitutions can make stale; do_check() sorts that out. An equation without
// real variables queues nothing.
void DiophantineSystem::enqueue_equation(const Equation& e, int id) {
  const la::Equation::VarCoeff* best = nullptr;
  for (const la::Equation::VarCoeff& m : e.monomials()) {
    if (m.var < 0) continue;
    if (best == nullptr || QNumber::abs(m.coeff) < QNumber::abs(best->coeff)) best = &m;
  }
  if (best == nullptr) return;
  var_queue.push_back(VarQueueEntry{best->coeff, best->var, id});
  std::push_heap(var_queue.begin(), var_queue.end(), QueueLater());
}

void DiophantineSystem::init_var_queue() {
  var_queue.clear();
  for (const auto& [id, e] : equations) {
    enqueue_equation(e, id);
  }
  std::make_heap(var_queue.begin(), var_queue.end(), QueueLater());
}

DiophantineSystem::VarQueueEntry DiophantineSystem::pop_var_queue() {
  std::pop_heap(var_queue.begin(), var_queue.end(), QueueLater());
  VarQueueEntry e = std::move(var_queue.back());
  var_queue.pop_back();
  return e;
}

bool DiophantineSystem::check() {
  if (!incremental) init_var_queue();
  return do_check();
}

bool DiophantineSystem::do_check() {
  bool ok = true;
  while (!var_queue.empty()) {
    // Polled before the pop, so a test that throws leaves the entry in the queue.
    poll();
    const VarQueueEntry entry = pop_var_queue();
    const int v = entry.var, id = entry.eq_id;
    // Stale entries are dropped here and below: v is already defined, the equation already is a
    // definition or is gone, or v has cancelled. A changed coefficient does no harm, since
    // decompose() reads the current one.
    if (has_substitution(v) || substituted_eqs.find(id) != substituted_eqs.end()) continue;
    auto it = equations.find(id);
    if (it == equations.end() || it->second.get_coeff(v).is_zero()) continue;
    Equation& def = it->second;
    Equation split;
    if (const int f = decompose(v, def, split); f != 0) {
      // Inserting must not move the other equations, because def is used again below.
      Equation& stored = equations[-f];
      stored = split;
      enqueue_equation(stored, -f);
      if (incremental) equations_stack.push_back(-f);
    }
    if (!substitute(v, id, def)) {
      // Emptying the queue ends the loop at the first conflict.
      var_queue.clear();
      ok = false;
    }
  }
  return ok;
}

// Rewrites e as −v + ... = 0 and returns the fresh variable, or 0 if none was needed. For x in 3x
// + 7y + 5 = 0 with machine words, d is −3: e becomes −x − 2y − 1 + f = 0 and split becomes y + 2
// + 3f = 0. Apart from that of f, the coefficients of split are smaller in size than the old one
// of v, which is how repeated splitting comes to an end.
int DiophantineSystem::decompose(int v, Equation& e, Equation& split) {
  const QNumber c = e.get_coeff(v);
  if (c == QNumber(-1)) return 0;
  const QNumber d = -c;
  Equation kept;
  QNumber ip, rest;
  for (const la::Equation::VarCoeff& m : e.monomials()) {
    split_integer_part(m.coeff / d, ip, rest);
    kept.add_monomial(ip, m.var);
    split.add_monomial(rest, m.var);
  }
  if (const QNumber* k = e.get_constant()) {
    split_integer_part(*k / d, ip, rest);
    kept.add_constant(ip);
    split.add_constant(rest);
  }
  const bool real = std::any_of(split.monomials().begin(), split.monomials().end(),
                                [](const la::Equation::VarCoeff& m) { return m.var >= 0; });
  int f = 0;
  if (real) {
    f = fresh_var_provider->new_var();
    push_trail(f);
    kept.add_monomial(QNumber(1), f);
    split.add_monomial(QNumber(-1), f);
    split.mult(d);
  } else {
    // The real coefficients divided evenly, and an integer constant that passed infeasible() does
    // so too. Only marker rests can remain; they go back into e, or the record of the equations
    // used would be lost.
    for (const la::Equation::VarCoeff& m : split.monomials())
      kept.add_monomial(m.coeff, m.var);
    split = Equation();
  }
  e = kept;
  return f;
}

bool DiophantineSystem::substitute(int v, int eq_id, const Equation& def) {
  // Both entries are made before the loop, which thereby skips def itself. Older definitions are
  // skipped as well and may keep naming v; later ones cannot, because v leaves the open equations
  // here. That gives the rank order expand_definitions() relies on.
  substituted_vars[v] = Substitution{eq_id, next_rank++};
  substituted_eqs[eq_id] = v;
  for (auto& [id, q] : equations) {
    if (substituted_eqs.find(id) != substituted_eqs.end() || q.get_coeff(v).is_zero()) continue;
    q.substitute_var(v, def);
    if (infeasible(q)) {
      conflict_equation = q;
      return false;
    }
    enqueue_equation(q, id);
  }
  return true;
}

// The conflict is a combination of input equations, and its markers tell which: −3 with
// coefficient 2 yields id 3 and factor 2. Both lists are appended to, in the same order.
void DiophantineSystem::get_unsat_proof(std::vector<int>* ids, std::vector<QNumber>* coeffs) const {
  for (const la::Equation::VarCoeff& m : conflict_equation.monomials()) {
    if (m.var >= 0) continue;
    ids->push_back(-m.var);
    if (coeffs != nullptr) coeffs->push_back(m.coeff);
  }
}

// Takes back the equation added last, with its splits, definitions and fresh variables. At least
// one equation must be on the stack.
int DiophantineSystem::pop_equation() {
  const int id = equations_stack[last_added_index];
  const auto forget = [this](int eq) {
    auto def = substituted_eqs.find(eq);
    if (def != substituted_eqs.end()) {
      substituted_vars.erase(def->second);
      substituted_eqs.erase(def);
    }
    equations.erase(eq);
  };
  while (equations_stack.size() > last_added_index + 1) {
    forget(equations_stack.back());
    equations_stack.pop_back();
  }
  // Stops at the marker of this equation, which is popped before the test and so goes too; fresh
  // variables of earlier equations stay.
  while (!fresh_var_trail.empty()) {
    const int f = fresh_var_trail.back();
    fresh_var_trail.pop_back();
    if (f <= 0) break;
    artificial_vars.erase(f);
    fresh_var_provider->release_var(f);
  }
  forget(id);
  equations_stack.pop_back();
  const std::size_t old = last_added_index;
  last_added_index = 0;
  // Looks for the previous input equation, passing over the negative ids of splits. With the stack
  // 1, −7, −8, 2, −9, popping 2 leaves 1, −7, −8 and sets the index to 0.
  for (std::size_t i = old; i-- > 0;) {
    if (equations_stack[i] > 0) {
      last_added_index = i;
      break;
    }
  }
  return id;
}

int DiophantineSystem::get_last_added_equation() const {
  return last_added_index < equations_stack.size() ? equations_stack[last_added_index] : 0;
}

bool DiophantineSystem::is_artificial_var(int v, bool from_model) const {
  if (v <= 0) return false;
  const hsh::HashSet<int>& s = from_model ? model_artificial_vars : artificial_vars;
  return s.find(v) != s.end();
}

// Adds the real part to out without clearing it, so out is normally passed in empty. The result
// tells whether a definition was applied.
bool DiophantineSystem::apply_substitution(const la::Equation& in, Equation& out,
                                           std::vector<int>* ids, QNumber* gcd,
                                           std::vector<QNumber>* coeffs) const {
  Equation s;
  const bool applied = do_apply_substitution(plain_copy(in), s);
  finish_substitution(s, nullptr, out, ids, gcd, coeffs);
  return applied;
}

bool DiophantineSystem::substitute_variables(const Equation& vars, Equation& s) const {
  return do_apply_substitution(vars, s);
}

// Divides the real part by the gcd of its coefficients and lists the equations used. With 4x + 6y,
// marker −3 and k = 5, out becomes 2x + 3y + 5/2 and ids holds 3; the fraction shows that no
// integer solution exists. Values in coeffs are those before the division.
void DiophantineSystem::finish_substitution(const Equation& s, const QNumber* k, Equation& out,
                                            std::vector<int>* ids, QNumber* gcd,
                                            std::vector<QNumber>* coeffs) const {
  ids->clear();
  QNumber g;
  for (const la::Equation::VarCoeff& m : s.monomials()) {
    if (m.var < 0) {
      ids->push_back(-m.var);
      if (coeffs != nullptr) coeffs->push_back(m.coeff);
    } else {
      g = QNumber::gcd(g, m.coeff);
    }
  }
  add_real_part(s, out);
  if (k != nullptr) out.add_constant(*k);
  if (gcd != nullptr) *gcd = g;
  // The gcd stays zero when no real variable is left, and then there is nothing to divide by.
  if (!g.is_zero()) out.mult(QNumber::inv(g));
}

// Stores copies with their ranks, so a later pop_equation() or reset() does not change what the
// model queries return.
void DiophantineSystem::build_model() {
  model_substitutions.clear();
  for (const auto& [v, sub] : substituted_vars)
    model_substitutions[v] = RankedDefinition{equations.find(sub.eq_id)->second, sub.rank};
  model_artificial_vars = artificial_vars;
}

// Looks up the snapshot definition of a variable.
auto DiophantineSystem::model_definition() const -> ModelDefinition {
  return ModelDefinition{&model_substitutions};
}

bool DiophantineSystem::get_model_value(int v, Equation& out) const {
  auto it = model_substitutions.find(v);
  if (it == model_substitutions.end()) return false;
  Equation t = it->second.def;
  // Cancels the −v of the definition, leaving its value. If it stayed, v would be expanded by the
  // same definition and cancel everything to zero.
  t.add_monomial(QNumber(1), v);
  expand_definitions(t, model_definition(), [] {});
  add_real_part(t, out);
  return true;
}

bool DiophantineSystem::apply_model(la::Equation& row) const {
  // The row is replaced even if no definition applies, and it comes back without markers or its
  // basic-variable mark.
  Equation t = plain_copy(row);
  const bool applied = expand_definitions(t, model_definition(), [] {});
  Equation out;
  add_real_part(t, out);
  row = out;
  return applied;
}

void DiophantineSystem::reset() {
  conflict_equation = Equation();
  equations.clear();
  var_queue.clear();
  substituted_vars.clear();
  substituted_eqs.clear();
  // Newest first, the order pop_equation() follows as well.
  for (auto it = fresh_var_trail.rbegin(); it != fresh_var_trail.rend(); ++it)
    fresh_var_provider->release_var(*it);
  fresh_var_trail.clear();
}

} // namespace qrx::laz
