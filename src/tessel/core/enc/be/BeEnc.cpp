// The Boolean-expression encoder: the logical layout of untimed and timed
// variables, its growth by frames and by committed layers, its compaction
// on removal, the conversions between names, variables, indexes and times,
// and the memoised shifts.
#include "tessel/core/enc/be/BeEnc.h"
#include "tessel/core/enc/be/BeConv.h"

#include "tessel/core/compile/symb_table/SymbLayer.h"
#include "tessel/core/enc/bool/BoolEnc.h"
#include "tessel/core/node/NodeMgr.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"
#include "tessel/core/utils/error_stops.h"
#include "tessel/core/utils/parser_lineno.h"

#include <algorithm>
#include <climits>

namespace {

// Maps every Boolean variable, untimed or at a time step, to a logical position, and each position
// to a physical index of the circuit manager. The untimed block comes first (current, frozen,
// input, next), followed by one frame per time (current, frozen, input), so moving an expression
// in time is adding an offset. Frames are made on demand; committing a layer opens gaps in all
// blocks and removing one closes them, while a surviving variable keeps its physical index.
// Position arithmetic reads the three variable counters, so these change only once the tables have
// been rearranged or filled.
int S(const BeEnc* e) {
  return e->state_vars_num;
}
int F(const BeEnc* e) {
  return e->frozen_vars_num;
}
int I(const BeEnc* e) {
  return e->input_vars_num;
}
// The width of one frame, and also the distance from a current variable to its next one. With 2
// state, 1 frozen and 1 input variable it is 4.
int V(const BeEnc* e) {
  return S(e) + F(e) + I(e);
}
// The size of the untimed block, and so the start of frame 0. With 2 state, 1 frozen and 1 input
// variable it is 6: frame 0 takes positions 6 to 9, frame 1 takes 10 to 13.
int U(const BeEnc* e) {
  return 2 * S(e) + F(e) + I(e);
}
std::size_t z(int i) {
  return static_cast<std::size_t>(i);
}

bool verbose(const BeEnc* e, int level) {
  OptsHandler_ptr opts = TesselEnv_options(e->environment);
  return opts && opt_verbose_level_gt(opts, level);
}
Logger_ptr logger(const BeEnc* e) {
  return TesselEnv_logger(e->environment);
}

// Gives -1 for an index whose variable was dropped. The index itself is not checked against the
// table's size.
int log_of(const BeEnc* e, int phy) {
  return e->phy2log[z(phy)];
}

// Room for n more logical positions (and as many physical indexes).
void be_enc_reserve(BeEnc* e, int n) {
  // Freed indexes are used up first. With 10 the highest index so far, 5 wanted and 2 free, 14
  // entries are needed, for indexes 0 to 13.
  int needed = e->max_used_phy_idx + n - static_cast<int>(e->index_gets_reused.size()) + 1;
  if (needed > e->phy_idx_capacity) {
    // The spare room is a running average of the requests: from 0, two requests of 8 that both
    // need growth here give 4, then 6. The logical table below shares this figure.
    e->grow_excess = (e->grow_excess + n) / 2;
    e->phy_idx_capacity = needed + e->grow_excess;
    Be_RbcManager_Reserve(e->be_mgr, e->phy_idx_capacity);
    e->phy2log.resize(z(e->phy_idx_capacity), -1);
  }
  int neededLog = U(e) + (e->max_allocated_time + 1) * V(e) + n;
  if (neededLog > e->log_idx_capacity) {
    e->grow_excess = (e->grow_excess + n) / 2;
    e->log_idx_capacity = neededLog + e->grow_excess;
    e->log2phy.resize(z(e->log_idx_capacity), -1);
  }
}

// A new circuit variable at logical position L, named when name is given.
void be_enc_new_var(BeEnc* e, int L, node_ptr name) {
  int phy;
  // The index freed longest ago goes first; a new one is taken only when none is free.
  if (!e->index_gets_reused.empty()) {
    phy = e->index_gets_reused.front();
    e->index_gets_reused.pop_front();
  } else {
    phy = ++e->max_used_phy_idx;
  }
  if (phy >= static_cast<int>(e->phy2log.size())) e->phy2log.resize(z(phy) + 1, -1);
  if (L >= static_cast<int>(e->log2phy.size())) e->log2phy.resize(z(L) + 1, -1);
  be_ptr var = Be_Index2Var(e->be_mgr, phy);
  if (verbose(e, 4)) {
    if (name)
      Logger_nlog(logger(e), TesselEnv_wff_printer(e->environment),
                  "BeEnc: creating untimed variable '%N' at log index %d, phy index %d\n", name, L,
                  phy);
    else
      Logger_log(logger(e), "BeEnc: creating timed variable at log index %d, phy index %d\n", L,
                 phy);
  }
  e->log2phy[z(L)] = phy;
  e->phy2log[z(phy)] = L;
  if (name) {
    e->name2be[name] = var;
    // Names are kept for positions within index2name, so commit_one enlarges that table before it
    // creates named variables.
    if (L < static_cast<int>(e->index2name.size())) e->index2name[z(L)] = name;
  }
}

// Makes the frames up to time t, one at a time and polling the interrupt
// flag before each. Room is reserved for at most as many frames again as
// there are, so that memory follows the frames made, not the time asked.
void be_enc_grow_frames(BeEnc* e, int t) {
  ErrorMgr_ptr errors = TesselEnv_errors(e->environment);
  while (e->max_allocated_time < t) {
    // With frames 0 to 3 made and time 100 wanted, the first round goes up to 7, the next to 15.
    // With no frame yet, the first round makes frame 0 only.
    const int made = e->max_allocated_time + 1;
    const int upto = static_cast<int>(
        std::min<long>(t, static_cast<long>(e->max_allocated_time) + std::max(made, 1)));
    be_enc_reserve(e, (upto - e->max_allocated_time) * V(e));
    for (int f = e->max_allocated_time + 1; f <= upto; ++f) {
      ErrorMgr_poll(errors);
      const int from = U(e) + f * V(e);
      for (int p = from; p < from + V(e); ++p) {
        int k = (p - U(e)) % V(e);
        // A frozen variable has the same value at all times, so its slot in a frame repeats the
        // untimed physical index and no new variable is made.
        if (k >= S(e) && k < S(e) + F(e))
          e->log2phy[z(p)] = e->log2phy[z(k)];
        else
          be_enc_new_var(e, p, Nil);
      }
      // Advanced after each whole frame, so that a stop at the poll leaves the count at the last
      // complete one.
      e->max_allocated_time = f;
    }
  }
}

void be_enc_relocate_block(BeEnc* e, int from, int to, int count) {
  if (count <= 0 || from == to) return;
  if (verbose(e, 5))
    Logger_log(logger(e), "BeEnc: moving a log block of %d indices from %d to %d\n", count, from,
               to);
  const int names = static_cast<int>(e->index2name.size());
  auto move = [&](int k) {
    int phy = e->log2phy[z(from + k)];
    e->log2phy[z(to + k)] = phy;
    if (phy >= 0) e->phy2log[z(phy)] = to + k;
    if (from + k < names && to + k < names) e->index2name[z(to + k)] = e->index2name[z(from + k)];
  };
  // The ranges may overlap, so an upward move starts at the top. Moving 4 entries from 0 to 2
  // takes 3 to 5 first; starting with 0 to 2 would overwrite an entry still to be moved.
  if (to > from)
    for (int k = count - 1; k >= 0; --k)
      move(k);
  else
    for (int k = 0; k < count; ++k)
      move(k);
}

// The list is new and belongs to the caller. Variables that are not Boolean are filtered out, so
// they get no circuit variable of their own.
NodeList_ptr bool_vars(BeEnc* e, SymbLayer_ptr layer, unsigned kind) {
  SymbLayerIter it;
  SymbLayer_gen_iter(layer, &it, kind);
  SymbLayer_iter_set_filter(layer, &it, SymbLayerIterFilterFun_take_bool_vars, e->symb_table);
  return SymbLayer_iter_to_list(layer, it);
}

template <class Fn> void for_each(NodeList_ptr l, Fn fn) {
  int k = 0;
  for (ListIter_ptr it = NodeList_get_first_iter(l); !ListIter_is_end(it);
       it = ListIter_get_next(it))
    fn(NodeList_get_elem_at(l, it), k++);
}

// name2be finds names by node pointer, so the NEXT node has to be the shared one that a later
// lookup also gets, not a fresh cell.
node_ptr next_of(BeEnc* e, node_ptr var) {
  return NodeMgr_find_node(TesselEnv_nodes(e->environment), NEXT, var, Nil);
}

// Makes room for the layer's variables in the untimed block and in all existing frames, then fills
// the gaps. New variables go behind the old ones of their kind.
void commit_one(BeEnc* e, SymbLayer_ptr layer) {
  NodeList_ptr inputs = bool_vars(e, layer, STT_INPUT_VAR);
  NodeList_ptr states = bool_vars(e, layer, STT_STATE_VAR);
  NodeList_ptr frozens = bool_vars(e, layer, STT_FROZEN_VAR);
  const int i = NodeList_get_length(inputs), s = NodeList_get_length(states),
            f = NodeList_get_length(frozens);
  const int T = e->max_allocated_time;
  if (verbose(e, 2)) Logger_log(logger(e), "BeEnc: encoding layer %s\n", SymbLayer_get_name(layer));
  const int s0 = S(e), f0 = F(e), i0 = I(e);
  // A state variable needs a current, a next and T + 1 frame positions, the others one untimed and
  // T + 1 frame positions. For T = 1, one state and one input variable that makes 4 + 3 = 7.
  const int needed = (T + 3) * s + (T + 2) * (i + f);
  if (needed > 0) {
    be_enc_reserve(e, needed);
    // Comes before the moves, which carry a name along only if both its old and its new position
    // lie within this table.
    e->index2name.resize(z(2 * (s0 + s) + (f0 + f) + (i0 + i)), Nil);
    const int oldU = U(e), oldV = V(e);
    const int newU = oldU + 2 * s + f + i, newV = oldV + s + f + i;
    // Everything moves up, so the topmost block goes first: the last frame before earlier ones,
    // and inputs before frozen before state variables. With 2 state, 1 frozen and 1 input variable
    // and T = 0, adding a state variable moves frame 0 from 6 to 8: the input goes from 9 to 12,
    // the frozen variable from 8 to 11, the states stay in front, and 10 is left for the new one.
    for (int t = T; t >= 0; --t) {
      const int of = oldU + t * oldV, nf = newU + t * newV;
      be_enc_relocate_block(e, of + s0 + f0, nf + s0 + s + f0 + f, i0);
      be_enc_relocate_block(e, of + s0, nf + s0 + s, f0);
      be_enc_relocate_block(e, of, nf, s0);
    }
    // The untimed block follows the frames, since its new end reaches over the old start of frame
    // 0. Its next variables lie highest and so move first.
    be_enc_relocate_block(e, s0 + f0 + i0, s0 + s + f0 + f + i0 + i, s0);
    be_enc_relocate_block(e, s0 + f0, s0 + s + f0 + f, i0);
    be_enc_relocate_block(e, s0, s0 + s, f0);
  }
  const int newU = U(e) + 2 * s + f + i, newV = V(e) + s + f + i;
  if (verbose(e, 3)) Logger_log(logger(e), "BeEnc: encoding %d input variables...\n", i);
  for_each(inputs, [&](node_ptr var, int k) {
    const int pos = s0 + s + f0 + f + i0 + k;
    be_enc_new_var(e, pos, var);
    for (int t = 0; t <= T; ++t)
      be_enc_new_var(e, newU + t * newV + pos, Nil);
  });
  if (verbose(e, 3)) Logger_log(logger(e), "BeEnc: encoding %d state variables...\n", s);
  for_each(states, [&](node_ptr var, int k) {
    be_enc_new_var(e, s0 + k, var);
    // The next variable lies one new frame width above its current one, the distance that the
    // shifts between the two rely on.
    be_enc_new_var(e, newV + s0 + k, next_of(e, var));
    for (int t = 0; t <= T; ++t)
      be_enc_new_var(e, newU + t * newV + s0 + k, Nil);
  });
  if (verbose(e, 3)) Logger_log(logger(e), "BeEnc: encoding %d frozen variables...\n", f);
  for_each(frozens, [&](node_ptr var, int k) {
    const int pos = s0 + s + f0 + k;
    be_enc_new_var(e, pos, var);
    // Writes to the table directly, without the growth check of be_enc_new_var, and so depends on
    // the reservation made above.
    for (int t = 0; t <= T; ++t)
      e->log2phy[z(newU + t * newV + pos)] = e->log2phy[z(pos)];
  });
  e->input_vars_num += i;
  e->state_vars_num += s;
  e->frozen_vars_num += f;
  NodeList_destroy(inputs);
  NodeList_destroy(states);
  NodeList_destroy(frozens);
}

// Needed whenever layers change: a freed physical index may be given to another variable, and a
// cached circuit over the old one would then be returned with a wrong meaning.
void clean_shift_cache(BeEnc* e) {
  if (verbose(e, 4)) Logger_log(logger(e), "BeEnc: Cleaning up the shifting memoizing cache.\n");
  e->shift_hash.clear();
}

// The frames of a frozen untimed position, cleared with it.
void be_enc_drop_var(BeEnc* e, int phy) {
  const int L = log_of(e, phy);
  if (L >= 0 && L < static_cast<int>(e->index2name.size()) && e->index2name[z(L)] != Nil) {
    node_ptr name = e->index2name[z(L)];
    if (verbose(e, 4))
      Logger_nlog(logger(e), TesselEnv_wff_printer(e->environment),
                  "BeEnc: removing untimed variable '%N' at log index %d, phy index %d\n", name, L,
                  phy);
    e->name2be.erase(name);
    e->index2name[z(L)] = Nil;
  } else if (verbose(e, 4)) {
    Logger_log(logger(e), "BeEnc: removing timed variable at log index %d, phy index %d\n", L, phy);
  }
  // The position is only marked empty. Others stay where they are until remove_one compacts, so
  // positions computed from the old counters hold throughout the removal.
  if (L >= 0) e->log2phy[z(L)] = -1;
  e->phy2log[z(phy)] = -1;
  e->index_gets_reused.push_back(phy);
  if (L >= S(e) && L < S(e) + F(e))
    for (int t = 0; t <= e->max_allocated_time; ++t)
      e->log2phy[z(U(e) + t * V(e) + L)] = -1;
}

// Works in two phases: first all positions of the layer's variables are emptied, then one pass
// over the whole table closes the holes.
void remove_one(BeEnc* e, SymbLayer_ptr layer) {
  if (verbose(e, 3)) Logger_log(logger(e), "BeEnc: removing layer %s\n", SymbLayer_get_name(layer));
  NodeList_ptr vars = bool_vars(e, layer, STT_VAR);
  SymbTable_ptr st = e->symb_table;
  for_each(vars, [&](node_ptr var, int) {
    if (verbose(e, 4))
      Logger_nlog(logger(e), TesselEnv_wff_printer(e->environment),
                  "Preparing to remove var '%N' ... \n", var);
    const int p = BeEnc_name_to_index(e, var);
    const int L = log_of(e, p);
    if (L == -1) {
      be_enc_drop_var(e, p);
      return;
    }
    const bool state = SymbTable_is_symbol_state_var(st, var);
    if (!state && !SymbTable_is_symbol_input_var(st, var)) {
      be_enc_drop_var(e, p); // frozen: its frame slots go with it
      return;
    }
    // A state or input variable has a physical index of its own in each frame. With 2 state, 1
    // frozen and 1 input variable and T = 1, state position 1 has frame positions 7 and 11, and
    // its next variable is at 5.
    std::vector<int> frames;
    for (int t = 0; t <= e->max_allocated_time; ++t)
      frames.push_back(e->log2phy[z(U(e) + t * V(e) + L)]);
    const int next = state ? BeEnc_name_to_index(e, next_of(e, var)) : -1;
    be_enc_drop_var(e, p);
    if (state) be_enc_drop_var(e, next);
    for (int q : frames)
      if (q >= 0) be_enc_drop_var(e, q);
  });
  NodeList_destroy(vars);

  // Compaction: filled positions move down over the emptied ones.
  const int total = U(e) + (e->max_allocated_time + 1) * V(e);
  const int names = static_cast<int>(e->index2name.size());
  // Removals are counted in the current, frozen and input blocks only, so a variable counts once
  // however many positions it had. With 2 state, 1 frozen and 1 input variable and T = 0, removing
  // the first state variable empties 0, 4 and 6 but counts 1; the 7 positions left match the new
  // sizes, 4 untimed and 3 in frame 0.
  int removedS = 0, removedF = 0, removedI = 0, w = 0;
  std::vector<bool> seen(e->phy2log.size(), false);
  for (int p = 0; p < total; ++p) {
    const int phy = e->log2phy[z(p)];
    if (phy < 0) {
      if (p < S(e))
        ++removedS;
      else if (p < S(e) + F(e))
        ++removedF;
      else if (p < S(e) + F(e) + I(e))
        ++removedI;
      continue;
    }
    if (p != w) {
      e->log2phy[z(w)] = phy;
      if (p < names && w < names) e->index2name[z(w)] = e->index2name[z(p)];
    }
    // A frozen index turns up again in each frame. The first meeting is in the untimed block, and
    // that position is the one kept.
    if (!seen[z(phy)]) {
      seen[z(phy)] = true;
      e->phy2log[z(phy)] = w;
    }
    ++w;
  }
  for (int p = w; p < total; ++p)
    e->log2phy[z(p)] = -1;
  // Only now, as the loop above tells the blocks apart by the old counters.
  e->state_vars_num -= removedS;
  e->frozen_vars_num -= removedF;
  e->input_vars_num -= removedI;
  // Names belong to the untimed block only.
  e->index2name.resize(z(U(e)), Nil);
  if (verbose(e, 5) && total != w)
    Logger_log(logger(e),
               "BeEnc: compacted the log block of %d untimed indices, %d total indices\n",
               removedI + removedF + 2 * removedS, total - w);
}

// Moves each of the four untimed blocks by its own time or code, by filling a table with the
// target position of each untimed position. The frames for the given times must exist already.
be_ptr shift_at_times(BeEnc* e, be_ptr expr, int c, int f, int i, int n) {
  BeEnc::ShiftKey key{expr, c, f, i, n};
  auto hit = e->shift_hash.find(key);
  if (hit != e->shift_hash.end()) return hit->second;
  // Constants have no variables to move; they are returned as they are and never enter the cache.
  if (Be_IsConstant(e->be_mgr, expr)) return expr;
  const int s = S(e), fr = F(e), in = I(e), v = V(e), u = U(e);
  e->subst_array.assign(z(u), 0);
  // Fills [from, from + count) with position + offset for the time or code.
  auto fill = [&](int from, int count, int time, bool isCurr, bool isNext) {
    int offset;
    if (time >= 0) {
      // A next variable at V + k belongs at k in the frame, and U - V is S, hence the smaller
      // offset. With 2 state, 1 frozen and 1 input variable, next position 4 at time 1 goes to 4 +
      // 2 + 4 = 10, the start of frame 1.
      offset = isNext ? s + time * v : u + time * v;
    } else if (time == BE_CURRENT_TIME_NEXT && (isCurr || isNext)) {
      // The two codes for next and current make sense for the state blocks only: one of these
      // moves by a frame width and the other stays. Given for frozen or input variables they end
      // in the error below.
      offset = isCurr ? s + fr + in : 0;
    } else if (time == BE_CURRENT_TIME_CURR && (isCurr || isNext)) {
      offset = isCurr ? 0 : -(s + fr + in);
    } else if (time == BE_CURRENT_TIME_SAME) {
      offset = 0;
    } else if (time == BE_CURRENT_TIME_NONE) {
      for (int k = 0; k < count; ++k)
        e->subst_array[z(from + k)] = INT_MAX;
      return;
    } else {
      error_unreachable_code();
    }
    for (int k = 0; k < count; ++k)
      e->subst_array[z(from + k)] = from + k + offset;
  };
  fill(0, s, c, true, false);
  fill(s, fr, f, false, false);
  fill(s + fr, in, i, false, false);
  fill(v, s, n, false, true);
  be_ptr r = Be_LogicalVarSubst(e->be_mgr, expr, e->subst_array.data(), e->log2phy.data(),
                                e->phy2log.data());
  e->shift_hash.emplace(key, r);
  return r;
}

// The block of an untimed position: 0 current, 1 frozen, 2 input, 3 next.
int block_of(const BeEnc* e, int L) {
  if (L < S(e)) return 0;
  if (L < S(e) + F(e)) return 1;
  if (L < V(e)) return 2;
  if (L < U(e)) return 3;
  error_unreachable_code();
}

// The extra last entry makes the start of block b + 1 the end of block b, for the next block as
// well.
int block_start(const BeEnc* e, int b) {
  const int starts[] = {0, S(e), S(e) + F(e), V(e), U(e)};
  return starts[b];
}

// The first position of the first selected non-empty block from b on.
int first_from(const BeEnc* e, int b, int mask) {
  // Starting at 4, past the last block, is allowed and gives -1, as does a mask whose blocks are
  // all empty.
  for (; b < 4; ++b)
    if ((mask & (1 << b)) && block_start(e, b + 1) > block_start(e, b))
      return e->log2phy[z(block_start(e, b))];
  return -1;
}

} // namespace

