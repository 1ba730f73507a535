// Expansion of alternating sugar automata into nondeterministic ones by the
// breakpoint construction. A state of the result is a pair (O, S) of node
// sets of the argument: O the obligations, the nodes on cycles that a run
// must still leave, S the rest; a state with an empty O is accepting, and O
// is then refilled from S. States are built from a work list. A state's
// edges are the product of one out-edge per member, built member by member
// with contradictory labels dropped and equal partial choices merged; the
// simulation relation reduces the sets, and a candidate edge that another
// candidate of the same state subsumes is dropped before any target state
// is made for it. The states and edges made, with the edge choices of the
// state being expanded, are counted against SUGAR_EXPAND_LIMIT, past which
// the expansion is refused.
//
// Node sets and labels are rows of bits: a node of the argument is its
// position in id order, a literal of name k (names in text order) is bit
// 2k when negated and 2k + 1 otherwise, so that ascending bits give the full
// literal order and an empty label is TRUE. The partial choices, the states'
// sets and the candidates live in flat pools of such rows, found again by
// hashing; the candidates of a state are grouped by label and acceptance, so
// that a subsumption test only visits the groups whose labels can imply or
// be implied by the new candidate's.
#include "caldra/core/sugar/abw.h"
#include "caldra/core/sugar/sugarAutomaton.h"
#include "caldra/core/sugar/sugarAutomatonInt.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace sugar_int;

