// The strongly connected components of a sugar automaton (Tarjan's
// algorithm with an explicit stack), the small helpers beside it, and the
// guard that lends the output stream to a file.
#include "caldra/core/sugar/sugarUtils.h"

#include "caldra/core/sugar/sugarAutomaton.h"
#include "tessel/core/utils/StreamMgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// index is the order of the first visit, low the smallest index found reachable from the node so
// far, and on_stack stays true until the node's component is closed.
struct TarjanInfo {
  int index;
  int low;
  bool on_stack;
};

// An edge has one source but a list of destinations, so it is simpler to look among the incoming
// edges for one that starts at n.
bool hasSelfLoop(SugarAutomatonNode_ptr n) {
  for (lsElem* e = n->in_edges->top; e != nullptr; e = e->nextPtr)
    if (static_cast<SugarAutomatonEdge_ptr>(e->userData)->source == n) return true;
  return false;
}

// The successors of a node: every destination of every outgoing edge.
std::vector<SugarAutomatonNode_ptr> successors(SugarAutomatonNode_ptr n) {
  // A node reached by several edges appears several times; the search copes, since it is already
  // marked at the second meeting.
  std::vector<SugarAutomatonNode_ptr> out;
  for (lsElem* oe = n->out_edges->top; oe != nullptr; oe = oe->nextPtr) {
    auto* e = static_cast<SugarAutomatonEdge_ptr>(oe->userData);
    for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr)
      out.push_back(static_cast<SugarAutomatonNode_ptr>(d->userData));
  }
  return out;
}

} // namespace

// Each visited node lands in exactly one of the three lists, which hold borrowed node pointers.
// The mark slots are overwritten and null on return, so nothing may be kept in them across the
// call; a destination outside automaton->nodes must come with a null mark. For A -> B, B -> A and
// B -> C, C is closed first on its own, then B and A go to multi.
SugarAutomatonSCCs_ptr SugarAutomatonFindSCCs(SugarAutomaton* automaton) {
  auto* sccs = new SugarAutomatonSCCs{lsCreate(), lsCreate(), lsCreate()};
  std::vector<TarjanInfo> info;
  // The mark slot holds 1 + the node's position in info while the search
  // runs; it is cleared again at the end.
  for (lsElem* e = automaton->nodes->top; e != nullptr; e = e->nextPtr)
    static_cast<SugarAutomatonNode_ptr>(e->userData)->mark = nullptr;
  auto slot = [&](SugarAutomatonNode_ptr n) -> TarjanInfo& {
    // Storing the position plus one leaves null free to mean unvisited. The reference must not be
    // held across enter, which can move the elements of info.
    return info[reinterpret_cast<size_t>(n->mark) - 1];
  };
  std::vector<SugarAutomatonNode_ptr> stack;
  std::vector<SugarAutomatonNode_ptr> visited;
  struct Frame {
    SugarAutomatonNode_ptr node;
    std::vector<SugarAutomatonNode_ptr> succ;
    size_t next;
  };
  std::vector<Frame> frames;
  int counter = 0;
  auto enter = [&](SugarAutomatonNode_ptr n) {
    info.push_back({counter, counter, true});
    ++counter;
    // Read after the push, the size is already the position plus one.
    n->mark = reinterpret_cast<void*>(info.size());
    stack.push_back(n);
    visited.push_back(n);
    frames.push_back({n, successors(n), 0});
  };
  for (lsElem* it = automaton->nodes->top; it != nullptr; it = it->nextPtr) {
    auto* root = static_cast<SugarAutomatonNode_ptr>(it->userData);
    if (root->mark != nullptr) continue;
    enter(root);
    while (!frames.empty()) {
      // enter(s) may reallocate frames and leave f dangling, so next is advanced before the call
      // and f is not touched after it.
      Frame& f = frames.back();
      if (f.next < f.succ.size()) {
        SugarAutomatonNode_ptr s = f.succ[f.next++];
        if (s->mark == nullptr) {
          enter(s);
        } else if (slot(s).on_stack) {
          // Only nodes still on the stack count: a finished one belongs to a closed component, and
          // its smaller index would wrongly join the two.
          slot(f.node).low = std::min(slot(f.node).low, slot(s).index);
        }
        continue;
      }
      SugarAutomatonNode_ptr n = f.node;
      frames.pop_back();
      if (!frames.empty()) {
        SugarAutomatonNode_ptr parent = frames.back().node;
        // If n heads a component of its own, its low is greater than the parent's index and the
        // minimum changes nothing.
        slot(parent).low = std::min(slot(parent).low, slot(n).low);
      }
      // Equality means that n was the first node of its component to be visited, so the component
      // is n and everything above it on the stack.
      if (slot(n).low != slot(n).index) continue;
      std::vector<SugarAutomatonNode_ptr> component;
      SugarAutomatonNode_ptr m;
      do {
        m = stack.back();
        stack.pop_back();
        slot(m).on_stack = false;
        component.push_back(m);
      } while (m != n);
      if (component.size() > 1) {
        for (auto* c : component)
          lsNewEnd(sccs->multi, c, LS_NH);
      } else if (SugarAutomatonLocIsAccepting(automaton, n) || !hasSelfLoop(n)) {
        // An accepting node goes here even when it has a self-loop; the loops list receives only
        // non-accepting ones.
        lsNewEnd(sccs->single, n, LS_NH);
      } else {
        lsNewEnd(sccs->loops, n, LS_NH);
      }
    }
  }
  for (auto* n : visited)
    n->mark = nullptr;
  return sccs;
}