// Multiplying between the steps makes the order count, so the same times given to different blocks
// hash differently as a rule. The cast lets negative codes take part.
std::size_t BeEnc::ShiftKeyHash::operator()(const ShiftKey& k) const {
  std::size_t h = std::hash<const void*>()(k.expr);
  for (int x : {k.curr, k.frozen, k.input, k.next})
    h = h * 1000003u ^ static_cast<std::size_t>(static_cast<unsigned>(x));
  return h;
}

BeEnc::BeEnc(SymbTable_ptr st, BoolEnc_ptr benc)
    : BoolEncClient(st, benc), be_mgr(Be_RbcManager_Create(SymbTable_get_environment(st), 0)) {}

// The memo lives in the symbol table, which can outlast this encoder, and its circuits belong to
// the manager deleted next.
BeEnc::~BeEnc() {
  be_conv_clean_memo(symb_table);
  Be_RbcManager_Delete(be_mgr);
}

void BeEnc::commit_layer(const char* layer_name) {
  BoolEncClient::commit_layer(layer_name);
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  const char* boolName = BoolEnc_scalar_layer_to_bool_layer(bool_enc, layer_name);
  SymbLayer_ptr boolLayer = SymbTable_get_layer(symb_table, boolName);
  // Calls the base version by name: it registers the Boolean layer without running this method
  // again for it. The variables are encoded below.
  if (boolLayer) BaseEnc::commit_layer(boolName);
  commit_one(this, layer);
  if (boolLayer) commit_one(this, boolLayer);
  clean_shift_cache(this);
}

