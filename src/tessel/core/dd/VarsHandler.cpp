// The variable-block handler: a forest of groups of levels, each top-level
// group a fixed package block (physical) or what remains of one (logical),
// each sub-group a logical nesting of a compatible request. Searches walk the
// forest from the top, descending into the group that encloses the levels
// asked for; reservations are found again by their identifier.
#include "tessel/core/dd/VarsHandler.h"

#include "tessel/core/dd/dd.h"
#include "tessel/core/dd/ddOps.h"
#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdarg>
#include <deque>
#include <climits>
#include <memory>
#include <vector>

namespace {

struct VarsGroup;

// Sorted by low level. A double-ended queue: blocks are mostly made at the
// bottom of the order and released from the top, both ends cheap. The
// queue is made by the first insertion: most groups never get a sub-group,
// and an empty queue would still hold a block of memory of its own (one
// per variable of a large model).
class GroupList {
  using Items = std::deque<std::unique_ptr<VarsGroup>>;

public:
  using iterator = Items::iterator;
  using const_iterator = Items::const_iterator;

  iterator begin() { return items().begin(); }
  iterator end() { return items().end(); }
  const_iterator begin() const { return items().begin(); }
  const_iterator end() const { return items().end(); }
  std::size_t size() const { return items_ != nullptr ? items_->size() : 0; }
  bool empty() const { return size() == 0; }
  std::unique_ptr<VarsGroup>& operator[](std::size_t i) { return (*items_)[i]; }

  // Inserts before `at`, an iterator of this list.
  iterator insert(iterator at, std::unique_ptr<VarsGroup> g) {
    if (items_ == nullptr) {
      items_ = std::make_unique<Items>();
      at = items_->end();
    }
    return items_->insert(at, std::move(g));
  }
  void erase(iterator at) { items_->erase(at); }
  void resize(std::size_t n) {
    if (n != size()) items_->resize(n);
  }
  void clear() { items_.reset(); }

private:
  // The queue, or a shared empty one while there is none.
  Items& items() const {
    static Items none;
    return items_ != nullptr ? *items_ : none;
  }
  std::unique_ptr<Items> items_;
};

struct VarsGroup {
  int low;                                // first level
  int high;                               // last level (inclusive)
  int index;                              // variable at `low` when made: the anchor
  int chunk;                              // groups are shared only with equal chunks
  MtrNode* block;                         // the package group; null for a logical group
  std::vector<VarsReservation_ptr> users; // sorted by identifier
  VarsGroup* parent;                      // null at top level
  GroupList children;                     // sub-groups

