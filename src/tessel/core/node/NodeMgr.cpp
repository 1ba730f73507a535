// The node manager: nodes are carved from chunks of 1,023 records (the first
// links the chunk, the other 1,022 feed the free list) and shared nodes hang
// from a bucket array indexed by a cheap hash of (type, left, right). A hit
// moves the node one place towards the head of its chain; the array, a power
// of two in size, doubles when the load passes 0.85. Once the nodes fill
// a huge page's worth of chunks, further chunks are carved from huge-page
// blocks, and a bucket array of a huge page or more is one such block: the
// lookups of a large model land anywhere in both. Every shared node carries
// its manager's tag, so that a shared node of the manager is known as one
// without walking its chain. The node package's
// start-up and shut-down, with its master printers, live here too.
#include "tessel/core/node/NodeMgr.h"

#include "libs/dd/util/util.h"
#include "tessel/core/node/normalizers/NormalizerCore.h"
#include "tessel/core/node/normalizers/NormalizerPsl.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/node/printers/PrinterIWffCore.h"
#include "tessel/core/node/printers/PrinterPsl.h"
#include "tessel/core/node/printers/PrinterSexpCore.h"
#include "tessel/core/node/printers/PrinterWffCore.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/HugePages.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/Prefetch.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/UStringMgr.h"
#include "tessel/core/utils/WordNumberMgr.h"
#include "tessel/core/utils/parser_lineno.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_set>
#include <vector>

namespace {

constexpr std::size_t kChunkSlots = 1023; // slot 0 links the chunk, 1,022 nodes
constexpr std::size_t kChunkBytes = sizeof(node) * kChunkSlots;
// Chunks carved from one huge-page block.
constexpr std::size_t kChunksPerBlock = kHugePageBytes / kChunkBytes;
// Slot 0's type marks a chunk carved from a block (not freed on its own).
constexpr std::int16_t kCarvedChunk = 1;
// The table grows when the load exceeds 17/20 (0.85) shared nodes a bucket.
constexpr std::uint64_t kLoadNumerator = 17;
constexpr std::uint64_t kLoadDenominator = 20;
constexpr int kLastGrowthStep = 15; // the last index of the size table

// Size of the bucket array at a growth step (a power of two, so a bucket is
// the hash's low bits); step 0 is the size at creation.
constexpr std::uint32_t bucket_size(int step) {
  return std::uint32_t{1} << (16 + step);
}
static_assert(bucket_size(kLastGrowthStep) == std::uint32_t{1} << 31);

// The most shared nodes a table of that many buckets holds before it grows.
constexpr std::uint64_t load_limit(std::uint64_t buckets) {
  return buckets * kLoadNumerator / kLoadDenominator;
}

// Hash of (type, left, right). Each word is mixed on its own before they
// are combined: a plain weighted sum of the two child addresses (4 left +
// 2 right) sends every node whose children lie on one arithmetic ladder of
// addresses (AND(x_i, y_j) over consecutive leaves) to a few buckets, which
// turns the chain walk into a linear scan on large models. The final
// multiply and fold spread every input bit over the low bits, which index
// the power-of-two bucket array.
inline std::uint32_t node_hash(int type, node_ptr left, node_ptr right) {
  const auto t = static_cast<std::uint64_t>(static_cast<std::uint16_t>(type));
  std::uint64_t h = reinterpret_cast<std::uintptr_t>(left) * 0x9E3779B97F4A7C15ULL;
  h ^= reinterpret_cast<std::uintptr_t>(right) * 0xC2B2AE3D27D4EB4FULL;
  h ^= t * 0x165667B19E3779F9ULL;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 32;
  return static_cast<std::uint32_t>(h);
}

// The tags of the managers, each handed out once; a manager made after the
// last is untagged, and its nodes are looked up in its table every time.
std::atomic<std::uint32_t> next_manager_tag{1};

std::uint16_t take_manager_tag() {
  const std::uint32_t tag = next_manager_tag.fetch_add(1, std::memory_order_relaxed);
  return tag <= 0xFFFF ? static_cast<std::uint16_t>(tag) : 0;
}

// Appends the node at the end of the chain starting at *head.
inline void chain_append(node_ptr* head, node_ptr n) {
  while (*head != nullptr)
    head = &(*head)->link;
  n->link = nullptr;
  *head = n;
}

// A zeroed bucket array of the size, in huge pages when it fills one or
// more; *paged says which.
node_ptr* new_bucket_array(std::uint32_t size, bool* paged) {
  const std::size_t bytes = sizeof(node_ptr) * size;
  if (bytes >= kHugePageBytes) {
    if (void* block = HugePages_allocate(bytes)) {
      *paged = true;
      return static_cast<node_ptr*>(block);
    }
  }
  *paged = false;
  // Zeroed by the allocator: an array from fresh pages is not written here,
  // so that the pages a small table never reaches stay untouched.
  auto* array = static_cast<node_ptr*>(std::calloc(size, sizeof(node_ptr)));
  if (array == nullptr && MMoutOfMemory != nullptr) MMoutOfMemory(bytes);
  return array;
}

void free_bucket_array(node_ptr* array, std::uint32_t size, bool paged) {
  if (paged)
    HugePages_release(array, sizeof(node_ptr) * size);
  else
    std::free(array);
}

} // namespace