void BeEnc::remove_layer(const char* layer_name) {
  SymbLayer_ptr layer = SymbTable_get_layer(symb_table, layer_name);
  const char* boolName = BoolEnc_scalar_layer_to_bool_layer(bool_enc, layer_name);
  SymbLayer_ptr boolLayer = SymbTable_get_layer(symb_table, boolName);
  // Asked before anything is removed. The Boolean layer may exist without having been committed
  // here, and then there is nothing of it to take out.
  const bool boolCommitted = boolLayer && BaseEnc_layer_occurs(this, boolName);
  if (layer) remove_one(this, layer);
  if (boolCommitted) remove_one(this, boolLayer);
  BaseEnc::remove_layer(layer_name);
  if (boolCommitted) BaseEnc::remove_layer(boolName);
  clean_shift_cache(this);
}

BeEnc_ptr BeEnc_create(SymbTable_ptr symb_table, BoolEnc_ptr bool_enc) {
  return new BeEnc(symb_table, bool_enc);
}

void BeEnc_destroy(BeEnc_ptr self) {
  BaseEnc_destroy(self);
}

int BeEnc_get_state_vars_num(const BeEnc* self) {
  return S(self);
}
int BeEnc_get_frozen_vars_num(const BeEnc* self) {
  return F(self);
}
int BeEnc_get_input_vars_num(const BeEnc* self) {
  return I(self);
}
int BeEnc_get_vars_num(const BeEnc* self) {
  return V(self);
}
int BeEnc_get_max_time(const BeEnc* self) {
  return self->max_allocated_time;
}
// Does not go down when layers are removed; freed indexes wait for reuse instead.
int BeEnc_get_max_var_index(const BeEnc* self) {
  return self->max_used_phy_idx;
}
Be_Manager_ptr BeEnc_get_be_manager(const BeEnc* self) {
  return self->be_mgr;
}