  bool is_physical() const { return block != nullptr; }
  bool contains(int lo, int hi) const { return low <= lo && high >= hi; }
};

// What the search for a request's place found.
enum SearchStatus {
  FOUND_EQUAL = 0,     // a group with exactly the levels and the chunk
  FOUND_ENCLOSING = 1, // the innermost group that encloses the levels, same chunk
  FOUND_NONE = 2,      // no group meets the levels
  CROSSES = 3,         // the levels cross a group's border
  OTHER_CHUNK = 4,     // the enclosing group has another chunk
};

// Inserts before the first group with a greater low level.
// Answers the position of g in the list.
std::size_t insert_sorted(GroupList& list, std::unique_ptr<VarsGroup> g) {
  // Groups are mostly made at the bottom of the order: a group at or below
  // the last one goes at the end without a search (which would read a group
  // record at every step).
  const std::size_t n = list.size();
  if (n == 0 || list[n - 1]->low <= g->low) {
    list.insert(list.end(), std::move(g));
    return n;
  }
  auto at =
      std::upper_bound(list.begin(), list.end(), g->low,
                       [](int low, const std::unique_ptr<VarsGroup>& o) { return low < o->low; });
  return static_cast<std::size_t>(list.insert(at, std::move(g)) - list.begin());
}

// Inserts before the first user with a greater identifier.
void add_user(VarsGroup* g, VarsReservation_ptr r) {
  auto at = std::upper_bound(g->users.begin(), g->users.end(), r->id,
                             [](std::uint64_t id, VarsReservation_ptr o) { return id < o->id; });
  g->users.insert(at, r);
}

bool has_user(const VarsGroup* g, const VarsReservation* r) {
  return std::find(g->users.begin(), g->users.end(), r) != g->users.end();
}

// Where a reservation's group stands: the list holding it and its position.
struct Place {
  GroupList* list = nullptr;
  std::size_t pos = 0;
};

// The group holding the reservation: groups are scanned in level order up to
// the first one past the reservation; a group that encloses the
// reservation's levels without holding it is searched inside, so that
// reservations of logical sub-groups are found at any depth.
Place find_holder(GroupList& list, const VarsReservation* r, std::size_t from = 0) {
  for (std::size_t i = from; i < list.size(); ++i) {
    VarsGroup* g = list[i].get();
    if (g->low > r->high) break;
    if (has_user(g, r)) return {&list, i};
    if (g->contains(r->low, r->high) || (g->low >= r->low && g->high <= r->high)) {
      Place inner = find_holder(g->children, r);
      if (inner.list != nullptr) return inner;
    }
  }
  return {};
}

void shift_group(VarsGroup* g, int shift) {
  g->low += shift;
  g->high += shift;
  for (VarsReservation_ptr u : g->users)
    if (u->low >= 0 && u->high >= 0) {
      u->low += shift;
      u->high += shift;
    }
}

} // namespace

class VarsHandler {
public:
  explicit VarsHandler(DDMgr_ptr dd) : dd(dd) {}
  ~VarsHandler() {
    for (auto& g : groups)
      destroy_group(*g);
  }
  VarsHandler(const VarsHandler&) = delete;
  VarsHandler& operator=(const VarsHandler&) = delete;

  SearchStatus search(int level, int size, int chunk, VarsGroup** found);
  VarsGroup* make_physical(int level, int size, int chunk);
  void remove_group(GroupList& list, std::size_t pos);
  void destroy_group(VarsGroup& g);
  void update(GroupList& list);
  void print(FILE* file, const GroupList& list, int depth) const;
  void log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // The position of the first top-level group that ends at the level or
  // above (the number of groups when none does): the groups before it end
  // below the level, so no search for levels from there meets them.
  std::size_t first_reaching(int level);

  TesselEnv_ptr env() const { return EnvObject_get_environment(dd); }

  DDMgr_ptr dd;     // not owned
  GroupList groups; // the top-level groups
  std::uint64_t next_id = 0;
  // No top-level group ends above this level (raised as groups are made,
  // made exact again by each level update): requests beyond it, such as
  // blocks of new variables at the bottom of the order, meet no group and
  // need no scan.
  int high_bound = INT_MIN;
  // The highest last level of the top-level groups up to each position
  // (non-decreasing). Only the first reach_valid entries hold: a change of
  // the top-level list at a position cuts the valid part there, and a
  // lookup extends it only as far as it needs, so that changes made in
  // level order (commits, removals, dissolutions of a layer's blocks) cost
  // no rebuild of the whole list each.
  std::vector<int> reach;
  std::size_t reach_valid = 0;
  void invalidate_reach(std::size_t from) { reach_valid = std::min(reach_valid, from); }
};

std::size_t VarsHandler::first_reaching(int level) {
  reach.resize(groups.size());
  reach_valid = std::min(reach_valid, groups.size());
  if (reach_valid == 0 || reach[reach_valid - 1] < level) {
    int most = reach_valid == 0 ? INT_MIN : reach[reach_valid - 1];
    while (reach_valid < groups.size()) {
      most = std::max(most, groups[reach_valid]->high);
      reach[reach_valid++] = most;
      if (most >= level) break;
    }
  }
  const auto valid_end = reach.begin() + static_cast<std::ptrdiff_t>(reach_valid);
  return static_cast<std::size_t>(std::lower_bound(reach.begin(), valid_end, level) -
                                  reach.begin());
}

