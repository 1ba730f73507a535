// Text forms of AIGs: the S-expression of a literal (aig2str, a debugging aid
// that writes shared structure again at each use), the ASCII AIGER circuit of
// one cone (aig2aiger, the form in which invariants and model dumps leave) and
// the compact rendering of literal lists in log lines (aiglist2str). All walk
// with explicit stacks.
#include "tenic3/aig/AigManager.h"

#include <ostream>
#include <sstream>
#include <utility>

namespace tenic3 {

std::string AigManager::aig2str(unsigned long a) const {
  // Each entry is either a literal to render or a fixed text (literal 0).
  std::vector<std::pair<unsigned long, const char*>> todo{{a, nullptr}};
  std::string out;
  while (!todo.empty()) {
    auto [lit, text] = todo.back();
    todo.pop_back();
    if (lit == 0) {
      out += text;
    } else if (aig_is_negated(lit)) {
      out += "(not ";
      todo.push_back({0, ")"});
      todo.push_back({aig_positive(lit), nullptr});
    } else if (aig_is_and(lit)) {
      const Aig_* n = aig_node(lit);
      out += "(and ";
      todo.push_back({0, ")"});
      todo.push_back({n->right, nullptr});
      todo.push_back({0, " "});
      todo.push_back({n->left, nullptr});
    } else {
      out += "v" + std::to_string(aig_var_index(lit));
    }
  }
  return out;
}

void AigManager::aig2aiger(unsigned long a, std::ostream& out, bool keep_ids) const {
  const Aig_* constant = aig_node(true_);
  // number[id]: the AIGER variable of a leaf, or for an AND node its place in
  // completion order (its number when keep_ids is false); 0 when unnumbered.
  std::vector<unsigned long> number(next_id_, 0);
  std::vector<const Aig_*> inputs, ands;
  unsigned long counter = 0, max_leaf = 0;
  auto done = [&](const Aig_* n) { return n == constant || number[n->id] != 0; };

  std::vector<const Aig_*> stack;
  if (aig_node(a) != constant) stack.push_back(aig_node(a));
  while (!stack.empty()) {
    const Aig_* n = stack.back();
    if (done(n)) {
      stack.pop_back();
    } else if (n->right == 0) {
      stack.pop_back();
      inputs.push_back(n);
      if (keep_ids) {
        number[n->id] = static_cast<unsigned int>(n->left);
        if (number[n->id] > max_leaf) max_leaf = number[n->id];
      } else {
        number[n->id] = ++counter;
      }
    } else {
      const Aig_* l = aig_node(n->left);
      const Aig_* r = aig_node(n->right);
      if (done(l) && done(r)) {
        stack.pop_back();
        ands.push_back(n);
        number[n->id] = keep_ids ? ands.size() : ++counter;
      } else {
        if (!done(l)) stack.push_back(l);
        if (!done(r)) stack.push_back(r);
      }
    }
  }

  auto var_of = [&](const Aig_* n) {
    return keep_ids && n->right != 0 ? max_leaf + number[n->id] : number[n->id];
  };
  auto lit_of = [&](unsigned long lit) {
    const Aig_* n = aig_node(lit);
    if (n == constant) return aig_is_negated(lit) ? 0UL : 1UL;
    return 2 * var_of(n) + (lit & 1UL);
  };
  const unsigned long max_var = keep_ids ? max_leaf + ands.size() : counter;
  out << "aag " << max_var << " " << inputs.size() << " 0 1 " << ands.size() << "\n";
  for (const Aig_* n : inputs)
    out << 2 * var_of(n) << "\n";
  out << lit_of(a) << "\n";
  for (const Aig_* n : ands)
    out << 2 * var_of(n) << " " << lit_of(n->left) << " " << lit_of(n->right) << "\n";
}

std::string aiglist2str(const std::vector<unsigned long>& lits) {
  std::ostringstream out;
  out << "[ ";
  for (unsigned long lit : lits) {
    if (lit == 0) {
      out << "<ERR>";
      continue;
    }
    if (AigManager::aig_is_negated(lit)) out << "~";
    if (AigManager::aig_is_and(lit))
      out << "{" << AigManager::aig_id(lit) << "} ";
    else
      out << "v" << AigManager::aig_var_index(lit) << " ";
  }
  out << "]";
  return out.str();
}

} // namespace tenic3