// Null for an unknown name. NEXT nodes of state variables count as names here.
be_ptr BeEnc_name_to_untimed(const BeEnc* self, node_ptr name) {
  auto it = self->name2be.find(name);
  return it == self->name2be.end() ? nullptr : it->second;
}

int BeEnc_name_to_index(const BeEnc* self, node_ptr name) {
  be_ptr var = BeEnc_name_to_untimed(self, name);
  // Anything but a variable of the committed layers is refused, at the
  // expression's line.
  if (var == nullptr) {
    ParserLineScope line(name != Nil ? node_get_lineno(name) : tessel_yylineno);
    ErrorMgr_rpterr_node(TesselEnv_errors(self->environment), name,
                         "not a variable of the Boolean model: ");
  }
  return Be_Var2Index(self->be_mgr, var);
}

// For live untimed indexes only: names are held for the untimed block and the position is not
// checked.
node_ptr BeEnc_index_to_name(const BeEnc* self, int index) {
  return self->index2name[z(log_of(self, index))];
}

node_ptr BeEnc_var_to_name(const BeEnc* self, be_ptr var) {
  return BeEnc_index_to_name(self, BeEnc_var_to_index(self, var));
}

be_ptr BeEnc_index_to_var(const BeEnc* self, int index) {
  return Be_Index2Var(self->be_mgr, index);
}
int BeEnc_var_to_index(const BeEnc* self, be_ptr var) {
  return Be_Var2Index(self->be_mgr, var);
}

