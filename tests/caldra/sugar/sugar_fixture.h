// Shared helpers of the sugar automaton tests: building labels and node
// arrays, reading labels back as text, and asking dot whether it accepts a
// rendering.
#pragma once

#include "caldra/core/sugar/sugarAutomaton.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace sugar_test {

// A label array (literals in the short text form "a", "!a", "TRUE",
// "FALSE") of fresh literal records over static name texts.
inline array_t* label(std::initializer_list<const char*> lits) {
  array_t* out = array_alloc(SugarLabel_ptr, 0);
  for (const char* t : lits) {
    std::string s(t);
    SugarLabel_ptr l = new SugarLabel{nullptr, 0};
    if (s == "TRUE") {
    } else if (s == "FALSE") {
      l->negated = 1;
    } else if (s[0] == '!') {
      l->name = t + 1;
      l->negated = 1;
    } else {
      l->name = t;
    }
    array_insert_last(SugarLabel_ptr, out, l);
  }
  return out;
}

inline void freeLabel(array_t* l) {
  for (int i = 0; i < array_n(l); ++i)
    delete array_fetch(SugarLabel_ptr, l, i);
  array_free(l);
}

// The label in the short text form, literals joined by " & ".
inline std::string labelText(array_t* l) {
  std::string out;
  for (int i = 0; i < array_n(l); ++i) {
    SugarLabel_ptr x = array_fetch(SugarLabel_ptr, l, i);
    if (i > 0) out += " & ";
    if (x->name == nullptr)
      out += x->negated ? "FALSE" : "TRUE";
    else
      out += std::string(x->negated ? "!" : "") + x->name;
  }
  return out;
}

inline array_t* nodes(std::initializer_list<SugarAutomatonNode_ptr> ns) {
  array_t* out = array_alloc(SugarAutomatonNode_ptr, 0);
  for (auto* n : ns)
    array_insert_last(SugarAutomatonNode_ptr, out, n);
  return out;
}

// Fills the array with new nodes of the automaton.
template <size_t N> void newNodes(SugarAutomaton_ptr a, SugarAutomatonNode_ptr (&n)[N]) {
  for (auto*& x : n)
    x = SugarAutomatonNewNode(a);
}

// The ids of the list's nodes, in order.
inline std::vector<int> ids(lsList list) {
  std::vector<int> out;
  for (lsElem* e = list->top; e != nullptr; e = e->nextPtr)
    out.push_back(static_cast<SugarAutomatonNode_ptr>(e->userData)->id);
  return out;
}

// True when dot turns the graph into SVG.
inline bool dotAccepts(const std::string& graph) {
  char path[] = "/tmp/wardex_sugarXXXXXX";
  const int fd = mkstemp(path);
  const bool written = write(fd, graph.data(), graph.size()) == static_cast<ssize_t>(graph.size());
  close(fd);
  const std::string svgPath = std::string(path) + ".svg";
  const std::string cmd = std::string("dot -Tsvg ") + path + " > " + svgPath + " 2>&1";
  const bool ok = written && std::system(cmd.c_str()) == 0;
  std::ifstream svg(svgPath);
  std::string first;
  std::getline(svg, first);
  unlink(path);
  unlink(svgPath.c_str());
  return ok && first.find("<?xml") == 0;
}

} // namespace sugar_test
