/*
 * Flattens solver terms into linear sums over numbered variables and keeps the tables that tie
 * atoms, constraint ids and literals together. Mapping an atom first finds or takes its id, then
 * builds the normal form anew from the term; the form itself is not stored. Building it may create
 * variables, so even a request for a known atom can move the variable counter. Both counters are
 * set back on retraction, which is why the tables have to lose their entries at the same moment: a
 * number handed out again would otherwise still lead to the old term or literal.
 */
#include "qrx/la/LinearTermMapper.h"

#include "qrx/infrastructure/Logger.h"
#include "qrx/terms/Signature.h"
#include "qrx/terms/TermBank.h"
#include "qrx/terms/TermManager.h"
#include "qrx/theory/TheoryEq.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace qrx::la {

namespace {

// NE prints as a plain equals sign because to_str wraps the whole relation in a negation.
const char* op_text(int o) {
  switch (o) {
  case LinearTerm::LT:
    return "<";
  case LinearTerm::LE:
    return "<=";
  case LinearTerm::EQ:
  case LinearTerm::NE:
    return "=";
  case LinearTerm::GE:
    return ">=";
  case LinearTerm::GT:
    return ">";
  default:
    return "?";
  }
}

std::string literal_text(const Term_* atom, bool negative) {
  const std::string t = atom->to_str();
  return negative ? "(not " + t + ")" : t;
}

} // namespace

// Decides only constraints without variables, read as 0 op rhs_value: 0 <= 3 holds because the
// sign of 3 is not negative. With variables left the answer is false, which means undecided.
bool LinearTerm::is_true() const {
  if (linear_sum.size() != 0) return false;
  const int s = rhs_value.sign();
  switch (relation) {
  case LT:
    return s > 0;
  case LE:
    return s >= 0;
  case EQ:
    return s == 0;
  case NE:
    return s != 0;
  case GE:
    return s <= 0;
  case GT:
    return s < 0;
  default:
    return false;
  }
}

// The range test relies on the numbering of the enum, LT lowest and GT highest. It keeps NONE from
// counting as false merely because is_true rejects it.
bool LinearTerm::is_false() const {
  if (linear_sum.size() != 0) return false;
  if (relation < LT || relation > GT) return false;
  return !is_true();
}

// Accepts x, -x, x - y and y - x only. The coefficients are compared as they stand, so 2x - 2y
// does not qualify although it could be scaled.
bool LinearTerm::is_dl() const {
  const auto& m = linear_sum.monomials();
  const QNumber one(1), minus_one(-1);
  if (m.size() == 1) return m[0].coeff == one || m[0].coeff == minus_one;
  if (m.size() == 2)
    return (m[0].coeff == one && m[1].coeff == minus_one) ||
           (m[0].coeff == minus_one && m[1].coeff == one);
  return false;
}

// The relation that holds exactly when o fails: not (s <= k) is s > k.
int LinearTerm::invert_op(int o) {
  switch (o) {
  case NONE:
    return NONE;
  case LT:
    return GE;
  case LE:
    return GT;
  case EQ:
    return NE;
  case NE:
    return EQ;
  case GE:
    return LT;
  case GT:
    return LE;
  default:
    return EQ;
  }
}

// The relation after both sides change place or are multiplied by -1: s <= k becomes -s >= -k.
// Equality and disequality stay as they are.
int LinearTerm::flip_op(int o) {
  switch (o) {
  case LT:
    return GT;
  case LE:
    return GE;
  case NE:
    return NE;
  case GE:
    return LE;
  case GT:
    return LT;
  default:
    return EQ;
  }
}

std::string LinearTerm::to_str() const {
  std::string s = relation == NE ? "!(" : "";
  std::string sum;
  for (const Equation::VarCoeff& m : linear_sum.monomials())
    sum += m.coeff.to_str() + "*x" + std::to_string(m.var) + " + ";
  // Cuts the separator of three characters left behind the last monomial.
  if (!sum.empty()) sum.resize(sum.size() - 3);
  s += sum + " " + op_text(relation) + " " + rhs_value.to_str();
  if (relation == NE) s += ")";
  return s;
}

std::ostream& operator<<(std::ostream& out, const LinearTerm& t) {
  return out << t.to_str();
}