be_ptr BeEnc_index_to_timed(BeEnc_ptr self, int index, int time) {
  const int L = log_of(self, index);
  // A next variable at this time is the current one of the following frame, which must therefore
  // exist. With 2 state, 1 frozen and 1 input variable, position 4 at time 0 gives 6 + 0 + 4 = 10,
  // the start of frame 1. For an input the following frame is made too.
  const bool late =
      BeEnc_is_index_untimed_input(self, index) || BeEnc_is_index_untimed_next(self, index);
  be_enc_grow_frames(self, late ? time + 1 : time);
  return BeEnc_index_to_var(self, self->log2phy[z(U(self) + time * V(self) + L)]);
}

be_ptr BeEnc_var_to_timed(BeEnc_ptr self, be_ptr var, int time) {
  return BeEnc_index_to_timed(self, BeEnc_var_to_index(self, var), time);
}

be_ptr BeEnc_name_to_timed(BeEnc_ptr self, node_ptr name, int time) {
  return BeEnc_index_to_timed(self, BeEnc_name_to_index(self, name), time);
}

// Folds any position onto the current, frozen and input blocks; a next variable gives its current
// one. With 2 state, 1 frozen and 1 input variable, 10 gives (10 - 6) % 4 = 0 and next position 5
// gives 1.
int BeEnc_index_to_untimed_index(const BeEnc* self, int index) {
  int L = log_of(self, index);
  if (L >= U(self))
    L = (L - U(self)) % V(self);
  else if (L >= V(self))
    L -= V(self);
  return self->log2phy[z(L)];
}