// Diagnostic lines of the handler, shown at verbose level 10 and above.
void VarsHandler::log(const char* fmt, ...) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env());
  if (!opt_verbose_level_gt(opts, 9)) return;
  FILE* stream = Logger_get_stream(TesselEnv_logger(env()));
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stream, fmt, args);
  va_end(args);
}

SearchStatus VarsHandler::search(int level, int size, int chunk, VarsGroup** found) {
  const int last = level + size - 1;
  SearchStatus status = FOUND_NONE;
  *found = nullptr;
  if (level > high_bound) return FOUND_NONE;
  for (std::size_t i = first_reaching(level); i < groups.size(); ++i) {
    VarsGroup* node = groups[i].get();
    for (;;) {
      if (node->low == level && node->high == last && node->chunk == chunk) {
        *found = node;
        return FOUND_EQUAL;
      }
      if (node->high < level || node->low > last) {
        status = FOUND_NONE;
        break;
      }
      if (!node->contains(level, last)) return CROSSES;
      if (node->chunk != chunk) return OTHER_CHUNK;
      VarsGroup* inner = nullptr;
      for (auto& sub : node->children) {
        if (sub->low > level) break;
        if (sub->high >= last) {
          inner = sub.get();
          break;
        }
      }
      if (inner == nullptr) {
        *found = node;
        return FOUND_ENCLOSING;
      }
      node = inner;
    }
  }
  return status;
}

VarsGroup* VarsHandler::make_physical(int level, int size, int chunk) {
  // Levels must not move between the choice of the place and the block.
  DdReorderingOff off(dd);
  const int nvars = dd_get_size(dd);
  int d = level;
  bool placed = false;
  if (level >= 0) {
    // The first free place from the requested level (the level itself when
    // every group ends before it).
    for (std::size_t i = level <= high_bound ? first_reaching(level) : groups.size();
         i < groups.size(); ++i) {
      const VarsGroup* g = groups[i].get();
      if (g->high < d) continue;
      if (g->low - d >= size) break;
      d = g->high + 1;
    }
    placed = d + size <= nvars;
  }
  if (!placed) {
    d = nvars > 0 ? nvars : 1; // index 0 never starts a new block
    if (nvars >= INT_MAX || static_cast<long long>(d) + size > INT_MAX)
      ErrorMgr_error_too_many_vars(dd->errors);
    // New variables go to the bottom of the order: their levels are their
    // indices.
    for (int i = d; i < d + size; ++i)
      add_free(dd, add_new_var_with_index(dd, i));
  }

  auto g = std::make_unique<VarsGroup>();
  g->low = d;
  g->high = d + size - 1;
  g->index = size > 0 ? dd_get_index_at_level(dd, d) : d;
  g->chunk = chunk;
  g->block = nullptr;
  g->parent = nullptr;
  if (size > 0) {
    log("VarsHandler: creating physical var block at index %d, size %d\n", g->index, size);
    ErrorMgr_ptr em = dd->errors;
    MtrNode* block = nullptr;
    if (ErrorMgr_protect(em, [&] { block = dd_new_var_block(dd, g->index, size); }) != 0)
      ErrorMgr_internal_error(em, "vars_handler: Failure during variable group construction\n");
    g->block = block;
  }
  VarsGroup* made = g.get();
  high_bound = std::max(high_bound, made->high);
  invalidate_reach(insert_sorted(groups, std::move(g)));
  return made;
}