// Gives the same hash for both orders of a pair. Swapping the halves of the smaller id keeps pairs
// of equal sum apart: without it ids (1, 4) and (2, 3) would both hash to 5.
std::uint64_t
LinearTermMapper::PairHash::operator()(const std::pair<const Term_*, const Term_*>& p) const {
  const std::uint64_t a = p.first->get_id(), b = p.second->get_id();
  const std::uint64_t lo = std::min(a, b), hi = std::max(a, b);
  return ((lo << 32) | (lo >> 32)) + hi;
}

LinearTermMapper::LinearTermMapper(TermManager* tm) : term_mgr(tm), log_sink(new Logger()) {}

LinearTermMapper::~LinearTermMapper() {
  if (owns_log_sink) delete log_sink;
}

// The mapper deletes only the logger it made itself. The one passed in stays the caller's and must
// outlive its use here.
void LinearTermMapper::set_logger(Logger* l) {
  if (owns_log_sink) delete log_sink;
  log_sink = l;
  owns_log_sink = false;
}

Logger& LinearTermMapper::log(int level) {
  return (*log_sink)("MAPPER") << loglevel(level) << "MAPPER - ";
}

bool LinearTermMapper::logs(int level) const {
  return log_sink->enabled(level, "MAPPER");
}

// Equality and <= are the only relations accepted from a term; the others arise in make_linear
// through negation and integer rounding. A numeric term has no relation and yields NONE.
int LinearTermMapper::get_op(const Term_* t) const {
  const Symbol* s = t->get_symbol();
  if (term_mgr->is_equality(s)) return LinearTerm::EQ;
  if (s == term_mgr->get_leq_symbol(true) || s == term_mgr->get_leq_symbol(false))
    return LinearTerm::LE;
  const Type* out = s->get_output_type();
  if (out == term_mgr->get_real_type() || out == term_mgr->get_int_type()) return LinearTerm::NONE;
  throw error("unsupported symbol: " + s->get_name());
}

bool LinearTermMapper::is_int_term(const Term_* t) const {
  return t->get_symbol()->get_output_type() == term_mgr->get_int_type();
}

// Brings everything to the form sum op constant. A plain numeric term is treated alike, so its
// constant ends up negated on the right: x + 3 gives the sum x and rhs_value -3.
LinearTerm LinearTermMapper::make_linear(const Term_* t, bool negative) {
  int rel = get_op(t);
  if (negative) {
    if (rel == LinearTerm::LE)
      rel = LinearTerm::GT;
    else if (rel == LinearTerm::EQ)
      rel = LinearTerm::NE;
  }
  LinearTerm lt;
  lt.source_term = t;
  lt.negative = negative;
  lt.relation = rel;
  std::vector<std::pair<const Term_*, QNumber>> stack;
  if (t->get_symbol()->get_output_type() == term_mgr->get_bool_type()) {
    // The right side enters with factor -1, which moves it to the left: for x + 3 <= y the sum is
    // x - y, and the 3 goes over as -3.
    stack.emplace_back(t->get_child(0), QNumber(1));
    stack.emplace_back(t->get_child(1), QNumber(-1));
  } else {
    stack.emplace_back(t, QNumber(1));
  }
  while (!stack.empty()) {
    // The entry is moved out before the pop, because the pushes below may reallocate the stack.
    auto [s, c] = std::move(stack.back());
    stack.pop_back();
    const Symbol* sym = s->get_symbol();
    const Type* ty = sym->get_output_type();
    if (ty != term_mgr->get_int_type() && ty != term_mgr->get_real_type())
      throw error("unknown term type: " + s->to_str());
    const SymbolTag::tag tag = term_mgr->get_tag(sym);
    QNumber n;
    if (tag == SymbolTag::PLUS || tag == SymbolTag::TIMES) {
      if (sym == term_mgr->get_plus_symbol(true) || sym == term_mgr->get_plus_symbol(false)) {
        stack.emplace_back(s->get_child(0), c);
        stack.emplace_back(s->get_child(1), c);
        continue;
      }
      if (sym == term_mgr->get_times_symbol(true) || sym == term_mgr->get_times_symbol(false)) {
        // Only a factor that is itself a numeral is multiplied into the coefficient. A product
        // with no such factor falls through and is treated as one opaque variable.
        if (term_mgr->is_number(s->get_child(0)->get_symbol(), &n)) {
          stack.emplace_back(s->get_child(1), n * c);
          continue;
        }
        if (term_mgr->is_number(s->get_child(1)->get_symbol(), &n)) {
          stack.emplace_back(s->get_child(0), n * c);
          continue;
        }
        // The lookup comes first because the next call creates the variable; afterwards a new
        // product could not be told from a known one, and it would be listed twice.
        const bool fresh = variable(s, true) == 0;
        const int v = variable(s, false);
        if (fresh) product_vars.push_back(v);
        lt.linear_sum.add_monomial(c, v);
        continue;
      }
      throw error("unsupported term: " + s->to_str());
    }
    if (term_mgr->is_number(sym, &n)) {
      lt.rhs_value -= n * c;
      continue;
    }
    lt.linear_sum.add_monomial(c, variable(s, false));
  }
  // Integer tightening when every variable of the sum is of integer type.
  // The sum times the common denominator of its coefficients is an
  // integer: the bound is rounded at that scale (-x/3 - 4y/3 <= 4/3 stays,
  // it is -x - 4y <= 4).
  bool all_int = true;
  QNumber scale(1);
  for (const Equation::VarCoeff& m : lt.linear_sum.monomials()) {
    all_int = all_int && is_int_term(term(m.var));
    const QNumber d = QNumber::den(m.coeff);
    if (!(d == QNumber(1))) scale = QNumber::lcm(scale, d);
  }
  // An empty sum passes as integer as well, which keeps its truth: 0 < 1/2 becomes 0 <= 0, and 0 <
  // 0 becomes 0 <= -1.
  if (all_int) {
    QNumber k = lt.rhs_value * scale;
    switch (lt.relation) {
    case LinearTerm::LT:
      // A strict bound on an integer value turns non-strict. For x/2 + y/3 < 5/6 the scale is 6
      // and k is 5, so k drops to 4 and the bound becomes 2/3; a fractional k is only rounded
      // down.
      if (k.is_integer()) k -= 1L;
      lt.relation = LinearTerm::LE;
      k = QNumber::floor(k);
      break;
    case LinearTerm::LE:
      k = QNumber::floor(k);
      break;
    case LinearTerm::GT:
      // The mirror case rounds upwards: x > 2 and x > 5/2 both become x >= 3.
      if (k.is_integer()) k += 1L;
      lt.relation = LinearTerm::GE;
      if (!k.is_integer()) k = QNumber::floor(k) + 1L;
      break;
    case LinearTerm::GE:
      if (!k.is_integer()) k = QNumber::floor(k) + 1L;
      break;
    default:
      break;
    }
    lt.rhs_value = k / scale;
  }
  return lt;
}

