// The anonymiser base: the map between original and anonymous identifiers,
// the bounded caches of mapped expressions, the expression walk in both
// directions, the prefix-and-counter naming scheme and the map file (its
// printing, reading and merging). Subclasses decide which nodes are
// identifiers and may name them differently.
#include "tessel/core/node/anonymizers/NodeAnonymizerBase.h"

#include "libs/dd/util/util.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/node/PostOrderWalk.h"
#include "tessel/core/node/anonymizers/PrinterNonAmbiguousDot.h"
#include "tessel/core/node/normalizers/MasterNormalizer.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/symbols.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Keys enter and are sought in the map only through this step, so identifiers that normalise to
// the same node share one anonymous name. A key used raw could miss its own entry.
node_ptr normalize(NodeAnonymizerBase_ptr self, node_ptr id) {
  auto norm = TesselEnv_normalizer(self->environment);
  return MasterNormalizer_normalize_node(norm, id);
}

// A BIT node keeps its bit index (a plain integer) in the right word.
bool right_is_node(node_ptr n) {
  return node_get_type(n) != BIT;
}

// The walk of NodeAnonymizerBase_map_expr (forward) and map_back (backward).
// Identifiers and leaves are answered at once, inner nodes through the
// cache or rebuilt from their mapped children, left child first.
struct MapWalk {
  NodeAnonymizerBase_ptr self;
  bool back;

  // The order of the tests matters. The base's is_leaf also answers true for identifiers, so
  // testing it before is_id would hand them back unmapped.
  bool leaf(node_ptr e, int, node_ptr& out) {
    if (e == Nil) {
      out = Nil;
      return true;
    }
    if (self->is_id(e)) {
      if (back) {
        // Going back, an identifier that the map never produced becomes null, not itself. Known
        // ones come back in normalised form, since that is how the map stores them.
        out = BiMap_codomain_contains(self->map, e) ? BiMap_inverse_get(self->map, e) : Nil;
      } else {
        // An identifier met for the first time is named here, so mapping an expression can grow
        // the map.
        out = self->translate(e, "");
      }
      return true;
    }
    if (self->is_leaf(e)) {
      out = e;
      return true;
    }
    // Each direction asks its own cache, and null means a miss. A miss costs only time, because
    // the walk then rebuilds the node from its children.
    node_ptr hit = back ? node_anonymizer_base_search_anon2orig(self, e)
                        : node_anonymizer_base_search_expr_cache(self, e);
    if (hit != Nil) {
      out = hit;
      return true;
    }
    return false;
  }
  void children(node_ptr e, int, node_ptr kids[2], int[2]) {
    kids[0] = car(e);
    // The right word of a BIT node must not be walked as if it were a node. The walk gets null in
    // its place, and combine puts the untouched integer back from e.
    kids[1] = right_is_node(e) ? cdr(e) : Nil;
  }
  node_ptr combine(node_ptr e, int, node_ptr left, node_ptr right) {
    node_ptr r = NodeMgr_find_node(TesselEnv_nodes(self->environment), node_get_type(e), left,
                                   right_is_node(e) ? right : cdr(e));
    // The key is the expression being walked, whichever the direction. A forward walk therefore
    // leaves nothing in anon2orig for a later backward walk.
    if (back)
      node_anonymizer_base_insert_anon2orig(self, e, r);
    else
      node_anonymizer_base_insert_expr_cache(self, e, r);
    return r;
  }
};

// Parses one identifier of a map file from *p (see PrinterNonAmbiguousDot):
// "," is null, "." a DOT of the next two items, anything else a name up to
// the next "." or "," (one following "," is consumed). The end of the text
// gives null.
node_ptr parse_id(TesselEnv_ptr env, NodeMgr_ptr nm, const char*& p) {
  // The position is shared by reference, so the right part resumes where the left one stopped. For
  // "..a,b,c" the outer DOT reads ".a,b," as its left part, giving DOT(a, b), and then c as its
  // right.
  if (*p == '\0') return Nil;
  if (*p == ',') {
    ++p;
    return Nil;
  }
  if (*p == '.') {
    ++p;
    node_ptr left = parse_id(env, nm, p);
    node_ptr right = parse_id(env, nm, p);
    return NodeMgr_find_node(nm, DOT, left, right);
  }
  const char* start = p;
  // A "." ends the name but stays unread, because it opens a dotted right part: ".a.b,c" gives
  // DOT(a, DOT(b, c)).
  while (*p != '\0' && *p != '.' && *p != ',')
    ++p;
  std::string name(start, p);
  if (*p == ',') ++p;
  return sym_intern(env, name.c_str());
}