class NodeMgr : public EnvObject {
public:
  explicit NodeMgr(TesselEnv_ptr env) : EnvObject(env) {}
  NodeMgr(const NodeMgr&) = delete;
  NodeMgr& operator=(const NodeMgr&) = delete;
  ~NodeMgr() override {
    while (chunks != nullptr) {
      node_ptr next = chunks->link;
      if (chunks->type != kCarvedChunk) std::free(chunks);
      chunks = next;
    }
    for (void* block : blocks)
      HugePages_release(block, kHugePageBytes);
    free_bucket_array(buckets, bucket_count, buckets_paged);
  }

  std::uint32_t bucket_of(int type, node_ptr left, node_ptr right) const {
    return node_hash(type, left, right) & (bucket_count - 1);
  }

  // Every node creation is an interrupt poll point: a pending interrupt
  // unwinds to the innermost recovery point before the node is made (with
  // none armed it stays pending for the first creation under one).
  node_ptr alloc_node() {
    if (ErrorMgr_interrupt_pending()) {
      auto* errmgr = TesselEnv_errors(environment);
      if (errmgr != nullptr) ErrorMgr_poll(errmgr);
    }
    if (deadline_armed && --deadline_countdown == 0) check_deadline();
    if (free_list == nullptr) new_chunk();
    node_ptr n = free_list;
    free_list = n->link;
    n->link = nullptr;
    n->shared_in = 0;
    ++node_count;
    return n;
  }

  void grow();

  // The node creations between two readings of the clock while a deadline
  // is armed.
  static constexpr unsigned kDeadlineStride = 256;
  bool deadline_armed = false;
  bool deadline_passed = false;
  unsigned deadline_countdown = 0;
  std::chrono::steady_clock::time_point deadline{};
  void check_deadline() {
    deadline_countdown = kDeadlineStride;
    if (std::chrono::steady_clock::now() < deadline) return;
    auto* errmgr = TesselEnv_errors(environment);
    if (errmgr == nullptr || !ErrorMgr_long_jmp_armed(errmgr)) return;
    deadline_armed = false;
    deadline_passed = true;
    ErrorMgr_long_jmp(errmgr);
  }

  std::uint64_t shared_count = 0;  // shared nodes, numerator of the load
  std::uint64_t node_count = 0;    // records handed out, shared or not
  std::uint64_t grow_above = 0;    // load_limit(bucket_count)
  std::uint64_t memory_in_use = 0; // bytes of node chunks allocated
  node_ptr* buckets = nullptr;     // chain heads
  node_ptr chunks = nullptr;       // chunk list, linked through slot 0
  node_ptr free_list = nullptr;    // free node records
  // chunk start -> its number in creation order (for node serials)
  std::map<std::uintptr_t, std::uint64_t> chunk_numbers;
  std::vector<void*> blocks;       // huge-page blocks the later chunks come from
  std::size_t block_chunks = 0;    // chunks still to carve from blocks.back()
  std::uint32_t bucket_count = 0;  // size of the bucket array
  std::uint16_t tag = 0;           // carried by the shared nodes (0: none, ask the table)
  std::uint16_t transient_tag = 0; // carried by the transient ones instead (0 with tag 0)
  bool in_transient_span = false;  // new shared nodes are transient
  // The unshared nodes made and not freed while a capture runs.
  bool capturing = false;
  std::unordered_set<node_ptr> captured;
  // The string table of the numerals made by NodeMgr_find_numeral, once one was.
  UStringMgr_ptr numeral_strings = nullptr;
  // The transient nodes: shared, carrying transient_tag.
  std::unordered_set<node_ptr> transient_nodes;
  // A node made outside a transient span outlives it: the transient nodes
  // it holds (a child word is one only when it is in the set) are kept.
  void keep_transient_children(node_ptr left, node_ptr right) {
    if (transient_nodes.empty()) return;
    for (node_ptr child : {left, right})
      if (child != Nil && transient_nodes.count(child) != 0) NodeMgr_keep_transient(this, child);
  }
  std::uint8_t growth_step = 1; // bucket_size step of the next growth
  bool buckets_paged = false;   // the bucket array is a huge-page block

private:
  void new_chunk();
  node_ptr carve_chunk();
};

