// Helpers of the CNF tests: clause lists as DIMACS CNFs, a small complete
// SAT procedure for the truth-table checks, and the evaluation of a circuit
// on 64 assignments at once for the oracle checks.
#pragma once

#include "rbc_fixture.h"
#include "support/dimacs.h"

#include <algorithm>

namespace rbc_test {

// The clauses of a conversion, clause 0 first.
inline std::vector<std::vector<int>> take_clauses(const Rbc_Clauses& clauses) {
  std::vector<std::vector<int>> out;
  for (std::size_t i = 0; i < clauses.size(); ++i) {
    std::vector<int> lits;
    for (const int* c = clauses.at(i); *c != 0; ++c)
      lits.push_back(*c);
    out.push_back(lits);
  }
  return out;
}

// Satisfiability by unit propagation and splitting; for small sets only.
inline bool satisfiable(const std::vector<std::vector<int>>& clauses, std::vector<int> assumed,
                        int vars) {
  std::vector<int> value(static_cast<std::size_t>(vars) + 1, 0);
  std::vector<int> trail;
  auto assign = [&](int l) {
    value[static_cast<std::size_t>(std::abs(l))] = l > 0 ? 1 : -1;
    trail.push_back(l);
  };
  auto val = [&](int l) { return value[static_cast<std::size_t>(std::abs(l))] * (l > 0 ? 1 : -1); };
  std::function<bool()> search = [&]() -> bool {
    std::size_t mark = trail.size();
    auto undo = [&] {
      while (trail.size() > mark) {
        value[static_cast<std::size_t>(std::abs(trail.back()))] = 0;
        trail.pop_back();
      }
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& c : clauses) {
        int unassigned = 0, last = 0;
        bool sat = false;
        for (int l : c) {
          if (val(l) > 0) sat = true;
          if (val(l) == 0) ++unassigned, last = l;
        }
        if (sat) continue;
        if (unassigned == 0) {
          undo();
          return false;
        }
        if (unassigned == 1) {
          assign(last);
          changed = true;
        }
      }
    }
    for (int v = 1; v <= vars; ++v)
      if (value[static_cast<std::size_t>(v)] == 0) {
        for (int l : {v, -v}) {
          std::size_t here = trail.size();
          assign(l);
          if (search()) return true;
          while (trail.size() > here) {
            value[static_cast<std::size_t>(std::abs(trail.back()))] = 0;
            trail.pop_back();
          }
        }
        undo();
        return false;
      }
    return true;
  };
  for (int l : assumed) {
    if (val(l) < 0) return false;
    assign(l);
  }
  return search();
}

// The value of f on 64 assignments: variable i takes the bits of words[i].
inline std::uint64_t eval64(Rbc_t* f, const std::vector<std::uint64_t>& words) {
  // Children have smaller creation serials than their parents, so the
  // vertices of f evaluated in serial order see their children done.
  std::vector<Rbc_t*> order;
  std::vector<Rbc_t*> stack{Dag_VertexGetRef(f)};
  std::unordered_map<Rbc_t*, std::uint64_t> value;
  while (!stack.empty()) {
    Rbc_t* v = stack.back();
    stack.pop_back();
    if (!value.emplace(v, 0).second) continue;
    order.push_back(v);
    for (unsigned k = 0; k < v->outDim; ++k)
      stack.push_back(Dag_VertexGetRef(v->outList[k]));
  }
  std::sort(order.begin(), order.end(), [](Rbc_t* a, Rbc_t* b) { return a->serial < b->serial; });
  auto of = [&](Rbc_t* h) {
    std::uint64_t w = value[Dag_VertexGetRef(h)];
    return Dag_VertexIsSet(h) ? ~w : w;
  };
  for (Rbc_t* v : order) {
    std::uint64_t w;
    switch (v->symbol) {
    case RBCTOP:
      w = ~0ull;
      break;
    case RBCVAR:
      w = words[static_cast<std::size_t>(v->data)];
      break;
    case RBCAND:
      w = of(v->outList[0]) & of(v->outList[1]);
      break;
    case RBCIFF:
      w = ~(of(v->outList[0]) ^ of(v->outList[1]));
      break;
    default:
      w = (of(v->outList[0]) & of(v->outList[1])) | (~of(v->outList[0]) & of(v->outList[2]));
    }
    value[v] = w;
  }
  return of(f);
}

} // namespace rbc_test
