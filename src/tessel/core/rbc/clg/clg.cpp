// Clause graphs: construction and the iterative enumeration of clauses.
// The enumeration keeps one literal buffer for every clause and a stack of
// frames {vertex, pending operands, buffer length}; the pending operands
// form a list whose tails are shared between frames, its cells recycled
// when the scope of their disjunction ends. Buffer, cells and stack belong
// to the manager, so that the many small conversions of an incremental
// unrolling do not allocate them each time.
#include "tessel/core/rbc/clg/clg.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace {

// Takes the next free slot: with 300 vertices made, the new one goes to block 1, slot 44. Vertices
// never move, so graphs can hold plain pointers.
clause_graph make(ClgManager_ptr mgr, int label, std::int32_t width, std::int64_t size,
                  clause_graph l, clause_graph r) {
  const std::size_t block = mgr->used / ClgManager::kBlock;
  // Blocks outlive a clear, so one is added just when the earlier ones are used up.
  if (block == mgr->blocks.size())
    mgr->blocks.push_back(std::make_unique<ClgVertex[]>(ClgManager::kBlock));
  ClgVertex* v = &mgr->blocks[block][mgr->used % ClgManager::kBlock];
  ++mgr->used;
  *v = {label, width, size, l, r};
  return v;
}

constexpr int kNoCell = -1;

std::int32_t add_widths(std::int32_t a, std::int32_t b) {
  // Added in 64 bits, since two large widths would overflow 32 before they could be capped.
  const std::int64_t w = static_cast<std::int64_t>(a) + b;
  return w > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(w);
}

} // namespace

ClgManager_ptr ClgManager_create() {
  return new ClgManager();
}

void ClgManager_destroy(ClgManager_ptr mgr) {
  delete mgr;
}

// Later vertices overwrite the old ones in place, so a graph from before the clear must not be
// used.
void ClgManager_clear(ClgManager_ptr mgr) {
  mgr->used = 0;
}

void ClgManager_trim(ClgManager_ptr mgr, std::size_t keep) {
  mgr->used = 0;
  // Rounded up to whole blocks: a keep of 300 leaves 2 blocks, a keep of 0 none.
  const std::size_t blocks = (keep + ClgManager::kBlock - 1) / ClgManager::kBlock;
  if (mgr->blocks.size() > blocks) {
    mgr->blocks.resize(blocks);
    mgr->blocks.shrink_to_fit();
  }
  auto shrink = [keep](auto& v) {
    // Swapping with an empty vector gives the memory back; clearing would keep the capacity.
    if (v.capacity() > keep) std::remove_reference_t<decltype(v)>().swap(v);
  };
  shrink(mgr->buffer);
  shrink(mgr->cells);
  shrink(mgr->stack);
}

clause_graph Clg_Lit(ClgManager_ptr mgr, int literal) {
  return make(mgr, literal, 1, 1, nullptr, nullptr);
}

clause_graph Clg_Conj(ClgManager_ptr mgr, clause_graph a, clause_graph b) {
  if (!a) return b;
  if (!b) return a;
  // A union's longest clause is the longer of the two sides' longest, hence the maximum; a
  // disjunction joins one clause from each side, so its widths add up.
  return make(mgr, CLG_CONJ, std::max(a->width, b->width), a->size + b->size, a, b);
}

clause_graph Clg_Disj(ClgManager_ptr mgr, clause_graph a, clause_graph b) {
  if (!a) return b;
  if (!b) return a;
  return make(mgr, CLG_DISJ, add_widths(a->width, b->width), a->size * b->size, a, b);
}

std::int64_t Clg_Size(clause_graph g) {
  return g->size;
}

std::int32_t Clg_Width(clause_graph g) {
  return g->width;
}

// Walks depth first, with the clause so far in the buffer and the operands still to be joined in
// the pending list. For (1 and 2) or 3, the leaf 3 is smaller and goes first while the conjunction
// waits; the conjunction then gives 1 and 2 in turn, so the sink gets {3, 1} and {3, 2}.
void Clg_Extract(ClgManager_ptr mgr, TesselEnv_ptr env, clause_graph g, int type, Clg_Commit sink,
                 void* data) {
  if (!g) return;
  std::vector<int>& buffer = mgr->buffer;
  buffer.clear();
  std::vector<ClgCell>& cells = mgr->cells;
  cells.clear();
  // Recycled cells are chained through their cdr.
  int freeCell = kNoCell;
  auto cons = [&](clause_graph car, int cdr) {
    int c;
    if (freeCell != kNoCell) {
      c = freeCell;
      freeCell = cells[static_cast<std::size_t>(c)].cdr;
      cells[static_cast<std::size_t>(c)] = {car, cdr};
    } else {
      c = static_cast<int>(cells.size());
      cells.push_back({car, cdr});
    }
    return c;
  };
  std::vector<ClgFrame>& stack = mgr->stack;
  stack.clear();
  stack.push_back({g, kNoCell, 0});
  while (!stack.empty()) {
    // Copied, because the pushes below may move the stack's storage.
    const ClgFrame f = stack.back();
    stack.pop_back();
    // Cuts off the literals added by branches already finished.
    buffer.resize(static_cast<std::size_t>(f.length));
    if (!f.g) {
      // Every frame that could reach this cell lay above this one on the stack and is done, so the
      // cell can be reused.
      cells[static_cast<std::size_t>(f.pending)].cdr = freeCell;
      freeCell = f.pending;
      continue;
    }
    if (f.g->left || f.g->right) {
      if (f.g->label == CLG_CONJ) {
        // The right operand is pushed first so that the left is popped first.
        stack.push_back({f.g->right, f.pending, f.length});
        stack.push_back({f.g->left, f.pending, f.length});
      } else if (f.g->label == CLG_DISJ) {
        // The operand expanded first has the other walked once for each of its clauses: with sizes
        // 1 and 100, the large one is walked once instead of 100 times.
        bool leftFirst = f.g->left->size < f.g->right->size;
        clause_graph now = leftFirst ? f.g->left : f.g->right;
        clause_graph later = leftFirst ? f.g->right : f.g->left;
        int cell = cons(later, f.pending);
        stack.push_back({nullptr, cell, f.length});
        stack.push_back({now, cell, f.length});
      } else {
        ErrorMgr_internal_error(TesselEnv_errors(env),
                                "Clg_Extract: Nonsense clause graph vertex\n");
      }
      continue;
    }
    if (type != CLG_DIMACS && type != CLG_NUSMV)
      ErrorMgr_internal_error(TesselEnv_errors(env), "Clg_Extract: Bad extract type\n");
    const int lit = f.g->label;
    bool present = false, tautology = false;
    for (int l : buffer) {
      if (l == lit) present = true;
      if (l == -lit) tautology = true;
    }
    // Abandons the partial clause before its pending operands are expanded, which cuts every
    // clause that would extend it.
    if (tautology) continue;
    if (!present) buffer.push_back(lit);
    const int length = static_cast<int>(buffer.size());
    if (f.pending != kNoCell) {
      const ClgCell& c = cells[static_cast<std::size_t>(f.pending)];
      stack.push_back({c.car, c.cdr, length});
    } else {
      // The buffer and stack are in use during the call, so the sink must not start another
      // extraction with the same manager.
      sink(data, buffer.data(), length);
    }
  }
}