int SugarAutomatonLocIsAccepting(SugarAutomaton* automaton, SugarAutomatonNode* node) {
  for (int i = 0; i < array_n(automaton->accepting); ++i)
    if (array_fetch(SugarAutomatonNode_ptr, automaton->accepting, i) == node) return 1;
  return 0;
}

// A comparator in the style of qsort: the arguments point to array elements that are themselves
// node pointers.
int SugarCompareNodeID(const void* a, const void* b) {
  return (*static_cast<SugarAutomatonNode* const*>(a))->id -
         (*static_cast<SugarAutomatonNode* const*>(b))->id;
}

// The order of the array fixes the result: 1 for loops, 2 for single, 3 for multi, and 0 for a
// node in none of them.
int SugarAutomatonDetermineVertexSCCMode(SugarAutomatonSCCs_ptr sccs, SugarAutomatonNode* node) {
  const lsList lists[] = {sccs->loops, sccs->single, sccs->multi};
  for (int k = 0; k < 3; ++k)
    for (lsElem* e = lists[k]->top; e != nullptr; e = e->nextPtr)
      if (e->userData == node) return k + 1;
  return 0;
}

int SugarAutomatonDetermineVertexSCCModeByID(SugarAutomatonSCCs_ptr sccs, int id) {
  const lsList lists[] = {sccs->loops, sccs->single, sccs->multi};
  for (int k = 0; k < 3; ++k)
    for (lsElem* e = lists[k]->top; e != nullptr; e = e->nextPtr)
      if (static_cast<SugarAutomatonNode_ptr>(e->userData)->id == id) return k + 1;
  return 0;
}

// A null on either side also gives 0, so 0 alone does not prove equal ids.
int sugar_loc_compare_id(const SugarAutomatonNode* a, const SugarAutomatonNode* b) {
  return a == nullptr || b == nullptr ? 0 : a->id - b->id;
}

int sugar_loc_ref_compare_id(const void* a, const void* b) {
  return sugar_loc_compare_id(*static_cast<SugarAutomatonNode* const*>(a),
                              *static_cast<SugarAutomatonNode* const*>(b));
}

// Counts like an odometer whose fastest digit is at index 0, with exclusive limits, and returns 1
// once all combinations have been seen. With limits {2, 3}, {1, 0} becomes {0, 1} and returns 0,
// while {1, 2} wraps to {0, 0} and returns 1. No digits means a single combination, hence 1 at
// once.
int counter_array_incr(array_t* counters, array_t* limits) {
  const int n = array_n(counters);
  if (n == 0) return 1;
  for (int i = 0; i < n; ++i) {
    int& c = array_fetch(int, counters, i);
    ++c;
    if (c < array_fetch(int, limits, i)) return 0;
    c = 0;
  }
  return 1;
}

void SugarLabel_free(SugarLabel* label) {
  delete label;
}

// --- Random PSL texts ---

int SugarRand(int n) {
  // The product is formed in double because n times rand() could overflow an int.
  return static_cast<int>(static_cast<double>(n) * std::rand() / 2147483647.0);
}