be_ptr BeEnc_var_to_untimed(const BeEnc* self, be_ptr var) {
  return BeEnc_index_to_var(self,
                            BeEnc_index_to_untimed_index(self, BeEnc_var_to_index(self, var)));
}

// Gives -1 for an untimed index. With 2 state, 1 frozen and 1 input variable, position 13 is at
// time (13 - 6) / 4 = 1.
int BeEnc_index_to_time(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L < U(self) ? -1 : (L - U(self)) / V(self);
}

// Meant for current state variables: for any other block the sum leaves the untimed block or lands
// on an unrelated position.
be_ptr BeEnc_var_curr_to_next(const BeEnc* self, be_ptr var) {
  const int L = log_of(self, BeEnc_var_to_index(self, var));
  return BeEnc_index_to_var(self, self->log2phy[z(L + V(self))]);
}

be_ptr BeEnc_var_next_to_curr(const BeEnc* self, be_ptr var) {
  const int L = log_of(self, BeEnc_var_to_index(self, var));
  return BeEnc_index_to_var(self, self->log2phy[z(L - V(self))]);
}

namespace {
// The offset of a position within the untimed variables' order.
int offset_of(const BeEnc* e, int L) {
  if (L < V(e)) return L;
  if (L < U(e)) return L - V(e);
  // The same as (L - U) % V, because U is V + S.
  return (L - S(e)) % V(e);
}
} // namespace

