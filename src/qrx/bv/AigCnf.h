// Clauses for the cone of an and-inverter-graph root, incrementally: nodes
// that already have a literal in the context's map act as inputs.
//
// aig_to_cnf_tseitin gives one gate to each maximal tree of
// single-parent, uncomplemented AND nodes; aig_to_cnf_mapped covers the
// cone with cuts of at most four leaves and writes each chosen cut as the
// clauses of sum-of-products covers of its function and its complement.
#pragma once

#include "qrx/bv/BvLit.h"
#include "qrx/infrastructure/Hashtable.h"
#include "qrx/simplification/AigManager.h"

#include <vector>

namespace qrx {
class TermManager;
namespace bv {

using AigLitMap = hsh::HashMap<unsigned long, BvLit>; // node (no complement bit) -> literal

struct AigCnfContext {
  TermManager* tm = nullptr;
  ClauseSink* sink = nullptr;
  AigLitMap* lits = nullptr;
  std::vector<unsigned long>* trail = nullptr; // nodes given a literal, when tracked
  BvLit result = 0;                            // out: the root's literal
  unsigned long proxy_node = 0;                // the node that takes proxy_lit
  BvLit proxy_lit = 0;                         // 0: none
};

void aig_to_cnf_tseitin(AigManager& aig, AigManager::Lit root, AigCnfContext& ctx);
void aig_to_cnf_mapped(AigManager& aig, AigManager::Lit root, AigCnfContext& ctx);

} // namespace bv
} // namespace qrx
