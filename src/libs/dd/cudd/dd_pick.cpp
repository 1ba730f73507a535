// Cubes and minterms: the cube generator (else branch first, by level),
// deterministic and random picks of one cube or minterm, enumeration of all
// minterms over a variable list into a caller-sized array, the largest cube,
// prime expansion of a cube, the essential literals, and the package's
// seeded random generator.
#include "libs/dd/cudd/dd_internal.h"

#include <climits>
#include <memory>
#include <unordered_map>

using namespace ddi;

// Walks decision diagrams from the root, pushing each edge's complement bit down to the children,
// so that a handle equal to the complement of one is a dead end. The enumeration keeps its path on
// an explicit stack and resumes there on the next call; the picks follow a single path into an
// array indexed by variable and turn it into a node with conjoin. Code that builds nodes runs
// inside the manager's operation wrappers and reports bad arguments by throwing Abort. The random
// picks share one global generator state, so their results depend on the calls made before.
struct DdGen {
  struct Frame {
    DdNode* f; // handle, complement applied along the path
    int stage; // 0: else not taken yet, 1: then not taken yet, 2: done
  };
  DdManager* dd;
  std::vector<Frame> stack;
  std::vector<int> cube; // per variable index: 0, 1, or 2 (absent)
  CUDD_VALUE_TYPE value = nullptr;
  // Also set once the enumeration has run out, not just when there was no first cube.
  bool empty = true;
};

namespace {

uint64_t g_randomState = 0x853c49e6748fea9bULL;

bool acceptLeaf(DdManager* dd, DdNode* f) {
  if (f == Cudd_Not(dd->one)) return false;
  if (Cudd_IsComplement(f)) return false; // complemented non-one leaf: not a BDD path
  return f != dd->background;
}

// Advances to the next accepted path; false when the enumeration is over.
bool advance(DdGen* gen) {
  DdManager* dd = gen->dd;
  auto& st = gen->stack;
  while (!st.empty()) {
    DdGen::Frame& fr = st.back();
    DdNode* R = Cudd_Regular(fr.f);
    if (R->index == CUDD_CONST_INDEX) {
      if (fr.stage == 0) {
        // Marked done before reporting, so the next call pops this leaf instead of returning the
        // same path again.
        fr.stage = 2;
        if (acceptLeaf(dd, fr.f)) {
          gen->value = R->type.value;
          return true;
        }
      }
      st.pop_back();
      continue;
    }
    int c = Cudd_IsComplement(fr.f);
    if (fr.stage == 0) {
      // The stage must change before push_back, which may move the frames and leave fr dangling.
      fr.stage = 1;
      gen->cube[R->index] = 0;
      st.push_back({Cudd_NotCond(R->type.kids.E, c), 0});
    } else if (fr.stage == 1) {
      fr.stage = 2;
      gen->cube[R->index] = 1;
      st.push_back({Cudd_NotCond(R->type.kids.T, c), 0});
    } else {
      // Both branches are finished: back to absent, or later paths that skip this variable would
      // still show its last value.
      gen->cube[R->index] = 2;
      st.pop_back();
    }
  }
  return false;
}

// Follows one path of a non-zero f to the logical one, writing just the variables it meets, so the
// caller fills string with 2 first. Stopping as soon as a child is one keeps the cube short: for a
// OR b with a on top, a becomes 1 and b stays 2.
void pathRule(DdManager* dd, DdNode* f, char* string) {
  DdNode* one = dd->one;
  DdNode* zero = Cudd_Not(one);
  DdNode* node = f;
  while (!isConst(node)) {
    DdNode* R = Cudd_Regular(node);
    int c = Cudd_IsComplement(node);
    DdNode* T = Cudd_NotCond(R->type.kids.T, c);
    DdNode* E = Cudd_NotCond(R->type.kids.E, c);
    if (T == one) {
      string[R->index] = 1;
      break;
    }
    if (E == one) {
      string[R->index] = 0;
      break;
    }
    // A zero then child forces else; otherwise then is taken, and since it is not zero it still
    // leads to one.
    if (T == zero) {
      string[R->index] = 0;
      node = E;
    } else {
      string[R->index] = 1;
      node = T;
    }
  }
}

// Conjunction of the literals vars[i] (value 1) or their negation (0).
DdNode* conjoin(DdManager* dd, DdNode** vars, const int* values, int n) {
  DdNode* r = dd->one;
  // Starts from the last variable: with vars in level order, each literal lands above the product
  // built so far. With n of 0 the result is one.
  for (int i = n - 1; i >= 0; --i) {
    DdNode* lit = values[i] ? vars[i] : Cudd_Not(vars[i]);
    r = iteRec(dd, r, lit, Cudd_Not(dd->one));
  }
  return r;
}

// Disables automatic reordering for a scope, restoring it afterwards.
struct NoReorder {
  DdManager* dd;
  bool saved;
  explicit NoReorder(DdManager* m) : dd(m), saved(m->autoDyn) { dd->autoDyn = false; }
  ~NoReorder() { dd->autoDyn = saved; }
  NoReorder(const NoReorder&) = delete;
  NoReorder& operator=(const NoReorder&) = delete;
};

} // namespace