namespace {

using Node = SugarAutomatonNode_ptr;
using Edge = SugarAutomatonEdge_ptr;
using Word = std::uint64_t;

constexpr Word kEvenBits = 0x5555555555555555ull;

// Bit rows of a fixed number of words.
bool same(const Word* a, const Word* b, size_t words) {
  for (size_t i = 0; i < words; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
bool test(const Word* row, size_t bit) {
  return ((row[bit / 64] >> (bit % 64)) & 1u) != 0;
}
void setBit(Word* row, size_t bit) {
  row[bit / 64] |= Word{1} << (bit % 64);
}
void clearBit(Word* row, size_t bit) {
  row[bit / 64] &= ~(Word{1} << (bit % 64));
}
bool subset(const Word* small, const Word* big, size_t words) {
  for (size_t i = 0; i < words; ++i)
    if ((small[i] & ~big[i]) != 0) return false;
  return true;
}
bool meets(const Word* a, const Word* b, size_t words) {
  for (size_t i = 0; i < words; ++i)
    if ((a[i] & b[i]) != 0) return true;
  return false;
}
bool empty(const Word* row, size_t words) {
  for (size_t i = 0; i < words; ++i)
    if (row[i] != 0) return false;
  return true;
}
// (Counted in the word: the build targets processors without a population
// count instruction, where std::popcount is a library call.)
size_t ones(Word w) {
  w -= (w >> 1) & kEvenBits;
  w = (w & 0x3333333333333333ull) + ((w >> 2) & 0x3333333333333333ull);
  w = (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<size_t>((w * 0x0101010101010101ull) >> 56);
}
size_t count(const Word* row, size_t words) {
  size_t n = 0;
  for (size_t i = 0; i < words; ++i)
    n += ones(row[i]);
  return n;
}
void orInto(Word* to, const Word* from, size_t words) {
  for (size_t i = 0; i < words; ++i)
    to[i] |= from[i];
}
// Calls f on each set bit, in ascending order.
template <class F> void forBits(const Word* row, size_t words, F f) {
  for (size_t i = 0; i < words; ++i)
    for (Word w = row[i]; w != 0; w &= w - 1)
      f(i * 64 + static_cast<size_t>(std::countr_zero(w)));
}

// Records of a fixed number of words in one pool, each kept once and found
// again by its content (open addressing). Clearing keeps the storage. W,
// when not 0, is the width at compile time.
template <size_t W = 0> class RecordTable {
public:
  void reset(size_t width) {
    width_ = width;
    clear();
  }
  void clear() {
    // A table that has been much larger than its last use shrinks back.
    const size_t want = std::max<size_t>(16, std::bit_ceil(2 * size() + 2));
    if (slots_.size() != want && (slots_.size() < want || slots_.size() > 4 * want))
      slots_.assign(want, kNone);
    else
      std::fill(slots_.begin(), slots_.end(), kNone);
    pool_.clear();
  }
  size_t size() const { return width() == 0 ? 0 : pool_.size() / width(); }
  const Word* at(size_t i) const { return pool_.data() + i * width(); }
  // The index of the record equal to rec and whether it was new (then a
  // copy is appended). rec must not point into the pool.
  std::pair<size_t, bool> insert(const Word* rec) {
    if (2 * (size() + 1) > slots_.size()) grow();
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash(rec) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == kNone) {
        const size_t index = size();
        slots_[s] = static_cast<std::uint32_t>(index);
        pool_.insert(pool_.end(), rec, rec + width());
        return {index, true};
      }
      if (same(at(slots_[s]), rec, width())) return {slots_[s], false};
    }
  }
  // The index of the record equal to rec, or kAbsent.
  size_t find(const Word* rec) const {
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash(rec) & mask;; s = (s + 1) & mask) {
      if (slots_[s] == kNone) return kAbsent;
      if (same(at(slots_[s]), rec, width())) return slots_[s];
    }
  }
  static constexpr size_t kAbsent = ~size_t{0};

private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  size_t hash(const Word* rec) const {
    Word h = 0x243f6a8885a308d3ull;
    for (size_t i = 0; i < width(); ++i) {
      h = (h ^ rec[i]) * 0x9e3779b97f4a7c15ull;
      h ^= h >> 29;
    }
    return static_cast<size_t>(h);
  }
  void grow() {
    std::vector<std::uint32_t> old(2 * std::max<size_t>(slots_.size(), 8), kNone);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (std::uint32_t index : old) {
      if (index == kNone) continue;
      size_t s = hash(at(index)) & mask;
      while (slots_[s] != kNone)
        s = (s + 1) & mask;
      slots_[s] = index;
    }
  }
  size_t width() const { return W != 0 ? W : width_; }
  size_t width_ = 0;
  std::vector<Word> pool_;
  std::vector<std::uint32_t> slots_;
};

// The label name texts of the automaton's edges, each with its index in
// text order.
std::map<std::string, size_t> labelNames(SugarAutomaton_ptr a) {
  std::map<std::string, size_t> names;
  for (lsElem* it = a->edges->top; it != nullptr; it = it->nextPtr) {
    auto* e = static_cast<Edge>(it->userData);
    for (int i = 0; i < array_n(e->label); ++i) {
      SugarLabel_ptr l = array_fetch(SugarLabel_ptr, e->label, i);
      if (l->name != nullptr) names.emplace(l->name, 0);
    }
  }
  size_t k = 0;
  for (auto& entry : names)
    entry.second = k++;
  return names;
}

// NW and LW, when not 0, fix the words of a node set and of a label at
// compile time (the automata of most formulas need one each).
template <size_t NW, size_t LW> class Expansion {
public:
  Expansion(SugarAutomaton_ptr arg, std::map<std::string, size_t> names)
      : arg_(arg), result_(Sugar_AutomatonCreate()), names_(std::move(names)),
        edgeLabel_(array_alloc(SugarLabel_ptr, 4)), edgeDests_(array_alloc(Node, 1)) {}
  Expansion(const Expansion&) = delete;
  Expansion& operator=(const Expansion&) = delete;
  // A refused expansion frees what it has built.
  ~Expansion() {
    Sugar_AutomatonFree(result_);
    for (SugarLabel_ptr l : literal_)
      delete l;
    delete true_;
    array_free(edgeLabel_);
    array_free(edgeDests_);
  }

  SugarAutomaton_ptr run() {
    positions();
    literals();
    relation();
    computeFree();
    outEdges();
    stateKeys_.reset(2 * nw());
    std::vector<Word> o(nw()), s(nw());
    for (int i = 0; i < array_n(arg_->initial); ++i) {
      array_t* c = array_fetch(array_t*, arg_->initial, i);
      std::vector<size_t> ol, sl;
      for (int j = 0; j < array_n(c); ++j) {
        const size_t x = position(array_fetch(Node, c, j));
        (test(free_.data(), x) ? sl : ol).push_back(x);
      }
      std::stable_sort(ol.begin(), ol.end());
      std::stable_sort(sl.begin(), sl.end());
      std::fill(o.begin(), o.end(), 0);
      std::fill(s.begin(), s.end(), 0);
      for (size_t x : ol)
        setBit(o.data(), x);
      for (size_t x : sl)
        setBit(s.data(), x);
      const bool repeats = count(o.data(), nw()) != ol.size() || count(s.data(), nw()) != sl.size();
      Node state = newState(o.data(), s.data(), !repeats);
      if (repeats) {
        // The repeated members each choose an edge of their own.
        State& st = states_.back();
        st.listed = true;
        st.listO = st.accepting ? sl : ol;
        if (!st.accepting) st.listS = sl;
      }
      array_t* conj = array_alloc(Node, 1);
      array_insert_last(Node, conj, state);
      array_insert_last(array_t*, result_->initial, conj);
    }
    while (!work_.empty()) {
      const size_t n = work_.back();
      work_.pop_back();
      expand(n);
    }
    SugarAutomaton_ptr result = result_;
    result_ = nullptr;
    return result;
  }

private:
  // The argument's nodes by id; a node set is a row of nw() words.
  void positions() {
    nodes_ = listItems<Node>(arg_->nodes);
    std::stable_sort(nodes_.begin(), nodes_.end(), [](Node x, Node y) { return x->id < y->id; });
    int top = 0;
    for (Node x : nodes_)
      top = std::max(top, x->id + 1);
    pos_.assign(static_cast<size_t>(top), 0);
    for (size_t i = 0; i < nodes_.size(); ++i)
      pos_[static_cast<size_t>(nodes_[i]->id)] = i;
    nw_ = std::max<size_t>(1, (nodes_.size() + 63) / 64);
  }
  size_t position(Node x) const { return pos_[static_cast<size_t>(x->id)]; }

  // The names of the labels in text order, and the result's literal
  // records: a label name that is one of the argument's symbol texts points
  // to the result's copy of that text; any other gets a copy of its own
  // when an edge first uses it.
  void literals() {
    std::map<std::string, const char*> own;
    for (lsElem* s = arg_->symbols->top; s != nullptr; s = s->nextPtr) {
      char* copy = strdup(static_cast<const char*>(s->userData));
      lsNewEnd(result_->symbols, copy, LS_NH);
      own[copy] = copy;
    }
    for (const auto& entry : names_) {
      const std::string& text = entry.first;
      auto it = own.find(text);
      const char* name = it != own.end() ? it->second : nullptr;
      literal_.push_back(new SugarLabel{name, 1});
      literal_.push_back(new SugarLabel{name, 0});
      unowned_.push_back(name == nullptr ? text : std::string());
    }
    lw_ = std::max<size_t>(1, (2 * names_.size() + 63) / 64);
    true_ = new SugarLabel{nullptr, 0};
  }

  // The literal's bit.
  size_t bitOf(const SugarLabel* l) const {
    return 2 * names_.at(l->name) + (l->negated != 0 ? 0 : 1);
  }

  // The simulation relation as rows: simulates_ of x holds the y with (x,
  // y) in the relation, simulatedBy_ of y the x.
  void relation() {
    simulates_.assign(nodes_.size() * nw(), 0);
    simulatedBy_.assign(nodes_.size() * nw(), 0);
    simulating_.assign(nw(), 0);
    lsList relation = SugarAutomatonComputeSimRel(arg_);
    for (lsElem* e = relation->top; e != nullptr; e = e->nextPtr) {
      auto* p = static_cast<SugarAutomatonSimPair_ptr>(e->userData);
      const size_t x = position(p->x), y = position(p->y);
      if (x == y) continue;
      setBit(&simulates_[x * nw()], y);
      setBit(&simulatedBy_[y * nw()], x);
      setBit(simulating_.data(), x);
    }
    SugarAutomatonSimRelFree(relation);
  }

  // The accepting nodes and the non-accepting ones on no cycle.
  void computeFree() {
    free_.assign(nw(), 0);
    SugarAutomatonSCCs_ptr sccs = SugarAutomatonFindSCCs(arg_);
    for (lsElem* e = sccs->single->top; e != nullptr; e = e->nextPtr)
      setBit(free_.data(), position(static_cast<Node>(e->userData)));
    for (int i = 0; i < array_n(arg_->accepting); ++i)
      setBit(free_.data(), position(array_fetch(Node, arg_->accepting, i)));
    lsDestroy(sccs->loops, nullptr);
    lsDestroy(sccs->single, nullptr);
    lsDestroy(sccs->multi, nullptr);
    delete sccs;
  }

  // An out-edge of a node of the argument: its label normalised, whether
  // that is contradictory, and its destinations split by freeness. Its rows
  // are at `at` in edgeRows_: the label, the free destinations, the others.
  struct EdgeBits {
    size_t at;
    bool contradictory;
  };
  void outEdges() {
    edges_.assign(nodes_.size(), {});
    const size_t width = lw() + 2 * nw();
    for (size_t x = 0; x < nodes_.size(); ++x) {
      Node n = nodes_[x];
      for (lsElem* it = n->out_edges->top; it != nullptr; it = it->nextPtr) {
        auto* e = static_cast<Edge>(it->userData);
        std::vector<SugarLabel_ptr> lits;
        for (int i = 0; i < array_n(e->label); ++i)
          lits.push_back(array_fetch(SugarLabel_ptr, e->label, i));
        bool contradictory = false;
        lits = normaliseLiterals(std::move(lits), contradictory);
        const size_t at = edgeRows_.size();
        edgeRows_.resize(at + width, 0);
        if (!contradictory)
          for (SugarLabel_ptr l : lits)
            if (l->name != nullptr) setBit(&edgeRows_[at], bitOf(l));
        for (lsElem* d = e->dests->top; d != nullptr; d = d->nextPtr) {
          const size_t y = position(static_cast<Node>(d->userData));
          setBit(&edgeRows_[at + lw() + (test(free_.data(), y) ? 0 : nw())], y);
        }
        edges_[x].push_back(EdgeBits{at, contradictory});
      }
    }
  }

  // Counts the states and edges made and the edge choices pending for the
  // state being expanded; refuses the expansion past the bound.
  void charge(size_t pending) {
    const long long size = built_ + static_cast<long long>(pending);
    if (size > SUGAR_EXPAND_LIMIT) throw SugarExpansionRefused{size, SUGAR_EXPAND_LIMIT};
  }

  // A state of the result: its sets as stored (an empty obligation set
  // refilled from the rest) at `at` in stateRows_, obligations then rest;
  // an initial state with repeated members keeps its member lists.
  struct State {
    Node node;
    size_t at;
    bool accepting = false;
    bool listed = false;
    std::vector<size_t> listO, listS;
  };

  // A new state of the sets on the work list, found again by them when
  // `findable`; an empty obligation set is refilled from the rest and makes
  // it accepting.
  Node newState(const Word* o, const Word* s, bool findable) {
    ++built_;
    charge(0);
    Node n = SugarAutomatonNewNode(result_);
    State st;
    st.node = n;
    st.at = stateRows_.size();
    st.accepting = empty(o, nw());
    const Word* obligations = st.accepting ? s : o;
    stateRows_.insert(stateRows_.end(), obligations, obligations + nw());
    stateRows_.resize(stateRows_.size() + nw(), 0);
    if (!st.accepting) std::copy(s, s + nw(), stateRows_.end() - static_cast<long>(nw()));
    if (findable) {
      std::vector<Word>& key = scratchKey_;
      key.assign(o, o + nw());
      key.insert(key.end(), s, s + nw());
      if (stateKeys_.insert(key.data()).second) stateOfKey_.push_back(states_.size());
    }
    if (st.accepting) array_insert_last(Node, result_->accepting, n);
    work_.push_back(states_.size());
    states_.push_back(std::move(st));
    return n;
  }

  // A partial choice, in the rows of a RecordTable of width lw() + 2 nw():
  // the conjunction of the chosen labels, the new obligations, the rest.
  Word* label(Word* rec) const { return rec; }
  Word* no(Word* rec) const { return rec + lw(); }
  Word* ns(Word* rec) const { return rec + lw() + nw(); }

  // Drops each member x of xs, in ascending order, that is in above,
  // simulates a member of above, or simulates another member still present.
  void dropSimulated(Word* xs, const Word* above) const {
    Word candidates[NW != 0 ? NW : 1];
    std::vector<Word> wide;
    Word* c = candidates;
    if (NW == 0) {
      wide.resize(nw());
      c = wide.data();
    }
    // Only a member that simulates some node, or is in above, can go.
    for (size_t w = 0; w < nw(); ++w)
      c[w] = xs[w] & (simulating_[w] | (above != nullptr ? above[w] : 0));
    forBits(c, nw(), [&](size_t x) {
      const Word* sx = &simulates_[x * nw()];
      if ((above != nullptr && (test(above, x) || meets(sx, above, nw()))) || meets(sx, xs, nw()))
        clearBit(xs, x);
    });
  }

  // The edges of the state: the product of one out-edge per node of O and
  // S, built node by node; a partial choice whose label is contradictory is
  // dropped at once, and partial choices equal in label and destinations
  // are kept once, since they lead to the same edges.
  void expand(size_t index) {
    const State& st = states_[index];
    const Node n = st.node;
    const Word* o = &stateRows_[st.at];
    std::vector<size_t>& m = members_;
    m.clear();
    if (st.listed) {
      m = st.listO;
      for (size_t x : st.listS)
        if (!test(o, x)) m.push_back(x);
    } else {
      forBits(o, nw(), [&m](size_t x) { m.push_back(x); });
      forBits(&stateRows_[st.at + nw()], nw(), [&](size_t x) {
        if (!test(o, x)) m.push_back(x);
      });
    }
    if (m.empty()) return;
    // Members with fewer edges first: the partial product grows slowly.
    std::stable_sort(m.begin(), m.end(),
                     [this](size_t x, size_t y) { return edges_[x].size() < edges_[y].size(); });
    const size_t width = lw() + 2 * nw();
    const std::vector<Word> oCopy(o, o + nw()); // the rows may move as states are made
    Partials* partials = &partialsA_;
    Partials* next = &partialsB_;
    partials->reset(width);
    next->reset(width);
    std::vector<Word>& q = scratchRecord_;
    q.assign(width, 0);
    partials->insert(q.data());
    for (size_t i = 0; i < m.size(); ++i) {
      const size_t x = m[i];
      const std::vector<EdgeBits>& edges = edges_[x];
      if (edges.empty()) return;
      const bool fromObligation = test(oCopy.data(), x);
      const bool last = x == m.back(); // the final choices are reduced before they are merged
      next->clear();
      for (size_t p = 0; p < partials->size(); ++p) {
        for (const EdgeBits& e : edges) {
          if (e.contradictory) continue;
          const Word* er = &edgeRows_[e.at];
          const Word* pr = partials->at(p);
          bool contradictory = false;
          for (size_t w = 0; w < lw(); ++w) {
            q[w] = pr[w] | er[w];
            contradictory = contradictory || (q[w] & (q[w] >> 1) & kEvenBits) != 0;
          }
          if (contradictory) continue;
          const Word* freeDests = er + lw();
          const Word* otherDests = er + lw() + nw();
          for (size_t w = 0; w < nw(); ++w) {
            if (fromObligation) {
              q[lw() + w] = pr[lw() + w] | otherDests[w];
              q[lw() + nw() + w] = pr[lw() + nw() + w] | freeDests[w];
            } else {
              q[lw() + w] = pr[lw() + w];
              q[lw() + nw() + w] = pr[lw() + nw() + w] | freeDests[w] | otherDests[w];
            }
          }
          if (last) {
            dropSimulated(no(q.data()), nullptr);
            dropSimulated(ns(q.data()), no(q.data()));
          }
          if (next->insert(q.data()).second) charge(next->size() + partials->size());
        }
      }
      std::swap(partials, next);
    }
    // Shorter labels and smaller sets first: they are the ones that cover
    // others, so most later candidates are found covered at once. The edges
    // keep the order of the choices.
    // A counting sort on the two sizes, stable.
    const size_t total = partials->size();
    const size_t setRange = 2 * nodes_.size() + 1;
    std::vector<size_t>& key = strength_;
    key.resize(total);
    size_t top = 0;
    for (size_t i = 0; i < total; ++i) {
      const Word* r = partials->at(i);
      key[i] = std::max<size_t>(1, count(r, lw())) * setRange + count(r + lw(), 2 * nw());
      top = std::max(top, key[i]);
    }
    std::vector<size_t>& start = counts_;
    start.assign(top + 2, 0);
    for (size_t i = 0; i < total; ++i)
      ++start[key[i] + 1];
    for (size_t k = 1; k < start.size(); ++k)
      start[k] += start[k - 1];
    std::vector<size_t>& byStrength = order_;
    byStrength.resize(total);
    for (size_t i = 0; i < total; ++i)
      byStrength[start[key[i]]++] = i;
    startCandidates();
    for (size_t i : byStrength)
      combine(partials->at(i), i);
    addEdges(n);
  }

  // A candidate edge of the state being expanded: its label and its
  // target's sets in the form a state stores them (an empty obligation set
  // refilled from the rest, which makes it accepting), with the union of
  // the two and the nodes that some member of each simulates. Candidates
  // become edges, and their targets states, only once the whole expansion
  // is done, so that a target reached only by edges that later candidates
  // subsume is never made. Rows of kRows node rows after the label in
  // candRows_.
  enum Row { kObligations, kRest, kAll, kBelowObligations, kBelowAll, kRows };
  struct Candidate {
    size_t index; // the position of its choice in the product
    size_t group; // its label and acceptance group
    bool accepting;
  };
  const Word* candLabel(size_t c) const { return &candRows_[c * candWidth_]; }
  const Word* candRow(size_t c, Row r) const {
    return &candRows_[c * candWidth_ + lw() + static_cast<size_t>(r) * nw()];
  }

  void startCandidates() {
    candWidth_ = lw() + kRows * nw();
    candRows_.clear();
    candidates_.clear();
    groupKeys_.reset(lw() + 1);
    for (std::vector<size_t>& g : groups_)
      g.clear();
  }

  // Whether the edge to t makes the one to u redundant as far as the
  // targets go: t's sets are included in, or simulated by, u's.
  bool setsCover(size_t t, size_t u) const {
    const Word* to = candRow(t, kObligations);
    const Word* tr = candRow(t, kRest);
    return (subset(to, candRow(u, kObligations), nw()) && subset(tr, candRow(u, kAll), nw())) ||
           (subset(to, candRow(u, kBelowObligations), nw()) &&
            subset(tr, candRow(u, kBelowAll), nw()));
  }

  // The edge to t with label `weaker` makes the one to u redundant when its
  // label is implied (every literal of it is u's) and setsCover holds. An
  // accepting candidate is subsumed by accepting targets only: a
  // non-accepting one with fewer obligations may never reach acceptance
  // once the edges through the candidate are gone.
  void combine(const Word* p, size_t index) {
    const size_t c = candidates_.size();
    candRows_.resize(candRows_.size() + candWidth_, 0);
    Word* row = &candRows_[c * candWidth_];
    const Word* pno = p + lw();
    const Word* pns = p + lw() + nw();
    const bool accepting = empty(pno, nw());
    std::copy(p, p + lw(), row);
    Word* ob = row + lw() + kObligations * nw();
    Word* re = row + lw() + kRest * nw();
    Word* all = row + lw() + kAll * nw();
    Word* bo = row + lw() + kBelowObligations * nw();
    Word* ba = row + lw() + kBelowAll * nw();
    std::copy(accepting ? pns : pno, (accepting ? pns : pno) + nw(), ob);
    if (!accepting) std::copy(pns, pns + nw(), re);
    for (size_t w = 0; w < nw(); ++w)
      all[w] = ob[w] | re[w];
    forBits(ob, nw(), [&](size_t y) { orInto(bo, &simulatedBy_[y * nw()], nw()); });
    forBits(all, nw(), [&](size_t y) { orInto(ba, &simulatedBy_[y * nw()], nw()); });
    // Covered by a candidate already there.
    for (size_t g : groupList_) {
      const Group& gr = groupInfo_[g];
      if (accepting && !gr.accepting) continue;
      if (!subset(groupKeys_.at(g), row, lw())) continue;
      for (size_t e : groups_[g])
        if (setsCover(e, c)) {
          candRows_.resize(c * candWidth_);
          return;
        }
    }
    // The candidates it covers go.
    for (size_t g : groupList_) {
      const Group& gr = groupInfo_[g];
      if (gr.accepting && !accepting) continue;
      if (!subset(row, groupKeys_.at(g), lw())) continue;
      std::vector<size_t>& members = groups_[g];
      for (size_t i = 0; i < members.size();)
        if (setsCover(c, members[i])) {
          dead_[members[i]] = 1;
          members[i] = members.back();
          members.pop_back();
        } else {
          ++i;
        }
    }
    // Its group.
    std::vector<Word>& key = scratchKey_;
    key.assign(row, row + lw());
    key.push_back(accepting ? 1 : 0);
    const auto [g, fresh] = groupKeys_.insert(key.data());
    if (fresh) {
      if (groups_.size() <= g) groups_.resize(g + 1);
      if (groupInfo_.size() <= g) groupInfo_.resize(g + 1);
      groupInfo_[g].accepting = accepting;
      groupList_.push_back(g);
    }
    groups_[g].push_back(c);
    candidates_.push_back(Candidate{index, g, accepting});
    dead_.push_back(0);
  }

  struct Group {
    bool accepting = false;
  };

  // The literal record of the bit, its name copied into the result's
  // symbols on first use when it is none of the argument's symbol texts.
  SugarLabel_ptr literalOf(size_t bit) {
    SugarLabel_ptr l = literal_[bit];
    if (l->name == nullptr) {
      std::string& text = unowned_[bit / 2];
      char* copy = strdup(text.c_str());
      lsNewEnd(result_->symbols, copy, LS_NH);
      literal_[bit & ~size_t{1}]->name = copy;
      literal_[bit | 1]->name = copy;
    }
    return l;
  }

  // The array without elements, its slots zero-filled as an array's beyond
  // its number in use are.
  static void emptied(array_t* a) {
    std::memset(a->space, 0, static_cast<size_t>(a->num) * static_cast<size_t>(a->obj_size));
    a->num = 0;
  }

  // The surviving candidates of n as edges, in the order of their choices,
  // their targets found or made.
  void addEdges(Node n) {
    std::vector<size_t>& alive = order_;
    alive.clear();
    for (size_t c = 0; c < candidates_.size(); ++c)
      if (dead_[c] == 0) alive.push_back(c);
    std::sort(alive.begin(), alive.end(),
              [this](size_t x, size_t y) { return candidates_[x].index < candidates_[y].index; });
    std::vector<Word> key(2 * nw());
    edgeKeys_.reset(lw() + 1);
    std::vector<Word> edgeKey(lw() + 1);
    for (size_t c : alive) {
      const bool accepting = candidates_[c].accepting;
      const Word* ob = candRow(c, kObligations);
      std::fill(key.begin(), key.end(), 0);
      std::copy(ob, ob + nw(), key.begin() + (accepting ? static_cast<long>(nw()) : 0));
      if (!accepting)
        std::copy(candRow(c, kRest), candRow(c, kRest) + nw(),
                  key.begin() + static_cast<long>(nw()));
      const size_t found = stateKeys_.find(key.data());
      const Node t = found != RecordTable<>::kAbsent
                         ? states_[stateOfKey_[found]].node
                         : newState(key.data(), key.data() + nw(), true);
      // A repeated edge (same label and target) is not added.
      std::copy(candLabel(c), candLabel(c) + lw(), edgeKey.begin());
      edgeKey[lw()] = static_cast<Word>(reinterpret_cast<std::uintptr_t>(t));
      if (edgeKeys_.insert(edgeKey.data()).second) {
        // The two arrays are the new edge's to copy; they are reused.
        emptied(edgeDests_);
        array_insert_last(Node, edgeDests_, t);
        emptied(edgeLabel_);
        forBits(candLabel(c), lw(),
                [&](size_t bit) { array_insert_last(SugarLabel_ptr, edgeLabel_, literalOf(bit)); });
        if (array_n(edgeLabel_) == 0) array_insert_last(SugarLabel_ptr, edgeLabel_, true_);
        SugarAutomatonNewEdge(result_, n, edgeDests_, edgeLabel_, 0);
      }
      ++built_;
      charge(0);
    }
    candidates_.clear();
    dead_.clear();
    groupList_.clear();
  }

  SugarAutomaton_ptr arg_;
  SugarAutomaton_ptr result_;
  std::vector<Node> nodes_; // the argument's nodes by position (id order)
  std::vector<size_t> pos_; // the position of each node id
  size_t nw() const { return NW != 0 ? NW : nw_; }
  size_t lw() const { return LW != 0 ? LW : lw_; }
  size_t nw_ = 1;                            // words of a node set (NW when not 0)
  size_t lw_ = 1;                            // words of a label (LW when not 0)
  std::map<std::string, size_t> names_;      // label name texts, by their index
  std::vector<SugarLabel_ptr> literal_;      // by bit: the result's literal records
  std::vector<std::string> unowned_;         // by name: a text none of the symbols has
  SugarLabel_ptr true_ = nullptr;            // the literal TRUE
  std::vector<Word> simulates_;              // by position: the nodes it simulates
  std::vector<Word> simulatedBy_;            // by position: the nodes simulating it
  std::vector<Word> simulating_;             // the nodes simulating some node
  std::vector<Word> free_;                   // the free nodes (in F)
  std::vector<std::vector<EdgeBits>> edges_; // by position: the out-edges
  std::vector<Word> edgeRows_;
  std::vector<State> states_;
  std::vector<Word> stateRows_;
  RecordTable<> stateKeys_;        // the findable states' sets as computed
  std::vector<size_t> stateOfKey_; // by key: the state
  std::vector<size_t> work_;       // states still to expand
  long long built_ = 0;            // states and edges made
  // Scratch of the state being expanded.
  std::vector<size_t> members_;
  using Partials = RecordTable<(NW != 0 && LW != 0) ? LW + 2 * NW : 0>;
  Partials partialsA_, partialsB_;
  std::vector<Word> scratchRecord_, scratchKey_;
  std::vector<size_t> order_;
  std::vector<size_t> strength_, counts_;
  size_t candWidth_ = 0;
  std::vector<Word> candRows_;
  std::vector<Candidate> candidates_;
  std::vector<char> dead_;
  RecordTable<> groupKeys_; // label and acceptance of each group
  std::vector<Group> groupInfo_;
  std::vector<std::vector<size_t>> groups_; // by group: its live candidates
  std::vector<size_t> groupList_;           // the groups of this state
  array_t* edgeLabel_;                      // scratch of the edges made
  array_t* edgeDests_;
  RecordTable<> edgeKeys_; // label and target of the edges made
};

} // namespace

SugarAutomaton_ptr Sugar_AutomatonExpand(SugarAutomaton_ptr automaton) {
  std::map<std::string, size_t> names = labelNames(automaton);
  const int nodes = lsLength(automaton->nodes);
  if (names.size() <= 32) {
    if (nodes <= 64) return Expansion<1, 1>(automaton, std::move(names)).run();
    if (nodes <= 128) return Expansion<2, 1>(automaton, std::move(names)).run();
  }
  return Expansion<0, 0>(automaton, std::move(names)).run();
}