// A chunk from the current huge-page block (a new block when it is used
// up); null when no block can be had.
node_ptr NodeMgr::carve_chunk() {
  if (block_chunks == 0) {
    void* block = HugePages_allocate(kHugePageBytes);
    if (block == nullptr) return nullptr;
    blocks.push_back(block);
    block_chunks = kChunksPerBlock;
  }
  auto* base = static_cast<unsigned char*>(blocks.back());
  auto* chunk = reinterpret_cast<node_ptr>(base + (kChunksPerBlock - block_chunks) * kChunkBytes);
  --block_chunks;
  chunk[0].type = kCarvedChunk;
  return chunk;
}

void NodeMgr::new_chunk() {
  // The first huge page's worth of chunks comes from the heap, so that a
  // small model does not take a whole block.
  node_ptr chunk = memory_in_use >= kHugePageBytes ? carve_chunk() : nullptr;
  if (chunk == nullptr) {
    chunk = static_cast<node_ptr>(MMalloc(kChunkBytes));
    if (chunk != nullptr) chunk[0].type = 0;
  }
  if (chunk == nullptr) {
    auto* errmgr = TesselEnv_errors(environment);
    auto* streams = TesselEnv_streams(environment);
    StreamMgr_print_error(streams, "node_alloc: out of memory\n");
    ErrorMgr_internal_error(errmgr, "Memory in use for nodes = %ld\n",
                            static_cast<long>(memory_in_use));
  }
  memory_in_use += kChunkBytes;
  chunk_numbers.emplace(reinterpret_cast<std::uintptr_t>(chunk), chunk_numbers.size());
  chunk[0].link = chunks;
  chunks = chunk;
  for (std::size_t i = 1; i + 1 < kChunkSlots; ++i)
    chunk[i].link = &chunk[i + 1];
  chunk[kChunkSlots - 1].link = free_list;
  free_list = &chunk[1];
}

void NodeMgr::grow() {
  auto* opts = TesselEnv_options(environment);
  auto* logger = TesselEnv_logger(environment);
  bool verbose = opts != nullptr && logger != nullptr && opt_verbose_level_gt(opts, 3);
  if (verbose) Logger_log(logger, "Node: Reallocating buckets... ");

  const std::uint32_t old_size = bucket_count;
  const std::uint32_t new_size = bucket_size(growth_step);
  const std::uint32_t new_mask = new_size - 1;
  bool fresh_paged = false;
  node_ptr* fresh = new_bucket_array(new_size, &fresh_paged);
  if (fresh != nullptr) {
    for (std::uint32_t b = 0; b < old_size; ++b) {
      node_ptr n = buckets[b];
      while (n != nullptr) {
        node_ptr next = n->link;
        chain_append(&fresh[node_hash(n->type, n->left.nodetype, n->right.nodetype) & new_mask], n);
        n = next;
      }
    }
    free_bucket_array(buckets, old_size, buckets_paged);
    buckets = fresh;
    buckets_paged = fresh_paged;
  } else {
    // No room for a second array: enlarge this one and move in place the
    // nodes whose bucket changes.
    node_ptr* enlarged = nullptr;
    if (buckets_paged) {
      enlarged = static_cast<node_ptr*>(
          HugePages_enlarge(buckets, sizeof(node_ptr) * old_size, sizeof(node_ptr) * new_size));
    } else {
      enlarged = static_cast<node_ptr*>(MMrealloc(buckets, sizeof(node_ptr) * new_size));
      if (enlarged != nullptr)
        std::memset(enlarged + old_size, 0, sizeof(node_ptr) * (new_size - old_size));
    }
    if (enlarged == nullptr) return; // nothing changed: the table stays as it is
    buckets = enlarged;
    for (std::uint32_t b = 0; b < old_size; ++b) {
      node_ptr* link = &buckets[b];
      while (*link != nullptr) {
        node_ptr n = *link;
        std::uint32_t nb = node_hash(n->type, n->left.nodetype, n->right.nodetype) & new_mask;
        if (nb != b) {
          *link = n->link;
          chain_append(&buckets[nb], n);
        } else {
          link = &n->link;
        }
      }
    }
  }
  bucket_count = new_size;
  grow_above = load_limit(new_size);
  ++growth_step;
  if (verbose) Logger_log(logger, "Done. Size is now %d\n", static_cast<int>(new_size));
}

