// Reading, writing and forcing the variable order of the BDD encoder.
#include "tessel/core/enc/bdd/BddEnc_private.h"
#include "tessel/core/enc/bdd/BddEncOrder.h"

#include "tessel/core/compile/compileFlatten.h"
#include "tessel/core/dd/dd.h"
#include "tessel/core/node/NodeList.h"
#include "tessel/core/node/NodeType.h"
#include "tessel/core/node/printers/MasterPrinter.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/parser/ord/ParserOrd.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/OStream.h"
#include "tessel/core/utils/StreamMgr.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

// Walks the levels from 1 downwards and lists each name once, where it is first met. NEXT names
// are skipped, as are levels without a name. With levels x.0, y, x.1, where the first and last are
// bits of x, the result is x.0, y, x.1 with bits set and x, y without. The caller owns the list.
NodeList_ptr BddEnc_get_var_ordering(BddEnc_ptr self, bool bits) {
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
  NodeList_ptr order = NodeList_create();
  const int size = dd_get_size(self->dd);
  for (int level = 1; level < size; ++level) {
    node_ptr name = BddEnc_get_var_name_from_index(self, dd_get_index_at_level(self->dd, level));
    if (name == Nil || node_get_type(name) == NEXT) continue;
    if (!bits && BoolEnc_is_var_bit(be, name)) name = BoolEnc_get_scalar_var_from_bit(be, name);
    if (!NodeList_belongs_to(order, name)) NodeList_append(order, name);
  }
  return order;
}

// Gives the scalar ordering restricted to vars by finding each variable's level, instead of
// walking all levels. Variables without a level are dropped and repeated ones count once. The
// caller owns the new list; vars is not changed.
NodeList_ptr BddEnc_get_var_ordering_of(BddEnc_ptr self, NodeList_ptr vars) {
  BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
  const int size = dd_get_size(self->dd);
  // The highest level of one of its names, as the full ordering meets it
  // (from level 1 down): a Boolean variable's own, a scalar's bits'.
  auto top_level = [&](node_ptr v) {
    // Real levels are below size, so size serves as the mark for a variable with no level found.
    int top = size;
    auto meet = [&](node_ptr name) {
      const int index = bdd_enc_encoded_index(self, name);
      // A negative index means that this name has no DD variable; its other names may still have
      // one.
      if (index < 0) return;
      const int level = dd_get_level_at_index(self->dd, index);
      if (level >= 1 && level < top) top = level;
    };
    meet(v);
    NodeList_ptr bits = BoolEnc_get_var_bits(be, v);
    for (ListIter_ptr b = NodeList_get_first_iter(bits); !ListIter_is_end(b);
         b = ListIter_get_next(b))
      meet(NodeList_get_elem_at(bits, b));
    NodeList_destroy(bits);
    return top;
  };
  std::vector<std::pair<int, node_ptr>> placed;
  std::unordered_set<node_ptr> seen;
  for (ListIter_ptr it = NodeList_get_first_iter(vars); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    node_ptr v = NodeList_get_elem_at(vars, it);
    // a bit is listed as its scalar variable, never by itself
    if (v == Nil || node_get_type(v) == NEXT || BoolEnc_is_var_bit(be, v)) continue;
    if (!seen.insert(v).second) continue;
    const int level = top_level(v);
    if (level < size) placed.emplace_back(level, v);
  }
  // Smaller levels come first. If x has bits at levels 4 and 2 and the Boolean y is at 3, x is
  // placed at 2 and precedes y.
  std::sort(placed.begin(), placed.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  NodeList_ptr order = NodeList_create();
  for (const auto& p : placed)
    NodeList_append(order, p.second);
  return order;
}

// Writes one name per line to the file at path, or to the environment's output stream when path is
// null or empty. The return value is always 0, as failures go through ErrorMgr_rpterr.
int BddEnc_write_var_ordering(BddEnc_ptr self, const char* path, bool bits) {
  TesselEnv_ptr env = EnvObject_get_environment(ENV_OBJECT(self));
  OptsHandler_ptr opts = TesselEnv_options(env);
  ErrorMgr_ptr errors = TesselEnv_errors(env);
  const bool to_file = path != nullptr && path[0] != '\0';
  if (to_file) {
    const char* current = get_output_order_file(opts);
    // The option is updated before the file is opened, so it keeps the new path even if opening
    // fails.
    if (current == nullptr || std::strcmp(current, path) != 0) set_output_order_file(opts, path);
  }

  NodeList_ptr order = BddEnc_get_var_ordering(self, bits);
  // A process selector missing from the order is put in front of it, so that the written order
  // mentions it too.
  if (TesselEnv_has_value(env, ENV_PROC_SELECTOR_VNAME)) {
    node_ptr selector = NODE_PTR(TesselEnv_get_value(env, ENV_PROC_SELECTOR_VNAME));
    BoolEnc_ptr be = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self));
    if (bits) {
      NodeList_ptr sbits = BoolEnc_get_var_bits(be, selector);
      for (ListIter_ptr it = NodeList_get_first_iter(sbits); !ListIter_is_end(it);
           it = ListIter_get_next(it)) {
        node_ptr b = NodeList_get_elem_at(sbits, it);
        // Each missing bit goes to the very front, so they end up reversed: b0, b1, b2 are written
        // as b2, b1, b0.
        if (!NodeList_belongs_to(order, b)) NodeList_prepend(order, b);
      }
      NodeList_destroy(sbits);
    } else if (!NodeList_belongs_to(order, selector)) {
      NodeList_prepend(order, selector);
    }
  }

  FILE* out = OStream_get_stream(StreamMgr_get_output_ostream(TesselEnv_streams(env)));
  if (to_file) {
    out = std::fopen(path, "w");
    if (out == nullptr) {
      // The list is released before the error is raised; the code below counts on that call not
      // returning, since out is null here.
      NodeList_destroy(order);
      ErrorMgr_rpterr(errors, "output_order: unable to open file %s", path);
    }
  }
  MasterPrinter_ptr wff = TesselEnv_wff_printer(env);
  for (ListIter_ptr it = NodeList_get_first_iter(order); !ListIter_is_end(it);
       it = ListIter_get_next(it)) {
    print_node(wff, out, NodeList_get_elem_at(order, it));
    std::fputs("\n", out);
  }
  NodeList_destroy(order);
  if (to_file) {
    // Buffered text may reach the disk only on closing, so a failed write can first show here. The
    // shared output stream is flushed but stays open.
    if (std::fclose(out) != 0) ErrorMgr_rpterr(errors, "cannot close %s", path);
  } else {
    std::fflush(out);
  }
  return 0;
}