// A moved counter is the sign that the term had unknown parts; they are then freed again, so a
// failed query leaves no variables mapped.
bool LinearTermMapper::get_linear(const Term_* t, LinearTerm& out) {
  const int mark = next_var_id;
  out = make_linear(t, false);
  if (next_var_id == mark) return true;
  free_vars_upto(mark);
  return false;
}

int LinearTermMapper::do_map_term(const Term_* atom, bool negative, LinearTerm* out) {
  auto it = atom_constraints.find(atom);
  if (it != atom_constraints.end()) {
    const int id = negative ? it->second.second : it->second.first;
    // Zero marks a polarity that has no id yet. The two polarities of an atom get separate ids,
    // each on first demand.
    if (id != 0) {
      if (out != nullptr) *out = make_linear(atom, negative);
      return id;
    }
  }
  const int id = next_constraint_id++;
  std::pair<int, int>& ids = atom_constraints[atom];
  (negative ? ids.second : ids.first) = id;
  if (out != nullptr) *out = make_linear(atom, negative);
  if (logs(2))
    log(2) << "term: " << literal_text(atom, negative)
           << " mapped to: " << (out != nullptr ? out->to_str() : std::string("NULL"))
           << " (constr: " << id << ")" << endlog;
  return id;
}

int LinearTermMapper::map_term(const Term_* atom, bool negative, LinearTerm* out, bool record) {
  const int id = do_map_term(atom, negative, out);
  if (record) map_constr_to_lit(id, TheoryLit(atom, negative));
  return id;
}

// Doubling keeps growth cheap while ids rise. The slots in between hold null literals, which is
// how constraint_to_lit reports an id without one.
void LinearTermMapper::map_constr_to_lit(int id, TheoryLit lit) {
  const auto k = static_cast<std::size_t>(id);
  if (k >= constraint_lits.size())
    constraint_lits.resize(std::max(k + 1, 2 * constraint_lits.size()));
  constraint_lits[k] = lit;
  lit_constraints[lit] = id;
}