NodeMgr_ptr NodeMgr_create(TesselEnv_ptr env) {
  auto* self = new NodeMgr(env);
  self->tag = take_manager_tag();
  if (self->tag != 0) self->transient_tag = take_manager_tag();
  if (self->transient_tag == 0) self->tag = 0;
  self->bucket_count = bucket_size(0);
  self->grow_above = load_limit(self->bucket_count);
  self->buckets = new_bucket_array(self->bucket_count, &self->buckets_paged);
  if (self->buckets == nullptr) {
    delete self;
    ErrorMgr_internal_error(TesselEnv_errors(env),
                            "node_init: Out of Memory in allocating the node hash\n");
  }
  return self;
}

TesselEnv_ptr NodeMgr_get_environment(const NodeMgr* self) {
  return EnvObject_get_environment(self);
}

void NodeMgr_destroy(NodeMgr_ptr self) {
  Object_destroy(OBJECT(self), nullptr);
}

void NodeMgr_reserve(NodeMgr_ptr self, std::uint64_t nodes) {
  const std::uint64_t wanted = self->shared_count + nodes;
  if (self->grow_above >= wanted || self->growth_step > kLastGrowthStep) return;
  const std::uint8_t next = self->growth_step;
  std::uint8_t step = next;
  while (step < kLastGrowthStep && load_limit(bucket_size(step)) < wanted)
    ++step;
  // grow() moves the nodes into the size of the step it is at; without
  // memory it changes nothing, and the steps stay as they were.
  const std::uint32_t before = self->bucket_count;
  self->growth_step = step;
  self->grow();
  if (self->bucket_count == before) self->growth_step = next;
}

namespace {

// The environment's word-number manager, when it has one: it may be made
// again after the node manager, so it is looked up each time.
WordNumberMgr_ptr word_numbers(NodeMgr_ptr self) {
  return TesselEnv_has_value(self->environment, WORD_NUMBER_MGR_KEY)
             ? TesselEnv_words(self->environment)
             : nullptr;
}

bool is_word_leaf(int type) {
  return type == NUMBER_UNSIGNED_WORD || type == NUMBER_SIGNED_WORD;
}

} // namespace

node_ptr NodeMgr_find_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right) {
  const int lineno = tessel_yylineno;
  if (self->shared_count > self->grow_above && self->growth_step <= kLastGrowthStep) self->grow();

  const auto t16 = static_cast<std::int16_t>(type);
  node_ptr* head = &self->buckets[self->bucket_of(type, left, right)];
  node_ptr* before_prev = nullptr; // the link that points to prev
  node_ptr prev = nullptr;
  for (node_ptr n = *head; n != nullptr; n = n->link) {
    if (n->left.nodetype == left && n->right.nodetype == right && n->type == t16) {
      if (prev != nullptr) { // one place towards the head
        prev->link = n->link;
        n->link = prev;
        *before_prev = n;
      }
      // A transient node found outside a transient span may be kept by
      // anyone from now on.
      if (n->shared_in != self->tag && !self->in_transient_span) NodeMgr_keep_transient(self, n);
      return n;
    }
    before_prev = prev == nullptr ? head : &prev->link;
    prev = n;
  }

  node_ptr n = self->alloc_node();
  n->type = t16;
  n->lineno = lineno;
  n->left.nodetype = left;
  n->right.nodetype = right;
  n->shared_in = self->tag;
  if (self->in_transient_span) {
    n->shared_in = self->transient_tag;
    self->transient_nodes.insert(n);
  } else {
    self->keep_transient_children(left, right);
    if (is_word_leaf(type))
      if (WordNumberMgr_ptr words = word_numbers(self))
        WordNumberMgr_keep(words, reinterpret_cast<WordNumber_ptr>(left));
  }
  n->link = *head;
  *head = n;
  ++self->shared_count;
  return n;
}