bool BeEnc_is_index_state_var(const BeEnc* self, int index) {
  return offset_of(self, log_of(self, index)) < S(self);
}
bool BeEnc_is_index_frozen_var(const BeEnc* self, int index) {
  return BeEnc_is_index_untimed_frozen(self, index);
}
bool BeEnc_is_index_input_var(const BeEnc* self, int index) {
  const int o = offset_of(self, log_of(self, index));
  return o >= S(self) + F(self) && o < V(self);
}
bool BeEnc_is_index_untimed(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L >= 0 && L < U(self);
}
bool BeEnc_is_index_untimed_curr(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L >= 0 && L < S(self);
}
bool BeEnc_is_index_untimed_frozen(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L >= S(self) && L < S(self) + F(self);
}
bool BeEnc_is_index_untimed_input(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L >= S(self) + F(self) && L < V(self);
}
bool BeEnc_is_index_untimed_curr_frozen_input(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L >= 0 && L < V(self);
}
bool BeEnc_is_index_untimed_next(const BeEnc* self, int index) {
  const int L = log_of(self, index);
  return L >= V(self) && L < U(self);
}
bool BeEnc_is_var_index_valid(const BeEnc*, int index) {
  return index != -1;
}

int BeEnc_get_first_untimed_var_index(const BeEnc* self, int type_mask) {
  return first_from(self, 0, type_mask);
}

int BeEnc_get_next_var_index(const BeEnc* self, int index, int type_mask) {
  return BeEnc_get_var_index_with_offset(self, index, 1, type_mask);
}

