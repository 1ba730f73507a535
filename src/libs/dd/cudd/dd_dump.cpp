// Output: dot and daVinci graphs, DDcal and BLIF texts, minterm listings
// and the statistics report. Leaves are written by the client's leaf
// printer. Node identifiers in graphs are derived from addresses (masked to
// the hexadecimal digits in which the dumped nodes differ, divided by the
// node size); everything else comes out in a fixed order: nodes are listed
// in depth-first discovery order from the roots, then-child first.
#include "libs/dd/cudd/dd_internal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

using namespace ddi;

namespace {

// The nodes reachable from the roots (regular), in discovery order.
std::vector<DdNode*> reached(int n, DdNode** f) {
  std::vector<DdNode*> order;
  // One set serves all the roots, so a node shared by several of them is listed once, at the place
  // where the first of them reaches it.
  std::unordered_set<DdNode*> seen;
  for (int i = 0; i < n; ++i) {
    std::vector<DdNode*> stack{Cudd_Regular(f[i])};
    while (!stack.empty()) {
      DdNode* x = stack.back();
      stack.pop_back();
      // Repeats are dropped when popped, not when pushed: a node waiting as an else-child can
      // still be reached earlier through a then-path and must be listed there for the order to be
      // depth-first.
      if (!seen.insert(x).second) continue;
      order.push_back(x);
      // A leaf holds a value, not children. Of an inner node's children the else-child is pushed
      // first, so that the then-child is popped, and its part of the graph listed, before it.
      if (x->index != CUDD_CONST_INDEX) {
        stack.push_back(Cudd_Regular(x->type.kids.E));
        stack.push_back(Cudd_Regular(x->type.kids.T));
      }
    }
  }
  return order;
}

// Short names for the nodes of one dump. The dumped nodes agree in every address bit above the
// mask, so masking keeps the distances between them; these are at least one node size, so the
// quotients stay distinct. A node that was not in the list given to makeIds may get the name of
// another.
struct Ids {
  uintptr_t mask = 0;
  unsigned long id(const DdNode* n) const {
    return static_cast<unsigned long>((reinterpret_cast<uintptr_t>(n) & mask) / sizeof(DdNode));
  }
};

Ids makeIds(const std::vector<DdNode*>& nodes) {
  Ids ids;
  if (nodes.empty()) return ids;
  uintptr_t base = reinterpret_cast<uintptr_t>(nodes.front());
  uintptr_t diff = 0;
  // Collects every bit in which some node differs from the first; bits that stay clear are common
  // to all of them.
  for (DdNode* n : nodes)
    diff |= reinterpret_cast<uintptr_t>(n) ^ base;
  // Widens the mask by whole hexadecimal digits until it covers diff. Nodes at 0x51240 and 0x51300
  // give diff 0x340 and mask 0xFFF; with 32-byte nodes their ids are 0x240 / 32 = 0x12 and 0x300 /
  // 32 = 0x18. A single node gives diff 0, mask 0 and id 0.
  uintptr_t mask = 0;
  while (mask < diff)
    mask = (mask << 4) | 0xF;
  ids.mask = mask;
  return ids;
}

// Writes the text with its quotes and backslashes escaped, as the inside of
// a quoted string of dot or daVinci.
void printQuoted(FILE* fp, const char* text, std::size_t size) {
  // Goes by the size, not by a terminator, so a null byte within a leaf's text does not cut it
  // short.
  for (std::size_t i = 0; i < size; ++i) {
    if (text[i] == '"' || text[i] == '\\') std::fputc('\\', fp);
    std::fputc(text[i], fp);
  }
}

void printQuoted(FILE* fp, const char* text) {
  printQuoted(fp, text, std::strlen(text));
}

// The leaf as the client prints it, escaped for a quoted label.
void printLeaf(DdManager* dd, FILE* fp, DdNode* leaf) {
  // Without a printer nothing is written, and the label around it stays empty.
  if (dd->leafPrinter == nullptr) return;
  char* text = nullptr;
  std::size_t size = 0;
  // The client's printer writes to a stream, so its text is caught in memory first; written
  // straight to fp, a quote in it would end the label early.
  FILE* buffer = open_memstream(&text, &size);
  if (buffer == nullptr) return;
  dd->leafPrinter(dd, buffer, leaf->type.value, dd->userData);
  // The stream sets text and size for good only when flushed or closed, so the close must come
  // before they are read. The buffer then belongs to this function, which frees it.
  std::fclose(buffer);
  printQuoted(fp, text, size);
  std::free(text);
}

} // namespace