void NodeMgr_prefetch(const NodeMgr* self, int type, node_ptr left, node_ptr right) {
  Prefetch_line(&self->buckets[self->bucket_of(type, left, right)]);
}

void NodeMgr_prefetch_chain(const NodeMgr* self, int type, node_ptr left, node_ptr right) {
  // An empty chain has nothing to load: null is no fault to a prefetch.
  Prefetch_line(self->buckets[self->bucket_of(type, left, right)]);
}

node_ptr NodeMgr_find_atom(NodeMgr_ptr self, node_ptr node) {
  if (node == Nil) return Nil;
  // A node of this manager's table is its own shared node: no lookup.
  if (self->tag != 0 && node->shared_in == self->tag) return node;
  return NodeMgr_find_node(self, node->type, node->left.nodetype, node->right.nodetype);
}

node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right,
                                int lineno) {
  if (!self->in_transient_span) self->keep_transient_children(left, right);
  node_ptr n = self->alloc_node();
  n->type = static_cast<std::int16_t>(type);
  n->lineno = lineno;
  n->left.nodetype = left;
  n->right.nodetype = right;
  if (self->capturing) self->captured.insert(n);
  return n;
}

node_ptr NodeMgr_new_node(NodeMgr_ptr self, int type, node_ptr left, node_ptr right) {
  return NodeMgr_new_lined_node(self, type, left, right, tessel_yylineno);
}

node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr car, node_ptr cdr) {
  return NodeMgr_new_lined_node(self, CONS, car, cdr, tessel_yylineno);
}

bool NodeMgr_is_shared(const NodeMgr* self, node_ptr node) {
  if (self->tag != 0) return node->shared_in == self->tag || node->shared_in == self->transient_tag;
  for (node_ptr n =
           self->buckets[self->bucket_of(node->type, node->left.nodetype, node->right.nodetype)];
       n != nullptr; n = n->link)
    if (n == node) return true;
  return false;
}

void NodeMgr_free_node(NodeMgr_ptr self, node_ptr node) {
  if (NodeMgr_is_shared(self, node)) return; // lives as long as the manager
  if (self->capturing) self->captured.erase(node);
  --self->node_count;
  node->link = self->free_list;
  self->free_list = node;
}

namespace {

// Takes a shared node out of its bucket and returns it to the free list;
// false when the bucket does not hold it.
bool unlink_shared(NodeMgr_ptr self, node_ptr node) {
  for (node_ptr* link =
           &self->buckets[self->bucket_of(node->type, node->left.nodetype, node->right.nodetype)];
       *link != nullptr; link = &(*link)->link) {
    if (*link != node) continue;
    *link = node->link;
    node->shared_in = 0;
    --self->shared_count;
    --self->node_count;
    node->link = self->free_list;
    self->free_list = node;
    return true;
  }
  return false;
}

} // namespace

void NodeMgr_unshare_node(NodeMgr_ptr self, node_ptr node) {
  const bool transient = node->shared_in != self->tag;
  if (unlink_shared(self, node) && transient) self->transient_nodes.erase(node);
}

bool NodeMgr_start_unshared_capture(NodeMgr_ptr self) {
  if (self->capturing) return false;
  self->capturing = true;
  self->captured.clear();
  return true;
}

std::vector<node_ptr> NodeMgr_end_unshared_capture(NodeMgr_ptr self) {
  self->capturing = false;
  std::vector<node_ptr> alive(self->captured.begin(), self->captured.end());
  self->captured.clear();
  return alive;
}

void NodeMgr_start_transient(NodeMgr_ptr self) {
  // A manager without tags cannot tell transient nodes from the others.
  self->in_transient_span = self->transient_tag != 0;
  // The word numbers new values make in the span go with their leaves.
  if (self->in_transient_span)
    if (WordNumberMgr_ptr words = word_numbers(self)) WordNumberMgr_set_transient(words, true);
}

void NodeMgr_end_transient(NodeMgr_ptr self) {
  if (self->in_transient_span)
    if (WordNumberMgr_ptr words = word_numbers(self)) WordNumberMgr_set_transient(words, false);
  self->in_transient_span = false;
}