// Returns a generator even when there is no cube; cube and value are then left unwritten. The
// generator takes no reference to f, and the array handed out is its own buffer, overwritten by
// Cudd_NextCube and gone after Cudd_GenFree.
DdGen* Cudd_FirstCube(DdManager* dd, DdNode* f, int** cube, CUDD_VALUE_TYPE* value) {
  if (dd == nullptr || f == nullptr) return nullptr;
  DdGen* gen = new DdGen();
  gen->dd = dd;
  gen->cube.assign(static_cast<size_t>(dd->size), 2);
  gen->stack.push_back({f, 0});
  gen->empty = !advance(gen);
  if (!gen->empty) {
    *cube = gen->cube.data();
    *value = gen->value;
  }
  return gen;
}

int Cudd_NextCube(DdGen* gen, int** cube, CUDD_VALUE_TYPE* value) {
  if (gen == nullptr || gen->empty) return 0;
  gen->empty = !advance(gen);
  if (gen->empty) return 0;
  *cube = gen->cube.data();
  *value = gen->value;
  return 1;
}

int Cudd_GenFree(DdGen* gen) {
  delete gen;
  return 0;
}

int Cudd_IsGenEmpty(DdGen* gen) {
  return gen == nullptr || gen->empty;
}

// Needs room for dd->size entries in string. Returns 0 for the zero function, which has no cube,
// and leaves string untouched.
int Cudd_bddPickOneCubeNR(DdManager* dd, DdNode* f, char* string) {
  if (string == nullptr || f == nullptr || f == Cudd_Not(dd->one)) return 0;
  for (int i = 0; i < dd->size; ++i)
    string[i] = 2;
  pathRule(dd, f, string);
  return 1;
}

int Cudd_bddPickOneCube(DdManager* dd, DdNode* f, char* string) {
  return Cudd_bddPickOneCubeNR(dd, f, string);
}

DdNode* Cudd_bddPickOneMintermNR(DdManager* dd, DdNode* f, DdNode** vars, int n) {
  if (f == nullptr || f == Cudd_Not(dd->one)) return nullptr;
  return runNodeOp(dd, {f}, [&]() -> DdNode* {
    std::vector<char> string(static_cast<size_t>(dd->size), 2);
    pathRule(dd, f, string.data());
    std::vector<int> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      char v = string[Cudd_Regular(vars[i])->index];
      // Variables the path leaves free are set to 0, so the same diagram gives the same minterm.
      values[i] = v == 2 ? 0 : v;
    }
    DdNode* m = conjoin(dd, vars, values.data(), n);
    // Fails when vars misses a variable that f needs: for f = a AND b with vars holding just a,
    // the product a does not imply f.
    if (!leqRec(dd, m, f)) throw Abort{CUDD_INVALID_ARG};
    return m;
  });
}

DdNode* Cudd_bddPickOneMinterm(DdManager* dd, DdNode* f, DdNode** vars, int n) {
  if (f == nullptr || f == Cudd_Not(dd->one)) return nullptr;
  return runNodeOp(dd, {f}, [&]() -> DdNode* {
    DdNode* one = dd->one;
    DdNode* zero = Cudd_Not(one);
    std::vector<char> string(static_cast<size_t>(dd->size), 2);
    DdNode* node = f;
    while (!isConst(node)) {
      DdNode* R = Cudd_Regular(node);
      int c = Cudd_IsComplement(node);
      DdNode* T = Cudd_NotCond(R->type.kids.T, c);
      DdNode* E = Cudd_NotCond(R->type.kids.E, c);
      // A number is drawn only if both children are non-zero, so the walk cannot end at zero, and
      // the count of draws depends on the diagram.
      bool takeThen = T == zero ? false : E == zero ? true : (Cudd_Random() & 1) != 0;
      string[R->index] = takeThen ? 1 : 0;
      node = takeThen ? T : E;
    }
    std::vector<int> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      char v = string[Cudd_Regular(vars[i])->index];
      values[i] = v == 2 ? static_cast<int>(Cudd_Random() & 1) : v;
    }
    DdNode* m = conjoin(dd, vars, values.data(), n);
    if (!leqRec(dd, m, f)) throw Abort{CUDD_INVALID_ARG};
    return m;
  });
}