// Splits a map line into its fields: the line end (LF, CR or CR LF) is
// dropped and runs of ":" separate the fields.
std::vector<std::string> split_fields(const char* line) {
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
    s.pop_back();
  std::vector<std::string> fields;
  std::size_t i = 0;
  while (i < s.size()) {
    // Skipping whole runs of ":" means no field is ever empty: "::a:b" gives {a, b}, and a blank
    // line gives no fields at all.
    while (i < s.size() && s[i] == ':')
      ++i;
    if (i >= s.size()) break;
    std::size_t j = s.find(':', i);
    if (j == std::string::npos) j = s.size();
    fields.push_back(s.substr(i, j - i));
    i = j;
  }
  return fields;
}

} // namespace

// The threshold is shared evenly between the two caches: 1000 gives 500 entries each, while 0 and
// 1 both give one entry. The prefix pointer is kept without a copy, so its text must outlive the
// anonymiser.
NodeAnonymizerBase::NodeAnonymizerBase(TesselEnv_ptr env, const char* prefix,
                                       std::uint64_t threshold)
    : EnvObject(env), memoization_threshold(threshold),
      default_prefix(prefix != nullptr ? prefix : "x") {
  // The caches cannot hold less than one entry.
  const std::uint64_t capacity = std::max<std::uint64_t>(threshold / 2, 1);
  map = BiMap_create();
  // Keys are compared as pointers, so a hit needs the very same node and not merely an equal tree.
  expr_cache =
      LRUCache_create(capacity, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
  anon2orig =
      LRUCache_create(capacity, OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
}

NodeAnonymizerBase::~NodeAnonymizerBase() {
  BiMap_destroy(map);
  LRUCache_destroy(expr_cache);
  LRUCache_destroy(anon2orig);
}

// The object deletes itself, so it must have been made with new and must not be touched after this
// call.
void NodeAnonymizerBase::finalize(void*) {
  delete this;
}

// An identifier that is already mapped keeps its name and the prefix is ignored. Otherwise
// candidates are drawn until one is not yet in use as an anonymous name. If x1 and x2 came from a
// map file and the counter is still 1, both are refused, x3 is taken and the counter ends at 4. An
// override of build_anonymous must therefore give a different text on each call, or the loop may
// not end.
node_ptr NodeAnonymizerBase::translate(node_ptr id, const char* prefix) {
  node_ptr anon = node_anonymizer_base_search_mapping(this, id);
  if (anon != Nil) return anon;
  for (;;) {
    char* text = build_anonymous(id, prefix);
    anon = sym_intern(environment, text);
    FREE(text);
    if (!NodeAnonymizerBase_is_id_anonymous(this, anon)) break;
  }
  node_anonymizer_base_insert_mapping(this, id, anon);
  return anon;
}

char* NodeAnonymizerBase::build_anonymous(node_ptr, const char* prefix) {
  const char* pre = node_anonymizer_base_choose_prefix(this, prefix);
  // The first call only measures. With prefix "x" and counter 1 it gives 2, so 3 bytes are
  // allocated to make room for the terminator.
  const int needed = std::snprintf(nullptr, 0, "%s%d", pre, counter);
  // A negative result is replaced by 0 before the cast, which would otherwise turn it into a huge
  // size.
  SNPRINTF_CHECK(needed, static_cast<std::size_t>(needed < 0 ? 0 : needed) + 1);
  const std::size_t size = static_cast<std::size_t>(needed) + 1;
  char* text = ALLOC(char, size);
  const int c = std::snprintf(text, size, "%s%d", pre, counter);
  SNPRINTF_CHECK(c, size);
  // The counter moves on even if translate refuses the name, and all prefixes share it: names
  // asked for with "a" and then "b" come out as a1 and b2.
  ++counter;
  return text;
}

// Through the virtual is_id, an identifier with children, such as a dotted name, also counts as a
// leaf.
bool NodeAnonymizerBase::is_leaf(node_ptr n) {
  return node_is_leaf(n) || is_id(n);
}

bool NodeAnonymizerBase::is_id(node_ptr) {
  std::fprintf(stderr, "Error: NodeAnonymizerBase is an abstract class and method is_id has to "
                       "be implemented by the subclasses");
  error_unreachable_code();
}

void NodeAnonymizerBase_destroy(NodeAnonymizerBase_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

// The walk's memo lasts for this call only. What carries over to later calls is the identifier map
// and the bounded cache.
node_ptr NodeAnonymizerBase_map_expr(NodeAnonymizerBase_ptr self, node_ptr expr) {
  if (expr == Nil) return Nil;
  MapWalk w{self, false};
  return PostOrderWalk<node_ptr, MapWalk>(w).run(expr, 0);
}

node_ptr NodeAnonymizerBase_map_back(NodeAnonymizerBase_ptr self, node_ptr expr) {
  if (expr == Nil) return Nil;
  MapWalk w{self, true};
  return PostOrderWalk<node_ptr, MapWalk>(w).run(expr, 0);
}

void NodeAnonymizerBase_map(NodeAnonymizerBase_ptr self, node_ptr id, const char* prefix) {
  self->translate(id, prefix);
}

// Goes round translate, so the counter does not move. Should the counter reach a name recorded
// here, translate skips it.
void NodeAnonymizerBase_force_map(NodeAnonymizerBase_ptr self, node_ptr id, node_ptr anon_id) {
  node_anonymizer_base_insert_mapping(self, id, anon_id);
}

bool NodeAnonymizerBase_is_id_original(NodeAnonymizerBase_ptr self, node_ptr id) {
  return node_anonymizer_base_search_mapping(self, id) != Nil;
}

// The identifier is looked up as given, without normalising, because anonymous names are stored
// that way. The containment test comes first so that the inverse is read only for names the map
// holds.
bool NodeAnonymizerBase_is_id_anonymous(NodeAnonymizerBase_ptr self, node_ptr id) {
  return id != Nil && BiMap_codomain_contains(self->map, id) &&
         BiMap_inverse_get(self->map, id) != Nil;
}

std::size_t NodeAnonymizerBase_get_map_size(NodeAnonymizerBase_ptr self) {
  return BiMap_size(self->map);
}

bool NodeAnonymizerBase_is_map_empty(NodeAnonymizerBase_ptr self) {
  return BiMap_is_empty(self->map);
}

void NodeAnonymizerBase_print_map(NodeAnonymizerBase_ptr self, FILE* stream) {
  MasterPrinter_ptr printer = MasterPrinter_create(self->environment);
  // This private printer has one walker, so identifiers come out in the prefix form that parse_id
  // reads. The master owns the walker, and destroying the master below releases both.
  MasterNodeWalker_register_walker(MASTER_NODE_WALKER(printer),
                                   NODE_WALKER(PrinterNonAmbiguousDot_create(self->environment)));
  PrinterStreamArg arg;
  arg.file = stream;
  MasterPrinter_set_stream_type(printer, PRINTER_STREAM_FILE, &arg);
  MasterPrinter_reset_stream(printer, 0);

  char header[64];
  const int c = std::snprintf(header, sizeof(header), "ORIGINAL ID %s ANONYMOUS ID\n", ":");
  SNPRINTF_CHECK(c, sizeof(header));
  MasterPrinter_print_string(printer, header);

  BiMapIter it;
  for (BiMap_gen_iter(self->map, &it); !BiMap_iter_is_end(self->map, &it);
       BiMap_iter_next(self->map, &it)) {
    MasterPrinter_print_node(printer, BiMap_iter_get_domain_element(self->map, &it));
    MasterPrinter_print_string(printer, ":");
    MasterPrinter_print_node(printer, BiMap_iter_get_codomain_element(self->map, &it));
    MasterPrinter_print_string(printer, "\n");
  }
  // Text held by the printer must reach the stream before the printer is destroyed, and only then
  // is the stream itself flushed.
  MasterPrinter_flush_stream(printer);
  MasterNodeWalker_destroy(MASTER_NODE_WALKER(printer));
  std::fflush(stream);
}

// Works in two stages: the pairs are first gathered in a map of their own and merged only when
// every line was good. A malformed line thus leaves the anonymiser's map as it was, while a
// conflict during the merge can leave it partly extended.
int NodeAnonymizerBase_read_map_from_stream(NodeAnonymizerBase_ptr self, FILE* stream) {
  char buf[1000];
  BiMap_ptr pairs = BiMap_create();
  bool error = false;
  // The first line is dropped as the header, whatever it says. An empty stream yields no pairs and
  // counts as success.
  if (std::fgets(buf, sizeof(buf), stream) != nullptr) {
    while (!error && std::fgets(buf, sizeof(buf), stream) != nullptr) {
      std::vector<std::string> fields = split_fields(buf);
      if (fields.size() != 2) {
        error = true;
        break;
      }
      node_ptr ids[2];
      for (int k = 0; k < 2 && !error; ++k) {
        const char* p = fields[k].c_str();
        ids[k] = parse_id(self->environment, TesselEnv_nodes(self->environment), p);
        // A field such as "," parses to null, which cannot stand on either side of a pair.
        if (ids[k] == Nil) error = true;
      }
      if (error) break;
      // A pair listed twice is taken once; any other clash is an error (the
      // bijective map cannot hold it).
      if (BiMap_domain_contains(pairs, ids[0])) {
        if (BiMap_get(pairs, ids[0]) != ids[1]) error = true;
      } else if (BiMap_codomain_contains(pairs, ids[1])) {
        error = true;
      } else {
        BiMap_put(pairs, ids[0], ids[1]);
      }
    }
  }
  int res = 1;
  if (!error) res = NodeAnonymizer_read_map_from_bimap(self, pairs);
  BiMap_destroy(pairs);
  return res;
}

// With a mapped to x1, merging a:x1 again is accepted, while a:x2 and b:x1 both end the merge with
// 1.
int NodeAnonymizer_read_map_from_bimap(NodeAnonymizerBase_ptr self, BiMap_ptr map) {
  BiMapIter it;
  for (BiMap_gen_iter(map, &it); !BiMap_iter_is_end(map, &it); BiMap_iter_next(map, &it)) {
    node_ptr id = BiMap_iter_get_domain_element(map, &it);
    node_ptr anon = BiMap_iter_get_codomain_element(map, &it);
    node_ptr known = node_anonymizer_base_search_mapping(self, id);
    if (known != Nil) {
      if (known != anon) return 1;
    } else {
      // The original is unknown at this point, so a name already in use must belong to some other
      // identifier.
      if (NodeAnonymizerBase_is_id_anonymous(self, anon)) return 1;
      node_anonymizer_base_insert_mapping(self, id, anon);
    }
  }
  return 0;
}

// Null means "not mapped", and a null identifier gets the same answer.
node_ptr node_anonymizer_base_search_mapping(NodeAnonymizerBase_ptr self, node_ptr id) {
  node_ptr key = normalize(self, id);
  if (key == Nil || !BiMap_domain_contains(self->map, key)) return Nil;
  return BiMap_get(self->map, key);
}

// Tests nothing itself. The translate method and the merge check both sides beforehand; callers of
// NodeAnonymizerBase_force_map must do so themselves.
void node_anonymizer_base_insert_mapping(NodeAnonymizerBase_ptr self, node_ptr id,
                                         node_ptr anon_id) {
  BiMap_put(self->map, normalize(self, id), anon_id);
}

node_ptr node_anonymizer_base_search_expr_cache(NodeAnonymizerBase_ptr self, node_ptr expr) {
  return static_cast<node_ptr>(LRUCache_lookup(self->expr_cache, expr));
}

void node_anonymizer_base_insert_expr_cache(NodeAnonymizerBase_ptr self, node_ptr expr,
                                            node_ptr anon_expr) {
  LRUCache_insert(self->expr_cache, expr, anon_expr);
}

node_ptr node_anonymizer_base_search_anon2orig(NodeAnonymizerBase_ptr self, node_ptr anon_expr) {
  return static_cast<node_ptr>(LRUCache_lookup(self->anon2orig, anon_expr));
}

void node_anonymizer_base_insert_anon2orig(NodeAnonymizerBase_ptr self, node_ptr anon_expr,
                                           node_ptr expr) {
  LRUCache_insert(self->anon2orig, anon_expr, expr);
}

// The result is borrowed from the caller or from the anonymiser and must not be freed.
const char* node_anonymizer_base_choose_prefix(NodeAnonymizerBase_ptr self, const char* prefix) {
  return (prefix != nullptr && prefix[0] != '\0') ? prefix : self->default_prefix;
}