// Groups the reached nodes by level, then writes the graph in passes: an invisible column of
// variable names, the row of roots, one row per level, the row of leaves, and last the edges.
// Returns 1, or 0 when the stream reports an error.
int Cudd_DumpDot(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp) {
  std::vector<DdNode*> nodes = reached(n, f);
  Ids ids = makeIds(nodes);
  std::vector<std::vector<DdNode*>> byLevel(static_cast<size_t>(dd->size));
  std::vector<DdNode*> leaves;
  for (DdNode* x : nodes) {
    if (x->index == CUDD_CONST_INDEX)
      leaves.push_back(x);
    else
      byLevel[dd->perm[x->index]].push_back(x);
  }
  // Names are looked up by variable index while the rows go by level, hence invperm. The text must
  // come out the same in both places that call this, as dot joins nodes by name. The blank on each
  // side keeps variable 3 (" 3 ") apart from the graph node "3".
  auto varName = [&](int level) {
    int index = dd->invperm[level];
    if (inames != nullptr && inames[index] != nullptr) {
      std::fprintf(fp, "\" ");
      printQuoted(fp, inames[index]);
      std::fprintf(fp, " \"");
    } else
      std::fprintf(fp, "\" %d \"", index);
  };
  // Two blanks on each side keep a root apart from a variable of the same name, which has one. The
  // default "F0" cannot meet a node id, since ids are printed with lower-case digits.
  auto rootName = [&](int i) {
    if (onames != nullptr && onames[i] != nullptr) {
      std::fprintf(fp, "\"  ");
      printQuoted(fp, onames[i]);
      std::fprintf(fp, "  \"");
    } else
      std::fprintf(fp, "\"F%d\"", i);
  };
  std::fprintf(fp, "digraph \"DD\" {\n");
  std::fprintf(fp, "size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  std::fprintf(fp, "{ node [shape = plaintext];\n");
  std::fprintf(fp, "  edge [style = invis];\n");
  std::fprintf(fp, "  \"CONST NODES\" [style = invis];\n");
  // Chains the variables in use from the top level down to "CONST NODES"; the invisible edges make
  // dot stack the rows in the variable order. Levels without nodes are left out here and below, so
  // that no empty row appears.
  for (int l = 0; l < dd->size; ++l) {
    if (byLevel[l].empty()) continue;
    varName(l);
    std::fprintf(fp, " -> ");
  }
  std::fprintf(fp, "\"CONST NODES\"; \n}\n");
  std::fprintf(fp, "{ rank = same; node [shape = box]; edge [style = invis];\n");
  // The roots share one rank, where the chain of invisible edges holds them in argument order from
  // left to right.
  for (int i = 0; i < n; ++i) {
    if (i > 0) std::fprintf(fp, " -> ");
    rootName(i);
  }
  std::fprintf(fp, "; }\n");
  for (int l = 0; l < dd->size; ++l) {
    if (byLevel[l].empty()) continue;
    // Naming the variable within the rank ties the level's nodes to its place in the column.
    std::fprintf(fp, "{ rank = same; ");
    varName(l);
    std::fprintf(fp, ";\n");
    for (DdNode* x : byLevel[l])
      std::fprintf(fp, "\"%lx\";\n", ids.id(x));
    std::fprintf(fp, "}\n");
  }
  std::fprintf(fp, "{ rank = same; \"CONST NODES\";\n{ node [shape = box]; ");
  for (DdNode* x : leaves) {
    std::fprintf(fp, "\"%lx\" [label = \"", ids.id(x));
    printLeaf(dd, fp, x);
    std::fprintf(fp, "\"];\n");
  }
  std::fprintf(fp, "}\n}\n");
  for (int i = 0; i < n; ++i) {
    rootName(i);
    // The edge's style carries the root's complement: dotted when complemented, solid when not.
    // The node itself is always named by its regular pointer.
    std::fprintf(fp,
                 Cudd_IsComplement(f[i]) ? " -> \"%lx\" [style = dotted];\n"
                                         : " -> \"%lx\" [style = solid];\n",
                 ids.id(Cudd_Regular(f[i])));
  }
  for (int l = 0; l < dd->size; ++l) {
    for (DdNode* x : byLevel[l]) {
      // Then-children are stored regular, so this edge needs neither Cudd_Regular nor a style.
      // Only else-edges can be complemented: dotted if so, dashed if not.
      std::fprintf(fp, "\"%lx\" -> \"%lx\";\n", ids.id(x), ids.id(x->type.kids.T));
      DdNode* e = x->type.kids.E;
      std::fprintf(fp,
                   Cudd_IsComplement(e) ? "\"%lx\" -> \"%lx\" [style = dotted];\n"
                                        : "\"%lx\" -> \"%lx\" [style = dashed];\n",
                   ids.id(x), ids.id(Cudd_Regular(e)));
    }
  }
  for (DdNode* x : leaves) {
    std::fprintf(fp, "\"%lx\" [label = \"", ids.id(x));
    printLeaf(dd, fp, x);
    std::fprintf(fp, "\"];\n");
  }
  std::fprintf(fp, "}\n");
  // The error flag of a stream stays set, so one test at the end covers all the writes above. Data
  // still buffered can fail later, when the caller flushes or closes fp.
  return std::ferror(fp) ? 0 : 1;
}

namespace {

// Writes the node as a nested term with its children inside it. Each step goes to a lower level,
// so the recursion is at most as deep as there are variables, plus the leaf. A complement on h is
// dropped here; the caller has already shown it in the edge's colour.
void daVinciNode(DdManager* dd, FILE* fp, DdNode* h, char** inames, const Ids& ids,
                 std::unordered_set<DdNode*>& seen) {
  DdNode* x = Cudd_Regular(h);
  // The first visit defines the node with l(...); a later one, even from another root, only refers
  // to it with r(...), so shared parts are written once.
  if (!seen.insert(x).second) {
    std::fprintf(fp, "r(\"%lx\")", ids.id(x));
    return;
  }
  if (x->index == CUDD_CONST_INDEX) {
    std::fprintf(fp, "l(\"%lx\",n(\"constant\",[a(\"OBJECT\",\"", ids.id(x));
    printLeaf(dd, fp, x);
    std::fprintf(fp, "\")],[]))");
    return;
  }
  std::fprintf(fp, "l(\"%lx\",n(\"internal\",[a(\"OBJECT\",\"", ids.id(x));
  if (inames != nullptr && inames[x->index] != nullptr)
    printQuoted(fp, inames[x->index]);
  else
    std::fprintf(fp, "%u", x->index);
  std::fprintf(fp, "\"),a(\"FONTFAMILY\",\"helvetica\")],[e(\"then\",[a(\"EDGECOLOR\",\"blue\"),"
                   "a(\"_DIR\",\"none\")],");
  daVinciNode(dd, fp, x->type.kids.T, inames, ids, seen);
  std::fprintf(fp, "),e(\"else\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],",
               Cudd_IsComplement(x->type.kids.E) ? "red" : "green");
  daVinciNode(dd, fp, x->type.kids.E, inames, ids, seen);
  // Closes, in turn, the else-edge, the list of edges, the node's n( and its l(.
  std::fprintf(fp, ")]))");
}

} // namespace

int Cudd_DumpDaVinci(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp) {
  // This walk serves only to find the mask; the nodes are written by the recursion, which keeps
  // its own set.
  Ids ids = makeIds(reached(n, f));
  // Shared by all the roots, so it must outlive the loop: a later root refers to nodes that an
  // earlier one defined.
  std::unordered_set<DdNode*> seen;
  std::fprintf(fp, "[");
  for (int i = 0; i < n; ++i) {
    if (i > 0) std::fprintf(fp, ",");
    if (onames != nullptr && onames[i] != nullptr) {
      std::fprintf(fp, "l(\"f%d\",n(\"root\",[a(\"OBJECT\",\"", i);
      printQuoted(fp, onames[i]);
      std::fprintf(fp, "\")],");
    } else {
      std::fprintf(fp, "l(\"f%d\",n(\"root\",[a(\"OBJECT\",\"F%d\")],", i, i);
    }
    std::fprintf(fp, "[e(\"edge\",[a(\"EDGECOLOR\",\"%s\"),a(\"_DIR\",\"none\")],",
                 Cudd_IsComplement(f[i]) ? "red" : "blue");
    daVinciNode(dd, fp, f[i], inames, ids, seen);
    std::fprintf(fp, ")]))");
  }
  std::fprintf(fp, "]\n");
  return std::ferror(fp) ? 0 : 1;
}

int Cudd_DumpDDcal(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp) {
  std::vector<DdNode*> nodes = reached(n, f);
  // The equations are Boolean, so a diagram with a leaf other than TRUE and FALSE is refused,
  // before anything is written.
  for (DdNode* x : nodes) {
    if (x->index == CUDD_CONST_INDEX && x != dd->one && x != dd->falseLeaf) return 0;
  }
  Ids ids = makeIds(nodes);
  // Marked by variable index; the loop that prints the list goes by level and translates, so the
  // variables come out in their current order.
  std::vector<char> in(static_cast<size_t>(dd->size), 0);
  for (DdNode* x : nodes) {
    if (x->index != CUDD_CONST_INDEX) in[x->index] = 1;
  }
  auto name = [&](unsigned index) {
    if (inames != nullptr && inames[index] != nullptr)
      std::fprintf(fp, "%s", inames[index]);
    else
      std::fprintf(fp, "v%u", index);
  };
  // Variables in order, then the nodes bottom-up.
  std::fprintf(fp, "[");
  bool first = true;
  for (int l = 0; l < dd->size; ++l) {
    unsigned index = static_cast<unsigned>(dd->invperm[l]);
    if (!in[index]) continue;
    if (!first) std::fprintf(fp, " ");
    name(index);
    first = false;
  }
  std::fprintf(fp, "]\n");
  // Runs through the discovery order backwards, so the first root's node comes last. The test
  // decrements i before the body uses it, which lets the unsigned counter stop at 0 and an empty
  // list run no step.
  for (size_t i = nodes.size(); i-- > 0;) {
    DdNode* x = nodes[i];
    if (x->index == CUDD_CONST_INDEX) {
      std::fprintf(fp, "n%lx = ", ids.id(x));
      printLeaf(dd, fp, x);
      std::fprintf(fp, "\n");
      continue;
    }
    DdNode* e = x->type.kids.E;
    // One equation per node, a quote standing for negation: node 5 on v2 with then-child 3 and
    // complemented else-child 1 gives "n5 = v2*n3 + v2'*n1'".
    std::fprintf(fp, "n%lx = ", ids.id(x));
    name(x->index);
    std::fprintf(fp, "*n%lx + ", ids.id(x->type.kids.T));
    name(x->index);
    std::fprintf(fp, "'*n%lx%s\n", ids.id(Cudd_Regular(e)), Cudd_IsComplement(e) ? "'" : "");
  }
  for (int i = 0; i < n; ++i) {
    if (onames != nullptr && onames[i] != nullptr)
      std::fprintf(fp, "%s", onames[i]);
    else
      std::fprintf(fp, "f%d", i);
    std::fprintf(fp, " = n%lx%s\n", ids.id(Cudd_Regular(f[i])), Cudd_IsComplement(f[i]) ? "'" : "");
  }
  return std::ferror(fp) ? 0 : 1;
}

// Writes only the tables, without the .model, .inputs, .outputs and .end lines that Cudd_DumpBlif
// puts around them. Names are written as given, without escaping.
int Cudd_DumpBlifBody(DdManager* dd, int n, DdNode** f, char** inames, char** onames, FILE* fp) {
  std::vector<DdNode*> nodes = reached(n, f);
  Ids ids = makeIds(nodes);
  for (size_t i = nodes.size(); i-- > 0;) {
    DdNode* x = nodes[i];
    if (x->index == CUDD_CONST_INDEX) {
      // A table without rows is the constant 0 in BLIF, so only dd->one gets a row; every other
      // leaf comes out as 0.
      std::fprintf(fp, ".names %lx\n%s", ids.id(x), x == dd->one ? "1\n" : "");
      continue;
    }
    std::fprintf(fp, ".names ");
    if (inames != nullptr && inames[x->index] != nullptr)
      std::fprintf(fp, "%s", inames[x->index]);
    else
      std::fprintf(fp, "%u", x->index);
    DdNode* e = x->type.kids.E;
    // A multiplexer with the inputs variable, then, else: "11- 1" passes the then-child when the
    // variable is 1, and "0-1 1" the else-child when it is 0. A complemented else-edge turns the
    // latter into "0-0 1", so no inverter is needed.
    std::fprintf(fp, " %lx %lx %lx\n11- 1\n0-%c 1\n", ids.id(x->type.kids.T),
                 ids.id(Cudd_Regular(e)), ids.id(x), Cudd_IsComplement(e) ? '0' : '1');
  }
  for (int i = 0; i < n; ++i) {
    std::fprintf(fp, ".names %lx ", ids.id(Cudd_Regular(f[i])));
    if (onames != nullptr && onames[i] != nullptr)
      std::fprintf(fp, "%s", onames[i]);
    else
      std::fprintf(fp, "f%d", i);
    // Each root gets a table of its own that ties its name to its node: a buffer ("1 1"), or an
    // inverter ("0 1") when the root is complemented.
    std::fprintf(fp, "\n%c 1\n", Cudd_IsComplement(f[i]) ? '0' : '1');
  }
  return std::ferror(fp) ? 0 : 1;
}

int Cudd_DumpBlif(DdManager* dd, int n, DdNode** f, char** inames, char** onames, char* mname,
                  FILE* fp) {
  std::vector<char> in;
  std::vector<char> any(static_cast<size_t>(dd->size), 0);
  // The inputs are the union of the roots' supports; a variable on which no root depends is not
  // declared.
  for (int i = 0; i < n; ++i) {
    collectSupport(dd, f[i], in);
    for (int j = 0; j < dd->size; ++j)
      any[j] |= in[j];
  }
  std::fprintf(fp, ".model %s\n.inputs", mname != nullptr ? mname : "DD");
  // Inputs are listed by index, not by level. Their names, and those of the outputs below, must be
  // formed just as in Cudd_DumpBlifBody, or the tables would refer to undeclared signals.
  for (int j = 0; j < dd->size; ++j) {
    if (!any[j]) continue;
    if (inames != nullptr && inames[j] != nullptr)
      std::fprintf(fp, " %s", inames[j]);
    else
      std::fprintf(fp, " %d", j);
  }
  std::fprintf(fp, "\n.outputs");
  for (int i = 0; i < n; ++i) {
    if (onames != nullptr && onames[i] != nullptr)
      std::fprintf(fp, " %s", onames[i]);
    else
      std::fprintf(fp, " f%d", i);
  }
  std::fprintf(fp, "\n");
  if (!Cudd_DumpBlifBody(dd, n, f, inames, onames, fp)) return 0;
  std::fprintf(fp, ".end\n");
  return std::ferror(fp) ? 0 : 1;
}

int Cudd_PrintMinterm(DdManager* dd, DdNode* f) {
  int* cube;
  CUDD_VALUE_TYPE value;
  DdGen* gen = Cudd_FirstCube(dd, f, &cube, &value);
  if (gen == nullptr) return 0;
  // Cudd_FirstCube has already delivered the first cube unless the generator is empty, so the body
  // runs before Cudd_NextCube is called.
  for (bool more = !Cudd_IsGenEmpty(gen); more; more = Cudd_NextCube(gen, &cube, &value)) {
    for (int i = 0; i < dd->size; ++i) {
      // One character per variable: a cube of 1, 2, 0 prints as "1-0", where the dash means that
      // the variable may take either value.
      std::fputc(cube[i] == 0 ? '0' : cube[i] == 1 ? '1' : '-', dd->out);
    }
    std::fputc(' ', dd->out);
    // The leaf goes out directly, not through printLeaf, as no quotes surround it here.
    if (dd->leafPrinter != nullptr) dd->leafPrinter(dd, dd->out, value, dd->userData);
    std::fputc('\n', dd->out);
  }
  Cudd_GenFree(gen);
  return 1;
}

// Writes the settings first, then the counters, straight from the manager's fields. Each
// conversion must match its field's type, so a field that changes type needs its line changed too.
int Cudd_PrintInfo(DdManager* dd, FILE* fp) {
  auto yn = [](bool b) { return b ? "yes" : "no"; };
  std::fprintf(fp, "**** modifiable parameters ****\n");
  std::fprintf(fp, "Hard limit for cache size: %u\n", dd->maxCacheHard);
  std::fprintf(fp, "Cache hit threshold for resizing: %u\n", dd->minHit);
  std::fprintf(fp, "Garbage collection enabled: %s\n", yn(dd->gcEnabled));
  std::fprintf(fp, "Limit for fast unique table growth: %u\n", dd->looseUpTo);
  std::fprintf(fp, "Maximum number of variables sifted per reordering: %d\n", dd->siftMaxVar);
  std::fprintf(fp, "Maximum number of variable swaps per reordering: %d\n", dd->siftMaxSwap);
  std::fprintf(fp, "Maximum growth while sifting a variable: %g\n", dd->maxGrowth);
  std::fprintf(fp, "Dynamic reordering of BDDs enabled: %s\n", yn(dd->autoDyn));
  std::fprintf(fp, "Default BDD reordering method: %d\n", static_cast<int>(dd->autoMethod));
  std::fprintf(fp, "Dynamic reordering of ZDDs enabled: %s\n", yn(dd->autoDynZ));
  std::fprintf(fp, "Default ZDD reordering method: %d\n", static_cast<int>(dd->autoMethodZ));
  std::fprintf(fp, "Realignment of ZDDs to BDDs enabled: %s\n", yn(dd->realign));
  std::fprintf(fp, "Realignment of BDDs to ZDDs enabled: %s\n", yn(dd->realignZ));
  std::fprintf(fp, "Dead nodes counted in triggering reordering: %s\n", yn(dd->countDead));
  std::fprintf(fp, "Group checking criterion: %d\n", dd->groupcheck);
  std::fprintf(fp, "Recombination threshold: %d\n", dd->recomb);
  std::fprintf(fp, "Symmetry violation threshold: %d\n", dd->symmviolation);
  std::fprintf(fp, "Arc violation threshold: %d\n", dd->arcviolation);
  std::fprintf(fp, "GA population size: %d\n", dd->populationSize);
  std::fprintf(fp, "Number of crossovers for GA: %d\n", dd->numberXovers);
  std::fprintf(fp, "**** other parameters and statistics ****\n");
  std::fprintf(fp, "Package version: %s\n", CUDD_VERSION);
  std::fprintf(fp, "Memory in use: %ld\n", dd->memoryInUse);
  std::fprintf(fp, "Peak memory: %ld\n", dd->peakMemory);
  std::fprintf(fp, "Number of BDD variables: %d\n", dd->size);
  std::fprintf(fp, "Number of ZDD variables: %d\n", dd->numVarsZ);
  std::fprintf(fp, "Number of cache entries: %u\n", dd->cacheSlots);
  std::fprintf(fp, "Number of nodes in the store: %ld\n", dd->keys);
  // The manager has no field for this count, so it is asked of Cudd_ReadDead.
  std::fprintf(fp, "Number of dead nodes: %ld\n", Cudd_ReadDead(dd));
  std::fprintf(fp, "Total number of nodes reclaimed: %ld\n", dd->nodesFreed);
  std::fprintf(fp, "Garbage collections so far: %d\n", dd->garbageCollections);
  // Times are kept in thousandths of a second: 1500 prints as 1.50.
  std::fprintf(fp, "Time for garbage collection: %.2f sec\n", dd->gcTime / 1000.0);
  std::fprintf(fp, "Reorderings so far: %d\n", dd->reorderings);
  std::fprintf(fp, "Time for reordering: %.2f sec\n", dd->reordTime / 1000.0);
  std::fprintf(fp, "Next reordering threshold: %u\n", dd->nextDyn);
  return std::ferror(fp) ? 0 : 1;
}