namespace {

// A block to reserve once the order is in place: its first variable (the
// level is read after the reshuffle), the layer declaring it, its size and
// chunk.
struct PendingBlock {
  int first_index;
  SymbLayer_ptr layer;
  // The sum of the chunks of all variables in the group, whereas chunk is that of the first one.
  int size;
  int chunk;
};

} // namespace

// Works out the whole order first, then reshuffles the DD variables once, and last reserves a
// block for each group. Variables outside the groups keep their relative order. The groups still
// belong to the caller.
void BddEnc_force_order(BddEnc_ptr self, OrdGroups_ptr groups) {
  bool interleaved = false;
  const std::vector<node_ptr> vars =
      BddEnc_bool_vars_of_layers(self, bdd_enc_committed_model_layers(self), &interleaved);
  // Groups may name variables that are not in the committed model layers; this set filters them
  // out.
  const std::unordered_set<node_ptr> listed(vars.begin(), vars.end());

  // The desired order, each group of `groups` flushed whole at its first
  // member met; the local groups are the runs of each flushed group.
  std::vector<node_ptr> desired;
  std::unordered_set<node_ptr> placed;
  std::vector<std::vector<node_ptr>> local;
  int next_group = 0;
  for (node_ptr v : vars) {
    const int g = OrdGroups_get_var_group(groups, v);
    if (g < 0) {
      if (placed.insert(v).second) desired.push_back(v);
      continue;
    }
    // The group was already flushed, and this variable with it.
    if (g < next_group) continue;
    // Groups come out in ascending number, so meeting a later one flushes those before it too. For
    // variables a, b, c, d with group 0 holding c and group 1 holding a and d, meeting a yields c,
    // a, d; b follows, and c and d are then skipped.
    for (int k = next_group; k <= g; ++k) {
      bool started = false;
      for (node_ptr w : OrdGroups_get_vars_in_group(groups, k)) {
        if (listed.count(w) == 0 || !placed.insert(w).second) continue;
        desired.push_back(w);
        // A run is opened only with its first accepted variable, so no run is empty; the calls to
        // front below depend on that.
        if (!started) local.emplace_back();
        started = true;
        local.back().push_back(w);
      }
    }
    next_group = g + 1;
  }

  // Existing blocks go before the shuffle, as the new order may pull their variables apart.
  if (interleaved) bdd_enc_dissolve_blocks(self);

  std::vector<PendingBlock> blocks;
  for (const std::vector<node_ptr>& group : local) {
    int size = 0;
    for (node_ptr v : group)
      size += bdd_enc_chunk_of(self, v);
    // The index is noted rather than the level because the reshuffle moves variables between
    // levels while their indices stay the same.
    blocks.push_back({BddEnc_get_var_index_from_name(self, group.front()),
                      SymbTable_variable_get_layer(self->symb_table, group.front()), size,
                      bdd_enc_chunk_of(self, group.front())});
  }

  {
    // Held to the end of this scope, so that no automatic reordering comes between the shuffle and
    // the reserving of blocks, which would make the levels read below out of date.
    BddEncReorderingLock lock(self);
    if (bdd_enc_verbose_above(self, 4))
      Logger_log(bdd_enc_logger(self), "BddEnc: Reshuffling all layers....");
    bdd_enc_shuffle_variables_order(self, desired);
    if (bdd_enc_verbose_above(self, 1)) Logger_log(bdd_enc_logger(self), "done\n");
    // The handler must learn the new levels before blocks are reserved by level.
    VarsHandler_update_levels(self->vars_handler);
    for (const PendingBlock& b : blocks) {
      bdd_enc_reserve_block(self, dd_get_level_at_index(self->dd, b.first_index), b.size, b.chunk,
                            true, b.layer);
    }
  }
}

// Parses the order file, turns its variable list into groups and applies them. Both objects are
// released on every way out, the groups before the parser whose list they were built from. The
// file is not closed here.
void BddEnc_force_order_from_file(BddEnc_ptr self, FILE* file) {
  std::unique_ptr<ParserOrd, void (*)(ParserOrd_ptr)> parser(ParserOrd_create(self->environment),
                                                             ParserOrd_destroy);
  ParserOrd_parse_from_file(parser.get(), file);
  std::unique_ptr<OrdGroups, void (*)(OrdGroups_ptr)> groups(
      enc_utils_create_vars_ord_groups(self->bool_enc, ParserOrd_get_vars_list(parser.get())),
      OrdGroups_destroy);
  BddEnc_force_order(self, groups.get());
}