void NodeMgr_set_deadline(NodeMgr_ptr self, std::chrono::steady_clock::time_point deadline) {
  self->deadline = deadline;
  self->deadline_armed = true;
  self->deadline_passed = false;
  self->deadline_countdown = 1;
}

void NodeMgr_clear_deadline(NodeMgr_ptr self) {
  self->deadline_armed = false;
  self->deadline_passed = false;
}

bool NodeMgr_deadline_passed(const NodeMgr* self) {
  return self->deadline_passed;
}

bool NodeMgr_in_transient_span(const NodeMgr* self) {
  return self->in_transient_span;
}

std::size_t NodeMgr_transient_count(const NodeMgr* self) {
  return self->transient_nodes.size();
}

std::size_t NodeMgr_transient_size(const NodeMgr* self) {
  const std::size_t texts =
      self->numeral_strings != nullptr ? UStringMgr_transient_count(self->numeral_strings) : 0;
  return self->transient_nodes.size() + texts;
}

namespace {

bool is_numeral_leaf(int type) {
  return type == NUMBER_REAL || type == NUMBER_FRAC || type == NUMBER_EXP || type == NUMBER_BIG;
}

// The leaves whose text may be a transient string: the numerals and the
// identifiers the reader makes.
bool holds_leaf_text(int type) {
  return is_numeral_leaf(type) || type == ATOM;
}

// Whether the table holds the shared node of these words (no side effect).
bool in_table(NodeMgr_ptr self, int type, node_ptr left, node_ptr right) {
  const auto t16 = static_cast<std::int16_t>(type);
  for (node_ptr n = self->buckets[self->bucket_of(type, left, right)]; n != nullptr; n = n->link)
    if (n->left.nodetype == left && n->right.nodetype == right && n->type == t16) return true;
  return false;
}

// Frees the transient leaf texts that no numeral or identifier leaf of the
// table holds.
void release_unheld_numerals(NodeMgr_ptr self) {
  if (self->numeral_strings == nullptr || UStringMgr_transient_count(self->numeral_strings) == 0)
    return;
  UStringMgr_release_transient(self->numeral_strings, [self](string_ptr s) {
    for (int type : {NUMBER_REAL, NUMBER_FRAC, NUMBER_EXP, NUMBER_BIG, ATOM})
      if (in_table(self, type, reinterpret_cast<node_ptr>(s), Nil)) return true;
    return false;
  });
}

// Frees the transient word numbers that no word leaf of the table holds.
void release_unheld_words(NodeMgr_ptr self) {
  WordNumberMgr_ptr words = word_numbers(self);
  if (words == nullptr || WordNumberMgr_transient_count(words) == 0) return;
  WordNumberMgr_release_transient(words, [self](WordNumber_ptr w) {
    for (int type : {NUMBER_UNSIGNED_WORD, NUMBER_SIGNED_WORD})
      if (in_table(self, type, reinterpret_cast<node_ptr>(w), Nil)) return true;
    return false;
  });
}

} // namespace

string_ptr NodeMgr_numeral_text(NodeMgr_ptr self, const char* text) {
  if (self->numeral_strings == nullptr)
    self->numeral_strings = TesselEnv_strings(self->environment);
  return self->in_transient_span ? UStringMgr_find_transient_string(self->numeral_strings, text)
                                 : UStringMgr_find_string(self->numeral_strings, text);
}

string_ptr NodeMgr_identifier_text(NodeMgr_ptr self, const char* text) {
  return NodeMgr_numeral_text(self, text);
}

node_ptr NodeMgr_find_numeral(NodeMgr_ptr self, int type, const char* text) {
  string_ptr s = is_numeral_leaf(type)
                     ? NodeMgr_numeral_text(self, text)
                     : UStringMgr_find_string(TesselEnv_strings(self->environment), text);
  return NodeMgr_find_node(self, type, reinterpret_cast<node_ptr>(s), Nil);
}