// Returns 0 on success, with one reference held on each stored term for the caller to drop. A
// variable of f that is not in vars is left out of the terms.
int Cudd_PickAllTerms(DdManager* dd, DdNode* f, DdNode** vars, int n, DdNode** result,
                      int capacity) {
  if (result == nullptr) {
    std::fprintf(dd->err, "Cudd_PickAllTerms: result == NULL\n");
    return 1;
  }
  // Reordering rewrites nodes in place, while the generator's stack holds half-walked paths
  // through them.
  NoReorder guard(dd);
  int written = 0;
  int status = runOp<int>(dd, {f}, 1, [&]() -> int {
    try {
      int* cube;
      CUDD_VALUE_TYPE value;
      DdGen* gen = Cudd_FirstCube(dd, f, &cube, &value);
      // Frees the generator on the throwing paths too.
      std::unique_ptr<DdGen, int (*)(DdGen*)> owner(gen, Cudd_GenFree);
      std::vector<int> row(static_cast<size_t>(n));
      for (bool more = !Cudd_IsGenEmpty(gen); more; more = Cudd_NextCube(gen, &cube, &value)) {
        int k = 0;
        for (int j = 0; j < n; ++j) {
          int v = cube[Cudd_Regular(vars[j])->index];
          if (v == 2) ++k;
        }
        // Checks room for all 2^k terms of this cube before writing any: with capacity 8, 5
        // written and k = 2, 4 terms exceed the 3 places left. Testing k first keeps the shift
        // within a 32-bit long.
        if (k >= 31 || (1L << k) > static_cast<long>(capacity) - written) {
          std::fprintf(dd->err, "Cudd_PickAllTerms: more terms than the result array holds (%d)\n",
                       capacity);
          throw Abort{CUDD_INVALID_ARG};
        }
        for (long r = 0; r < (1L << k); ++r) {
          int d = 0;
          for (int j = 0; j < n; ++j) {
            int v = cube[Cudd_Regular(vars[j])->index];
            if (v == 2) {
              ++d;
              // Bit d-1 of r decides the d-th free variable, inverted so that the all-ones term
              // comes first. With two free variables, r = 1 gives 0 to the first and 1 to the
              // second.
              row[j] = ((r >> (d - 1)) & 1) == 0 ? 1 : 0;
            } else {
              row[j] = v;
            }
          }
          DdNode* term = conjoin(dd, vars, row.data(), n);
          refNode(term);
          result[written++] = term;
        }
      }
      return 0;
    } catch (...) {
      // On failure the caller owns nothing, so the references taken so far are dropped.
      for (int i = 0; i < written; ++i)
        derefNode(result[i]);
      throw;
    }
  });
  return status;
}

void Cudd_Srandom(long seed) {
  // The product wraps modulo 2^64. The multiplier is odd, so different seeds give different
  // states, and seed 0 gives a non-zero one.
  g_randomState = static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
}

long Cudd_Random() {
  // xorshift64*: a fixed sequence per seed.
  uint64_t x = g_randomState;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  g_randomState = x;
  // Keeps the top 31 bits, so the result lies between 0 and 2^31 - 1 and is never negative.
  return static_cast<long>((x * 0x2545F4914F6CDD1DULL) >> 33);
}