namespace {

// A negative ctx rules out negation; it is passed for the operand of [=...] and [->...]. A draw
// equal to nprops selects the constant, whose negation is spelled FALSE.
std::string atomText(int nprops, int ctx) {
  const bool negated = ctx >= 0 && SugarRand(2) == 0;
  const int d = SugarRand(nprops + 1);
  if (d == nprops) return negated ? "FALSE" : "TRUE";
  return std::string(negated ? "!" : "") + "p" + std::to_string(d);
}

std::string rangeText(int lo, int hi) {
  const int h = SugarRand(4);
  if (h < 1) return ".." + std::to_string(hi);
  if (h <= 2) return std::to_string(lo) + ".." + std::to_string(hi);
  return std::to_string(lo) + "..";
}

// The text, built with an explicit stack of pending pieces: a piece is a
// fixed text or a request (size, ctx) for a sub-text.
std::string randomText(int size, int nprops, int ctx) {
  // A request with ctx 0 asks for a SERE, one with ctx 1 for a formula.
  struct Piece {
    std::string text;
    int size, ctx;
    bool request;
  };
  std::string out;
  std::vector<Piece> work{{"", size, ctx, true}};
  auto text = [](std::string t) { return Piece{std::move(t), 0, 0, false}; };
  auto sub = [](int s, int c) { return Piece{"", s, c, true}; };
  while (!work.empty()) {
    Piece p = work.back();
    work.pop_back();
    if (!p.request) {
      out += p.text;
      continue;
    }
    std::vector<Piece> pieces; // in reading order
    const int n = p.size, c = p.ctx;
    if (n <= 1) {
      out += atomText(nprops, c);
      continue;
    }
    if (c == 0) {
      if (n == 2 && SugarRand(5) == 1) {
        const int f = SugarRand(7);
        // lo is at least 1 and hi never below it: f = 2 and a second draw of 3 give 3 and 6, for
        // instance p0[=3..6].
        const int lo = f + 1, hi = f + SugarRand(8) + 1;
        const std::string count = lo == hi ? std::to_string(lo) : rangeText(lo, hi);
        out += atomText(nprops, -1) + "[" + (SugarRand(2) < 1 ? "=" : "->") + count + "]";
        continue;
      }
      const int d = SugarRand(10);
      if (d > 7) {
        std::string suffix;
        if (SugarRand(3) != 0) {
          suffix = SugarRand(2) == 1 ? "[*]" : "[+]";
        } else {
          const int f = SugarRand(8), g = f + SugarRand(8);
          suffix = "[*" + (f == g ? std::to_string(f) : rangeText(f, g)) + "]";
        }
        pieces = {text("{"), sub(n - 1, 0), text("}" + suffix)};
      } else {
        // With e = 0 the left part is a single atom and the right one keeps the full size n, so
        // size steers the length of the text but does not bound it.
        const int e = SugarRand(n);
        static const char* const joints[] = {"}:{", "}&&{", "}|{", "}&{"};
        if (d <= 3)
          pieces = {sub(e, 0), text(";"), sub(n - e, 0)};
        else
          pieces = {text("{"), sub(e, 0), text(joints[d - 4]), sub(n - e, 0), text("}")};
      }
    } else if (n == 2) {
      out += "X!(" + atomText(nprops, c) + ")";
      continue;
    } else if (SugarRand(3) <= 1) {
      // The operands share n - 1 between them, the operator taking the remaining one: n = 5 and f
      // = 1 give sizes 2 and 2. The choice e also sets their kinds: formulas on both sides below
      // 8, a SERE before a formula at 8, two SEREs at 9.
      const int f = SugarRand(n - 2);
      const int e = SugarRand(10);
      const Piece left = sub(f + 1, e < 8 ? 1 : 0), right = sub(n - f - 2, e < 9 ? 1 : 0);
      if (e <= 1)
        pieces = {text("[("), left, text(")U("), right, text(")]")};
      else if (e <= 3)
        pieces = {text("[("), left, text(")V("), right, text(")]")};
      else if (e <= 5)
        pieces = {text("("), left, text(")||("), right, text(")")};
      else if (e <= 7)
        pieces = {text("("), left, text(")&&("), right, text(")")};
      else if (e == 8)
        pieces = {text("{"), left, text("}("), right, text(")")};
      else
        pieces = {text("{"), left, text(std::string("}|") + (SugarRand(2) == 1 ? "-" : "=") + ">{"),
                  right, text("}!")};
    } else {
      const int e = SugarRand(6);
      if (e >= 3)
        pieces = {text(e == 3 ? "always{" : (e == 4 ? "eventually!{" : "never{")), sub(n - 1, 0),
                  text("}")};
      else
        pieces = {text("X!("), sub(n - 1, c), text(")")};
    }
    // Pushed backwards so that the first piece is popped first; this is what lets finished text be
    // appended directly to out.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
      work.push_back(*it);
  }
  return out;
}

} // namespace

char* Sugar_FormulaRandom(int size, int nprops, int ctx) {
  // The copy comes from strdup, so the caller releases it with free.
  return strdup(randomText(size, nprops, ctx).c_str());
}

SugarOutputTo::SugarOutputTo(StreamMgr_ptr sm, FILE* f) : sm_(sm) {
  // With a null file the guard stays inactive and the output stream is left alone.
  if (f == nullptr) return;
  prev_ = StreamMgr_reset_output_stream(sm_);
  StreamMgr_set_output_stream(sm_, f);
  active_ = true;
}

SugarOutputTo::~SugarOutputTo() {
  if (!active_) return;
  // Flushes the lent stream before the earlier one returns, but does not close it: the file
  // remains the caller's. Nested guards must end in reverse order, or a stale stream is put back.
  std::fflush(StreamMgr_reset_output_stream(sm_));
  StreamMgr_set_output_stream(sm_, prev_);
}