// Steps within the block of index if the mask selects it and the offset stays inside. Otherwise it
// goes to the first variable of the next selected block, and the rest of the offset is not carried
// over. With 2 state variables, offset 3 from the first one gives the first frozen variable, if
// selected. An index of -1 stays -1, which ends an iteration; a timed index is an error.
int BeEnc_get_var_index_with_offset(const BeEnc* self, int index, int offset, int type_mask) {
  if (index == -1) return -1;
  const int L = log_of(self, index);
  const int b = block_of(self, L);
  if ((type_mask & (1 << b)) && L + offset < block_start(self, b + 1))
    return self->log2phy[z(L + offset)];
  return first_from(self, b + 1, type_mask);
}

be_ptr BeEnc_untimed_expr_to_timed(BeEnc_ptr self, be_ptr expr, int time) {
  // Next variables of the expression land in the frame after time, so that one is made too.
  be_enc_grow_frames(self, time + 1);
  // The key is the one shift_at_times would use for these times, so both share entries. The
  // circuits agree: a next position p goes to p + S + (time + 1) * V there, which equals p + U +
  // time * V here.
  BeEnc::ShiftKey key{expr, time, time, time, time + 1};
  auto hit = self->shift_hash.find(key);
  if (hit != self->shift_hash.end()) return hit->second;
  if (Be_IsConstant(self->be_mgr, expr)) return expr;
  // One offset serves all four blocks, because next variables lie directly behind a frame's width
  // and so fall into the following frame.
  be_ptr r = Be_LogicalShiftVar(self->be_mgr, expr, U(self) + time * V(self), self->log2phy.data(),
                                self->phy2log.data());
  self->shift_hash.emplace(key, r);
  return r;
}

std::uint64_t BeEnc_open_collection_point(BeEnc_ptr self) {
  return Be_Manager_OpenPoint(self->be_mgr);
}

void BeEnc_close_collection_points(BeEnc_ptr self) {
  Be_Manager_ClosePoints(self->be_mgr);
}

// Adds to the caller's roots every circuit the encoder still points to: cache keys and results,
// named variables and the conversion memo. A cached key counts as much as its result, since a new
// circuit at the address of a collected one would otherwise hit the old entry.
std::size_t BeEnc_collect_since(BeEnc_ptr self, std::uint64_t since, std::vector<be_ptr> roots) {
  roots.reserve(roots.size() + 2 * self->shift_hash.size() + self->name2be.size());
  for (const auto& entry : self->shift_hash) {
    roots.push_back(entry.first.expr);
    roots.push_back(entry.second);
  }
  for (const auto& entry : self->name2be)
    roots.push_back(entry.second);
  be_conv_memo_circuits(self->symb_table, &roots);
  return Be_Manager_CollectSince(self->be_mgr, since, roots);
}

be_ptr BeEnc_untimed_expr_to_times(BeEnc_ptr self, be_ptr expr, int curr_time, int frozen_time,
                                   int input_time, int next_time) {
  be_enc_grow_frames(self, std::max({curr_time, frozen_time, input_time, next_time}));
  return shift_at_times(self, expr, curr_time, frozen_time, input_time, next_time);
}

// Frozen variables stay in place; inputs and next variables get no target.
be_ptr BeEnc_shift_curr_to_next(BeEnc_ptr self, be_ptr expr) {
  return shift_at_times(self, expr, BE_CURRENT_TIME_NEXT, BE_CURRENT_TIME_SAME,
                        BE_CURRENT_TIME_NONE, BE_CURRENT_TIME_NONE);
}

// An empty interval, with from above to, gives true. The conjunction nests to the left: for 0 to 2
// it is ((e0 and e1) and e2).
be_ptr BeEnc_untimed_to_timed_and_interval(BeEnc_ptr self, be_ptr expr, int from, int to) {
  be_ptr acc = Be_Truth(self->be_mgr);
  for (int t = from; t <= to; ++t)
    acc = Be_And(self->be_mgr, acc, BeEnc_untimed_expr_to_timed(self, expr, t));
  return acc;
}

// An empty interval gives false. Running from the far end nests to the right, e0 or (e1 or e2),
// and lets the first step make all the frames needed.
be_ptr BeEnc_untimed_to_timed_or_interval(BeEnc_ptr self, be_ptr expr, int from, int to) {
  be_ptr acc = Be_Falsity(self->be_mgr);
  for (int t = to; t >= from; --t)
    acc = Be_Or(self->be_mgr, BeEnc_untimed_expr_to_timed(self, expr, t), acc);
  return acc;
}