// The id is found by the pair of sides, so two TheoryEq objects with the same sides share it. No
// literal is recorded for it here.
int LinearTermMapper::map_teq(const TheoryEq* teq, LinearTerm* out) {
  const std::pair<const Term_*, const Term_*> key(teq->lhs, teq->rhs);
  auto it = teq_constraints.find(key);
  int id;
  if (it != teq_constraints.end()) {
    id = it->second;
  } else {
    id = next_constraint_id++;
    teq_constraints[key] = id;
  }
  if (out != nullptr)
    *out = make_linear(make_interface_equality(term_mgr, teq->lhs, teq->rhs), false);
  return id;
}

// The atom must be mapped, as the lookup result is used unchecked. Literals are cleared in both
// directions, or a reused id would still answer for this atom.
void LinearTermMapper::unmap_term(const Term_* atom) {
  if (logs(2)) log(2) << "unmapping term: " << atom->to_str() << endlog;
  const std::pair<int, int> ids = atom_constraints.find(atom)->second;
  for (int id : {ids.first, ids.second}) {
    const auto k = static_cast<std::size_t>(id);
    if (id != 0 && k < constraint_lits.size() && !constraint_lits[k].is_null()) {
      lit_constraints.erase(constraint_lits[k]);
      constraint_lits[k] = TheoryLit();
    }
  }
  next_constraint_id = ids.first != 0 ? ids.first : ids.second;
  atom_constraints.erase(atom);
}

// The counter steps back by one whatever id was erased, so the equality must hold the newest
// constraint id.
void LinearTermMapper::unmap_teq(const TheoryEq* teq) {
  log(2) << "unmapping theory eq: " << static_cast<const void*>(teq) << endlog;
  teq_constraints.erase(std::make_pair(teq->lhs, teq->rhs));
  --next_constraint_id;
}

// Numbers start at 1, which leaves 0 free to mean that the term has no variable.
int LinearTermMapper::variable(const Term_* t, bool lookup_only) {
  auto it = term_vars.find(t);
  if (it != term_vars.end()) return it->second;
  if (lookup_only) return 0;
  const int v = next_var_id++;
  term_vars[t] = v;
  var_terms[v] = t;
  return v;
}

const Term_* LinearTermMapper::term(int var) const {
  auto it = var_terms.find(var);
  return it == var_terms.end() ? nullptr : it->second;
}

// Needs an id whose literal was recorded, since the form is rebuilt from the atom.
LinearTerm LinearTermMapper::linear_term(int id) {
  const TheoryLit l = constraint_to_lit(id);
  return make_linear(l.atom(), l.negated());
}

TheoryLit LinearTermMapper::constraint_to_lit(int id) const {
  const auto k = static_cast<std::size_t>(id);
  return k < constraint_lits.size() ? constraint_lits[k] : TheoryLit();
}

int LinearTermMapper::lit_to_constraint(TheoryLit lit) const {
  auto it = lit_constraints.find(lit);
  return it == lit_constraints.end() ? 0 : it->second;
}

// The list stays sorted and free of duplicates. Pins are not counted: one unpin_var undoes any
// number of pins.
void LinearTermMapper::pin_var(int var) {
  auto it = std::lower_bound(pinned_vars.begin(), pinned_vars.end(), var);
  if (it == pinned_vars.end() || *it != var) pinned_vars.insert(it, var);
}

void LinearTermMapper::unpin_var(int var) {
  auto it = std::lower_bound(pinned_vars.begin(), pinned_vars.end(), var);
  if (it != pinned_vars.end() && *it == var) pinned_vars.erase(it);
}

bool LinearTermMapper::is_pinned(int var) const {
  return std::binary_search(pinned_vars.begin(), pinned_vars.end(), var);
}

// Drops the terms of all variables from v upwards. The count rises even if nothing was mapped, so
// holders of variable numbers must look them up again.
void LinearTermMapper::free_vars_upto(int v) {
  ++var_frees;
  for (int x = next_var_id - 1; x >= v; --x) {
    auto it = var_terms.find(x);
    if (it != var_terms.end()) {
      term_vars.erase(it->second);
      var_terms.erase(x);
    }
    // Product variables were appended in rising order, so walking downwards meets each of them at
    // the back of the list.
    if (!product_vars.empty() && product_vars.back() == x) product_vars.pop_back();
  }
  // A pin protects the number, not its term entry. With v = 5 and 7 pinned, the next variable is
  // 8, and 5 and 6 stay unused for now.
  next_var_id = pinned_vars.empty() ? v : std::max(v, pinned_vars.back() + 1);
}

} // namespace qrx::la