void VarsHandler::remove_group(GroupList& list, std::size_t pos) {
  if (&list == &groups) invalidate_reach(pos);
  std::unique_ptr<VarsGroup> g = std::move(list[pos]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(pos));
  log("VarsHandler: removing %s group at level %d, size %d\n",
      g->is_physical() ? "physical" : "logical", g->low, g->high - g->low + 1);
  // The sub-groups take the group's place, in order, without blocks of
  // their own.
  auto at = list.begin() + static_cast<std::ptrdiff_t>(pos);
  for (auto& child : g->children) {
    child->parent = g->parent;
    at = list.insert(at, std::move(child)) + 1;
  }
  if (g->block != nullptr) dd_free_var_block(dd, g->block);
}

void VarsHandler::destroy_group(VarsGroup& g) {
  if (g.block != nullptr) {
    dd_free_var_block(dd, g.block);
    g.block = nullptr;
  }
  for (VarsReservation_ptr u : g.users)
    u->low = u->high = -1;
  g.users.clear();
  for (auto& child : g.children)
    destroy_group(*child);
  g.children.clear();
}

void VarsHandler::update(GroupList& list) {
  for (auto& g : list) {
    const int shift = dd_get_level_at_index(dd, g->index) - g->low;
    if (shift != 0) shift_group(g.get(), shift);
    update(g->children);
  }
  const auto by_low = [](const std::unique_ptr<VarsGroup>& a, const std::unique_ptr<VarsGroup>& b) {
    return a->low < b->low;
  };
  // Most updates move a few groups at the bottom, or none: the list is then
  // still in order and the sort (a buffer and merges over every group) is
  // not needed.
  if (!std::is_sorted(list.begin(), list.end(), by_low))
    std::stable_sort(list.begin(), list.end(), by_low);
}

void VarsHandler::print(FILE* file, const GroupList& list, int depth) const {
  for (const auto& g : list) {
    std::fprintf(file, "%*s", 2 * depth, "");
    std::fprintf(file, "%s %d-%d idx:%d chunk:%d (%d users:", g->is_physical() ? "P" : "L", g->low,
                 g->high, g->index, g->chunk, static_cast<int>(g->users.size()));
    for (VarsReservation_ptr u : g->users)
      std::fprintf(file, " %lu", static_cast<unsigned long>(u->id));
    std::fprintf(file, ")\n");
    print(file, g->children, depth + 1);
  }
}

VarsHandler_ptr VarsHandler_create(DDMgr_ptr dd) {
  return new VarsHandler(dd);
}

void VarsHandler_destroy(VarsHandler_ptr self) {
  delete self;
}

DDMgr_ptr VarsHandler_get_dd_manager(VarsHandler_ptr self) {
  return self->dd;
}

VarsHandler_ptr VarsHandler_get_instance(TesselEnv_ptr env) {
  return TesselEnv_dd_vars(env);
}

bool VarsHandler_can_group(VarsHandler_ptr self, int level, int size, int chunk) {
  VarsGroup* found = nullptr;
  return self->search(level, size, chunk, &found) <= FOUND_NONE;
}

VarsReservation_ptr VarsHandler_reserve_group(VarsHandler_ptr self, int level, int size, int chunk,
                                              bool shared, int* first) {
  VarsGroup* group = nullptr;
  if (shared && level >= 0) {
    VarsGroup* found = nullptr;
    SearchStatus status = self->search(level, size, chunk, &found);
    if (status == FOUND_EQUAL) {
      group = found;
    } else if (status == FOUND_ENCLOSING) {
      auto sub = std::make_unique<VarsGroup>();
      sub->low = level;
      sub->high = level + size - 1;
      sub->index = dd_get_index_at_level(self->dd, level);
      sub->chunk = chunk;
      sub->block = nullptr;
      sub->parent = found;
      group = sub.get();
      insert_sorted(found->children, std::move(sub));
    }
  }
  if (group == nullptr) group = self->make_physical(level, size, chunk);

  auto* r = new VarsReservation{self->next_id++, group->low, group->low + size - 1};
  add_user(group, r);
  if (first != nullptr) *first = group->low;
  return r;
}

