// The term walkers of the SMT IC3 engine: the variables and the
// uninterpreted-function applications of formulas, each once, in the order
// a depth-first walk meets them.
//
//   std::vector<const qrx::Term_*> vars;
//   qrx::ic3::collect_vars(tm, f, vars, marks, true);    // x, y of (x <= y + 1)
//   qrx::ic3::collect_vars(tm, {init, trans}, vars);     // each variable once over both
//
// The walks are iterative (formulas may be deeper than the stack) and mark
// the terms they enter in the caller's vector, two bits per term identifier.
// With clear set, the marks this walk set are cleared before it returns;
// without, they stay, so that a later walk passes over what this one listed
// (clear_marks then clears the whole vector).
#pragma once

#include "qrx/infrastructure/Hashtable.h"
#include "qrx/terms/TermManager.h"

#include <vector>

namespace qrx::ic3 {

// Appends every uninterpreted constant of t that is not marked yet.
void collect_vars(const TermManager& tm, const Term_* t, std::vector<const Term_*>& out,
                  std::vector<bool>& marks, bool clear);
// Appends every application of an uninterpreted function in t not marked yet.
void collect_ufs(const TermManager& tm, const Term_* t, std::vector<const Term_*>& out,
                 std::vector<bool>& marks, bool clear);
// The same over several roots, each distinct term once over all of them.
void collect_vars(const TermManager& tm, const std::vector<const Term_*>& roots,
                  std::vector<const Term_*>& out);
void collect_ufs(const TermManager& tm, const std::vector<const Term_*>& roots,
                 std::vector<const Term_*>& out);
// The applications of f in t, each once, by ascending term identifier.
std::vector<const Term_*> collect_applications(const TermManager& tm, const Term_* t,
                                               const Symbol* f);
// Whether t holds an application of f.
bool contains_application(const TermManager& tm, const Term_* t, const Symbol* f);
// Adds to out every Boolean subterm of t that is no constant true or false
// and no connective (and, or, not, iff), entering atoms too; Boolean
// variables only with bool_vars.
void collect_atoms(const TermManager& tm, hsh::HashSet<const Term_*>& out, bool bool_vars,
                   const Term_* t);
// Clears every mark of the vector.
void clear_marks(std::vector<bool>& marks);

} // namespace qrx::ic3