void NodeMgr_keep_transient(NodeMgr_ptr self, node_ptr node) {
  if (self->transient_nodes.empty() || node == Nil || self->transient_nodes.count(node) == 0)
    return;
  // A child word is followed only when it is a transient node (found in
  // the set before it is read), so that the children of leaves, which hold
  // numbers and strings, are never read as nodes.
  std::vector<node_ptr> stack{node};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (self->transient_nodes.erase(n) == 0) continue;
    n->shared_in = self->tag;
    // A lasting numeral or identifier leaf makes its string lasting too.
    if (self->numeral_strings != nullptr && holds_leaf_text(n->type))
      UStringMgr_find_string(
          self->numeral_strings,
          UStringMgr_get_string_text(reinterpret_cast<string_ptr>(n->left.nodetype)));
    // And a lasting word leaf its word number.
    if (is_word_leaf(n->type))
      if (WordNumberMgr_ptr words = word_numbers(self))
        WordNumberMgr_keep(words, reinterpret_cast<WordNumber_ptr>(n->left.nodetype));
    for (node_ptr child : {n->left.nodetype, n->right.nodetype})
      if (child != Nil && self->transient_nodes.count(child) != 0) stack.push_back(child);
  }
}

void NodeMgr_release_transient(NodeMgr_ptr self) {
  for (node_ptr node : self->transient_nodes)
    unlink_shared(self, node);
  self->transient_nodes.clear();
  release_unheld_numerals(self);
  release_unheld_words(self);
}

void NodeMgr_release_transient_except(NodeMgr_ptr self, const std::vector<node_ptr>& roots) {
  if (self->transient_nodes.empty()) return;
  // The held transient nodes, found through transient nodes and through
  // unshared lists (CONS: both words are nodes); a shared node that is not
  // transient holds none, as a node made outside a span over transient
  // ones keeps them.
  std::unordered_set<node_ptr> held;
  std::unordered_set<node_ptr> walked; // unshared nodes already followed
  std::vector<node_ptr> stack(roots.begin(), roots.end());
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (self->transient_nodes.count(n) != 0) {
      if (!held.insert(n).second) continue;
      for (node_ptr child : {n->left.nodetype, n->right.nodetype})
        if (child != Nil && self->transient_nodes.count(child) != 0) stack.push_back(child);
      continue;
    }
    if (node_get_type(n) != CONS || NodeMgr_is_shared(self, n) || !walked.insert(n).second)
      continue;
    stack.push_back(n->left.nodetype);
    stack.push_back(n->right.nodetype);
  }
  for (node_ptr node : self->transient_nodes)
    if (held.count(node) == 0) unlink_shared(self, node);
  self->transient_nodes = std::move(held);
  release_unheld_numerals(self);
  release_unheld_words(self);
}

void NodeMgr_self_check(NodeMgr_ptr self) {
  // A chain longer than the table holds loops back on itself: the walk
  // stops there instead of running forever.
  std::uint64_t seen = 0;
  const char* fault = nullptr;
  for (std::uint32_t b = 0; b < self->bucket_count && fault == nullptr; ++b) {
    for (node_ptr n = self->buckets[b]; n != nullptr && fault == nullptr; n = n->link) {
      if (++seen > self->shared_count) {
        fault = "more nodes in the buckets than were shared";
      } else if (self->bucket_of(n->type, n->left.nodetype, n->right.nodetype) != b) {
        fault = "a shared node is not in the bucket its hash names";
      } else if (n->shared_in != self->tag &&
                 (n->shared_in != self->transient_tag || self->transient_nodes.count(n) == 0)) {
        fault = "a shared node does not carry its manager's tag";
      } else {
        for (node_ptr m = n->link; m != nullptr && fault == nullptr; m = m->link) {
          if (m->type == n->type && m->left.nodetype == n->left.nodetype &&
              m->right.nodetype == n->right.nodetype)
            fault = "two shared nodes have the same type and children";
        }
      }
    }
  }
  if (fault == nullptr && seen != self->shared_count)
    fault = "fewer nodes in the buckets than were shared";
  if (fault != nullptr) {
    auto* errmgr = TesselEnv_errors(NodeMgr_get_environment(self));
    ErrorMgr_internal_error(errmgr, "NodeMgr self-check: %s (%llu shared, %u buckets)\n", fault,
                            static_cast<unsigned long long>(self->shared_count),
                            static_cast<unsigned>(self->bucket_count));
  }
}

std::uint64_t NodeMgr_get_shared_count(const NodeMgr* self) {
  return self->shared_count;
}

std::uint64_t NodeMgr_get_node_count(const NodeMgr* self) {
  return self->node_count;
}