// Drops literals greedily from the top, keeping a removal if the larger cube still implies f. One
// pass is enough: a literal that could not go from a smaller cube cannot go from a larger one. The
// order decides which prime results: a AND b AND c under f = a OR (b AND c) gives b AND c, not a.
DdNode* Cudd_bddMakePrime(DdManager* dd, DdNode* cube, DdNode* f) {
  return runNodeOp(dd, {cube, f}, [&]() -> DdNode* {
    if (!leqRec(dd, cube, f)) throw Abort{CUDD_INVALID_ARG};
    // The literals of the cube, top-down.
    std::vector<std::pair<unsigned, int>> lits;
    DdNode* one = dd->one;
    DdNode* zero = Cudd_Not(one);
    for (DdNode* c = cube; !isConst(c);) {
      DdNode* R = Cudd_Regular(c);
      int k = Cudd_IsComplement(c);
      DdNode* T = Cudd_NotCond(R->type.kids.T, k);
      DdNode* E = Cudd_NotCond(R->type.kids.E, k);
      // In a cube one child is zero; if it is else, the literal is positive.
      if (E == zero) {
        lits.push_back({R->index, 1});
        c = T;
      } else {
        lits.push_back({R->index, 0});
        c = E;
      }
    }
    DdNode* r = cube;
    for (auto [index, phase] : lits) {
      (void)phase;
      std::vector<int> one_var{static_cast<int>(index)};
      // Quantifying a cube's variable away removes its literal.
      DdNode* candidate = existRec(dd, r, cubeFromIndices(dd, one_var));
      if (leqRec(dd, candidate, f)) r = candidate;
    }
    return r;
  });
}

// Finds a shortest path to one, since fewer literals mean a larger cube. For (a AND b) OR (NOT a
// AND c AND d) with a on top, then costs 1 and else 2, so the result is a AND b with length 2. The
// zero function yields zero and length 0.
DdNode* Cudd_LargestCube(DdManager* dd, DdNode* f, int* length) {
  return runNodeOp(dd, {f}, [&]() -> DdNode* {
    DdNode* one = dd->one;
    DdNode* zero = Cudd_Not(one);
    if (f == zero) {
      if (length) *length = 0;
      return zero;
    }
    // Fewest literals on a path to the logical one, per handle.
    std::unordered_map<DdNode*, int> cost;
    struct Rec {
      DdManager* dd;
      std::unordered_map<DdNode*, int>& cost;
      int operator()(DdNode* h) {
        if (h == dd->one) return 0;
        // A dead end costs more than any real path, yet leaves room for the 1 added above it.
        if (isConst(h)) return INT_MAX / 2;
        // Keyed by the handle with its complement bit, because a function and its negation have
        // different shortest paths.
        auto it = cost.find(h);
        if (it != cost.end()) return it->second;
        DdNode* R = Cudd_Regular(h);
        int c = Cudd_IsComplement(h);
        int a = (*this)(Cudd_NotCond(R->type.kids.T, c));
        int b = (*this)(Cudd_NotCond(R->type.kids.E, c));
        int v = 1 + (a < b ? a : b);
        cost.emplace(h, v);
        return v;
      }
    } rec{dd, cost};
    int len = rec(f);
    std::vector<std::pair<unsigned, int>> lits;
    DdNode* h = f;
    while (h != one) {
      DdNode* R = Cudd_Regular(h);
      int c = Cudd_IsComplement(h);
      DdNode* T = Cudd_NotCond(R->type.kids.T, c);
      DdNode* E = Cudd_NotCond(R->type.kids.E, c);
      // Ties go to then. The cheaper child is never a dead end, so the loop reaches one.
      if (rec(T) <= rec(E)) {
        lits.push_back({R->index, 1});
        h = T;
      } else {
        lits.push_back({R->index, 0});
        h = E;
      }
    }
    DdNode* r = one;
    // Builds from the deepest literal upwards; an f equal to one has no literals and gives one.
    for (size_t i = lits.size(); i-- > 0;) {
      DdNode* v = dd->vars[lits[i].first];
      r = andRec(dd, r, lits[i].second ? v : Cudd_Not(v));
    }
    if (length) *length = len;
    return r;
  });
}

DdNode* Cudd_FindEssential(DdManager* dd, DdNode* f) {
  return runNodeOp(dd, {f}, [&]() -> DdNode* {
    DdNode* one = dd->one;
    // Zero implies both literals of every variable, so it is answered up front; after this at most
    // one of the two tests below can hold.
    if (f == Cudd_Not(one)) return one;
    std::vector<char> in;
    collectSupport(dd, f, in);
    DdNode* r = one;
    // Goes from the bottom level up, so each literal found joins above the product. For f = a AND
    // (b OR c) only a is implied.
    for (int l = dd->size - 1; l >= 0; --l) {
      int idx = dd->invperm[l];
      if (!in[idx]) continue;
      DdNode* v = dd->vars[idx];
      if (leqRec(dd, f, v))
        r = andRec(dd, r, v);
      else if (leqRec(dd, f, Cudd_Not(v)))
        r = andRec(dd, r, Cudd_Not(v));
    }
    return r;
  });
}