bool VarsHandler_release_group(VarsHandler_ptr self, VarsReservation_ptr reservation) {
  self->log("VarsHandler: freeing group: id=%lu low=%d, len=%d\n",
            static_cast<unsigned long>(reservation->id), reservation->low,
            reservation->high - reservation->low + 1);
  bool removed = false;
  if (reservation->low >= 0 && reservation->high >= 0) {
    Place at = find_holder(self->groups, reservation, self->first_reaching(reservation->low));
    if (at.list != nullptr) {
      VarsGroup* g = (*at.list)[at.pos].get();
      g->users.erase(std::find(g->users.begin(), g->users.end(), reservation));
      if (g->users.empty()) {
        self->remove_group(*at.list, at.pos);
        removed = true;
      }
    }
  }
  delete reservation;
  return removed;
}

namespace {

// Dissolves the group behind the reservation, the levels being up to date.
// A top-level group is destroyed in place and added to doomed: the caller
// takes the doomed groups out of the list in one pass (a destroyed group
// holds no user and no sub-group, so later lookups pass over it).
void dissolve_current(VarsHandler_ptr self, VarsReservation_ptr reservation,
                      std::vector<VarsGroup*>& doomed) {
  if (reservation->low >= 0 && reservation->high >= 0) {
    Place at = find_holder(self->groups, reservation, self->first_reaching(reservation->low));
    if (at.list == &self->groups) {
      VarsGroup* g = (*at.list)[at.pos].get();
      self->destroy_group(*g);
      doomed.push_back(g);
    } else if (at.list != nullptr) {
      std::unique_ptr<VarsGroup> g = std::move((*at.list)[at.pos]);
      at.list->erase(at.list->begin() + static_cast<std::ptrdiff_t>(at.pos));
      self->destroy_group(*g);
    }
  }
  delete reservation;
}

void drop_doomed(VarsHandler_ptr self, std::vector<VarsGroup*>& doomed) {
  if (doomed.empty()) return;
  std::sort(doomed.begin(), doomed.end());
  auto& groups = self->groups;
  std::size_t first = groups.size();
  std::size_t kept = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (std::binary_search(doomed.begin(), doomed.end(), groups[i].get())) {
      first = std::min(first, i);
      continue;
    }
    if (kept != i) groups[kept] = std::move(groups[i]);
    ++kept;
  }
  groups.resize(kept);
  self->invalidate_reach(first);
  doomed.clear();
}

void log_dissolving(VarsHandler_ptr self, const VarsReservation* reservation) {
  self->log("VarsHandler: dissolving group: id=%lu low=%d, len=%d\n",
            static_cast<unsigned long>(reservation->id), reservation->low,
            reservation->high - reservation->low + 1);
}

} // namespace

void VarsHandler_dissolve_group(VarsHandler_ptr self, VarsReservation_ptr reservation) {
  log_dissolving(self, reservation);
  VarsHandler_update_levels(self);
  std::vector<VarsGroup*> doomed;
  dissolve_current(self, reservation, doomed);
  drop_doomed(self, doomed);
}

void VarsHandler_dissolve_groups(VarsHandler_ptr self, VarsReservation_ptr const* reservations,
                                 int count) {
  if (count <= 0) return;
  log_dissolving(self, reservations[0]);
  VarsHandler_update_levels(self);
  std::vector<VarsGroup*> doomed;
  dissolve_current(self, reservations[0], doomed);
  // Dissolving changes no level, so the update holds for the others.
  for (int i = 1; i < count; ++i) {
    log_dissolving(self, reservations[i]);
    dissolve_current(self, reservations[i], doomed);
  }
  drop_doomed(self, doomed);
}

void VarsHandler_update_levels(VarsHandler_ptr self) {
  self->update(self->groups);
  self->invalidate_reach(0);
  self->high_bound = INT_MIN;
  for (const auto& g : self->groups)
    self->high_bound = std::max(self->high_bound, g->high);
}

void VarsHandler_print(VarsHandler_ptr self, FILE* file) {
  self->print(file, self->groups, 0);
}