std::uint32_t NodeMgr_get_bucket_count(const NodeMgr* self) {
  return self->bucket_count;
}

std::uint64_t NodeMgr_get_memory_in_use(const NodeMgr* self) {
  return self->memory_in_use;
}

void node_init(TesselEnv_ptr env) {
  TesselEnv_set_value(env, ENV_NODE_MGR, NodeMgr_create(env));
}

void node_quit(TesselEnv_ptr env) {
#ifdef WARDEX_DEBUG_CHECKS
  // Debug builds check the table once more before it goes, while the error
  // manager can still report.
  if (TesselEnv_has_value(env, ENV_NODE_MGR)) NodeMgr_self_check(TesselEnv_nodes(env));
#endif
  auto* self = NODE_MGR(TesselEnv_remove_value(env, ENV_NODE_MGR));
  if (self != nullptr) NodeMgr_destroy(self);
}

namespace {

// Creates a master printer under the key unless one is there already, with
// the printer walkers of its syntax in their fixed order.
void install_master_printer(TesselEnv_ptr env, const char* key) {
  if (TesselEnv_has_value(env, key)) return;
  MasterPrinter_ptr printer = MasterPrinter_create(env);
  TesselEnv_set_value(env, key, printer);
  if (std::strcmp(key, ENV_WFF_PRINTER) == 0) {
    MasterNodeWalker_register_walker(printer, PrinterWffCore_create(env, "Core Wff Printer"));
    MasterNodeWalker_register_walker(printer, PrinterPsl_create(env, "PSL Printer"));
  } else if (std::strcmp(key, ENV_IWFF_PRINTER) == 0) {
    MasterNodeWalker_register_walker(printer, PrinterIWffCore_create(env, "Core IWff Printer"));
    MasterNodeWalker_register_walker(printer, PrinterPsl_create(env, "PSL Printer"));
  } else if (std::strcmp(key, ENV_SEXP_PRINTER) == 0) {
    MasterNodeWalker_register_walker(printer, PrinterSexpCore_create(env, "Core Sexp Printer"));
  }
}

// Creates the master normaliser unless one is there already.
void install_master_normalizer(TesselEnv_ptr env) {
  if (TesselEnv_has_value(env, ENV_NODE_NORMALIZER)) return;
  MasterNormalizer_ptr normalizer = MasterNormalizer_create(env);
  TesselEnv_set_value(env, ENV_NODE_NORMALIZER, normalizer);
  MasterNodeWalker_register_walker(normalizer, NormalizerCore_create(env, "Core Normalizer"));
  MasterNodeWalker_register_walker(normalizer, NormalizerPsl_create(env, "Psl Normalizer"));
}

} // namespace

void node_pkg_init(TesselEnv_ptr env) {
  node_init(env);
  auto* errmgr = TesselEnv_errors(env);
  ErrorMgr_set_trail_printer(errmgr, ErrorMgr_print_definition_trail);
  const char* const keys[] = {ENV_WFF_PRINTER, ENV_IWFF_PRINTER, ENV_SEXP_PRINTER};
  for (const char* key : keys) {
    int status = ErrorMgr_protect(errmgr, [&] { install_master_printer(env, key); });
    if (status != 0) {
      node_pkg_quit(env);
      ErrorMgr_tessel_exit(errmgr, 1);
    }
  }
  if (ErrorMgr_protect(errmgr, [&] { install_master_normalizer(env); }) != 0) {
    node_pkg_quit(env);
    ErrorMgr_tessel_exit(errmgr, 1);
  }
}

void node_pkg_quit(TesselEnv_ptr env) {
  const char* const keys[] = {ENV_WFF_PRINTER, ENV_IWFF_PRINTER, ENV_SEXP_PRINTER,
                              ENV_NODE_NORMALIZER};
  for (const char* key : keys) {
    auto* master = MASTER_NODE_WALKER(TesselEnv_remove_value(env, key));
    if (master != nullptr) MasterNodeWalker_destroy(master);
  }
  node_quit(env);
}

std::uint64_t NodeMgr_node_serial(const NodeMgr* self, node_ptr node) {
  const auto address = reinterpret_cast<std::uintptr_t>(node);
  auto it = self->chunk_numbers.upper_bound(address);
  --it; // the chunk holding the node: the last one starting at or below it
  return it->second * kChunkSlots + (address - it->first) / sizeof(struct node);
}
