// The term walkers: one iterative depth-first walk over marks in the
// caller's vector, specialised to variables, uninterpreted-function
// applications, the applications of one symbol (in identifier order) and the
// atoms of a formula.
#include "qrx/ic3/model/TermCollectors.h"

#include <algorithm>
#include <cstdint>

namespace qrx::ic3 {

namespace {

// Walks the terms below the roots that are not marked in marks (bit 2i:
// seen), appending those that keep accepts; the marks set here are cleared
// at the end when clear.
template <class Keep>
void collect(const std::vector<const Term_*>& roots, std::vector<const Term_*>& out,
             std::vector<bool>& marks, bool clear, Keep keep) {
  // An explicit stack keeps deep terms from exhausting the call stack.
  std::vector<const Term_*> stack;
  std::vector<const Term_*> entered;
  for (const Term_* root : roots) {
    stack.push_back(root);
    while (!stack.empty()) {
      const Term_* u = stack.back();
      stack.pop_back();
      const std::uint64_t i = u->get_id();
      if (2 * i + 1 >= marks.size()) {
        // Doubling keeps regrowth rare, and the minimum covers an empty vector: id 5 needs 12
        // bits, so size 0 grows to 12 and size 8 to 16.
        std::uint64_t n = 2 * marks.size();
        if (n < 2 * i + 2) n = 2 * i + 2;
        marks.resize(n, false);
      }
      // Shared subterms are entered once. With marks kept from an earlier call, terms seen then
      // are skipped along with what lies below them.
      if (marks[2 * i]) continue;
      marks[2 * i] = true;
      entered.push_back(u);
      if (keep(u)) out.push_back(u);
      // Children are pushed last to first, so the first child is popped first and terms come out
      // in left-to-right preorder.
      for (std::uint64_t k = u->get_arity(); k-- > 0;)
        stack.push_back(u->get_child(k));
    }
  }
  // Only marks set by this walk are cleared; those the caller brought along survive.
  if (clear)
    for (const Term_* u : entered)
      marks[2 * u->get_id()] = false;
}

// The lambda holds tm by reference and must not outlive it.
auto is_var(const TermManager& tm) {
  return [&tm](const Term_* u) { return tm.is_constant(u->get_symbol()); };
}
auto is_uf(const TermManager& tm) {
  return [&tm](const Term_* u) { return tm.is_uninterpreted_function(u->get_symbol()); };
}

} // namespace

// Results are appended to out. Repeated calls with the same marks and clear false add only
// variables not met before.
void collect_vars(const TermManager& tm, const Term_* t, std::vector<const Term_*>& out,
                  std::vector<bool>& marks, bool clear) {
  collect({t}, out, marks, clear, is_var(tm));
}

void collect_ufs(const TermManager& tm, const Term_* t, std::vector<const Term_*>& out,
                 std::vector<bool>& marks, bool clear) {
  collect({t}, out, marks, clear, is_uf(tm));
}

void collect_vars(const TermManager& tm, const std::vector<const Term_*>& roots,
                  std::vector<const Term_*>& out) {
  std::vector<bool> marks;
  collect(roots, out, marks, false, is_var(tm));
}

void collect_ufs(const TermManager& tm, const std::vector<const Term_*>& roots,
                 std::vector<const Term_*>& out) {
  std::vector<bool> marks;
  collect(roots, out, marks, false, is_uf(tm));
}

std::vector<const Term_*> collect_applications(const TermManager& tm, const Term_* t,
                                               const Symbol* f) {
  std::vector<const Term_*> out;
  std::vector<bool> marks;
  // The walk goes on below a match, so in f(f(x)) both applications are found.
  collect({t}, out, marks, false, [f](const Term_* u) { return u->get_symbol() == f; });
  std::sort(out.begin(), out.end(),
            [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
  (void)tm;
  return out;
}

// Walks the whole term even when the root already matches.
bool contains_application(const TermManager& tm, const Term_* t, const Symbol* f) {
  return !collect_applications(tm, t, f).empty();
}

void collect_atoms(const TermManager& tm, hsh::HashSet<const Term_*>& out, bool bool_vars,
                   const Term_* t) {
  std::vector<const Term_*> found;
  std::vector<bool> marks;
  // Rejecting a term does not stop the walk: for (x < y) and b, the conjunction is passed over, x
  // < y is taken, and b only with bool_vars. Boolean terms inside an atom's arguments are found
  // too.
  collect({t}, found, marks, false, [&](const Term_* u) {
    const Symbol* s = u->get_symbol();
    if (s->get_output_type() != tm.get_bool_type()) return false;
    if (u == tm.get_true_term() || u == tm.get_false_term() || tm.is_bool_connective(s))
      return false;
    return bool_vars || u->get_arity() > 0;
  });
  for (const Term_* a : found)
    out.insert(a);
}

void clear_marks(std::vector<bool>& marks) {
  // Keeps the size, so the next walk need not grow the vector again.
  marks.assign(marks.size(), false);
}

} // namespace qrx::ic3
