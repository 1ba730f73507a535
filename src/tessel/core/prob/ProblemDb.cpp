// The problem database and its views: problems in stable slots, tag masks
// interned in a table of distinct masks, named tags allocated one bit at a
// time. Removal leaves a null slot so that indices never shift.
#include "tessel/core/prob/ProblemDb.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The entry holding exactly the mask, appended (unnamed) when missing.
int tag_entry_of(ProblemDb_ptr self, std::uint64_t mask) {
  // Linear search in which the first equal entry wins; the result is a zero-based position, while
  // the maps store that position plus one.
  for (std::size_t i = 0; i < self->tag_sets.size(); ++i)
    if (self->tag_sets[i] == mask) return static_cast<int>(i);
  // Both vectors grow together, so a mask and its name share one index; an empty string marks an
  // unnamed entry.
  self->tag_sets.push_back(mask);
  self->tag_set_names.emplace_back();
  return static_cast<int>(self->tag_sets.size() - 1);
}

// Appends without looking for an equal mask. The size after the push is the one-based position
// that tag_names holds, so the first entry of a new database is stored as 1.
void add_named_entry(ProblemDb_ptr self, const char* name, std::uint64_t mask) {
  self->tag_sets.push_back(mask);
  self->tag_set_names.emplace_back(name);
  self->tag_names[name] = static_cast<int>(self->tag_sets.size());
}

// The view and iterator filter. An empty slot never matches, and a problem without tags matches
// every mask, even 0. The index must already be in range, as it is used unchecked.
bool matches(const ProblemDb* self, int index, std::uint64_t mask) {
  Problem_ptr p = self->problems[static_cast<std::size_t>(index)];
  if (p == nullptr) return false;
  std::uint64_t tags = ProblemDb_get_problem_tags(self, p);
  return tags == 0 || (tags & mask) != 0;
}

} // namespace

// The base version only reports an internal error, so each printable kind of problem has to
// override it.
void Problem::print(FILE*) {
  ErrorMgr_internal_error(TesselEnv_errors(env),
                          "Virtual Method Problem_print had to be implemented in derived class");
}

void Problem_print(Problem_ptr self, FILE* out) {
  self->print(out);
}

// Deletes only when no database slot holds the problem any more, so callers drop their own count
// first. Null is accepted.
void Problem_destroy(Problem_ptr self) {
  if (self != nullptr && self->owners == 0) delete self;
}

ProblemDb_ptr ProblemDb_create(TesselEnv_ptr env) {
  auto* self = new ProblemDb();
  self->env = env;
  // The order fixes the positions: mask 0 is entry 0 and the all-ones mask is entry 1, stored in
  // tag_names as 1 and 2.
  add_named_entry(self, "no-tag", 0);
  add_named_entry(self, "all-tags", ~std::uint64_t{0});
  return self;
}

void ProblemDb_destroy(ProblemDb_ptr self) {
  if (self == nullptr) return;
  for (Problem_ptr p : self->problems) {
    if (p == nullptr) continue;
    // The count drops before the destroy call, which would otherwise keep the problem. One still
    // held by another slot or database survives until its last holder lets go.
    --p->owners;
    Problem_destroy(p);
  }
  delete self;
}

// Counts slots, including those emptied by removal, so it is an upper bound for indices and not
// the number of live problems.
int ProblemDb_get_size(const ProblemDb* self) {
  return static_cast<int>(self->problems.size());
}

// Takes a share of ownership per slot: adding the same problem twice gives two slots and two
// counts. The problem must not be null.
int ProblemDb_add_problem(ProblemDb_ptr self, Problem_ptr problem) {
  self->problems.push_back(problem);
  ++problem->owners;
  return static_cast<int>(self->problems.size() - 1);
}

int ProblemDb_find_problem(const ProblemDb* self, Problem_ptr problem) {
  for (std::size_t i = 0; i < self->problems.size(); ++i)
    if (self->problems[i] == problem) return static_cast<int>(i);
  return -1;
}

// Empties the first slot holding the problem and returns its index, or -1 when it is not found.
int ProblemDb_remove_problem(ProblemDb_ptr self, Problem_ptr problem) {
  const int index = ProblemDb_find_problem(self, problem);
  if (index < 0) return -1;
  self->problems[static_cast<std::size_t>(index)] = nullptr;
  // Tags are keyed by address, so the entry must go before the problem is freed; a later problem
  // allocated at the same address would otherwise inherit them.
  self->problem_tags.erase(problem);
  --problem->owners;
  Problem_destroy(problem);
  return index;
}

// The all-ones mask removes every problem. Any other mask needs a shared bit, so untagged problems
// stay, unlike in matches(), which accepts them.
int ProblemDb_remove_problems(ProblemDb_ptr self, std::uint64_t mask) {
  int removed = 0;
  for (Problem_ptr& slot : self->problems) {
    if (slot == nullptr) continue;
    if (mask != ~std::uint64_t{0} && (ProblemDb_get_problem_tags(self, slot) & mask) == 0) continue;
    // The slot is a reference and is cleared next, so the pointer is copied first for the
    // remaining steps.
    Problem_ptr p = slot;
    slot = nullptr;
    self->problem_tags.erase(p);
    --p->owners;
    Problem_destroy(p);
    ++removed;
  }
  return removed;
}

bool ProblemDb_is_index_valid(const ProblemDb* self, int index) {
  return index >= 0 && index < ProblemDb_get_size(self);
}

// An index in range may still name an emptied slot, in which case the result is null without an
// error.
Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index) {
  if (!ProblemDb_is_index_valid(self, index)) {
    ErrorMgr_ptr em = TesselEnv_errors(self->env);
    ErrorMgr_rpterr(em, "ProblemDB %p: invalid problem index %d", static_cast<void*>(self), index);
  }
  return self->problems[static_cast<std::size_t>(index)];
}

// Looks at the last slot only, so null means either an empty database or that the newest problem
// was removed.
Problem_ptr ProblemDb_get_last_problem(const ProblemDb* self) {
  return self->problems.empty() ? nullptr : self->problems.back();
}

namespace {

// A decimal index of a list item; anything else is the invalid-number error.
int parse_index(ErrorMgr_ptr em, const std::string& text) {
  // At most nine digits pass, so the largest value is 999999999, which fits a 32-bit int and keeps
  // std::stoi from overflowing.
  bool ok = !text.empty() && text.size() < 10;
  for (char c : text)
    ok = ok && std::isdigit(static_cast<unsigned char>(c)) != 0;
  if (!ok) {
    ErrorMgr_error_invalid_number(em, text.c_str());
    ErrorMgr_tessel_exit(em, 1);
  }
  return std::stoi(text);
}

} // namespace

// Reads items split by commas or colons, each an index or an inclusive range: "1,3-5:7" visits 1,
// 3, 4, 5 and 7. Results follow the order of the text, and an index listed twice is returned
// twice.
std::vector<Problem_ptr> ProblemDb_get_problems_at_indices(ProblemDb_ptr self, const char* text,
                                                           std::uint64_t mask) {
  ErrorMgr_ptr em = TesselEnv_errors(self->env);
  std::vector<Problem_ptr> result;
  const std::string all = text;
  std::size_t start = 0;
  while (start <= all.size()) {
    const std::size_t end = all.find_first_of(",:", start);
    const std::string item =
        all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // After the last item, start moves one past the size to end the loop. For "2,5" (size 3) it
    // goes 0, 2, 4.
    start = end == std::string::npos ? all.size() + 1 : end + 1;
    if (item.empty()) continue;
    const std::size_t dash = item.find('-');
    // Without a dash, substr takes the whole item. For "-3" the first part is empty, and for
    // "1-2-3" the second is "2-3"; parse_index rejects both.
    const int first = parse_index(em, item.substr(0, dash));
    const int last = dash == std::string::npos ? first : parse_index(em, item.substr(dash + 1));
    if (last < first) ErrorMgr_rpterr(em, "Range error: %d-%d", first, last);
    for (int i = first; i <= last; ++i) {
      if (!ProblemDb_is_index_valid(self, i))
        ErrorMgr_rpterr(em, "Problem index %d is not valid (must be in the range [0,%d])", i,
                        ProblemDb_get_size(self) - 1);
      Problem_ptr p = self->problems[static_cast<std::size_t>(i)];
      // Emptied slots inside a range are skipped silently, whereas an index out of range is an
      // error.
      if (p == nullptr) continue;
      // Untagged problems pass only under the all-ones mask, a stricter test than matches().
      if (mask == ~std::uint64_t{0} || (ProblemDb_get_problem_tags(self, p) & mask) != 0)
        result.push_back(p);
    }
  }
  return result;
}

// Goes from problem to table entry to mask; a problem with no entry reads as 0, the same as one
// explicitly given mask 0.
std::uint64_t ProblemDb_get_problem_tags(const ProblemDb* self, Problem_ptr problem) {
  auto it = self->problem_tags.find(problem);
  if (it == self->problem_tags.end()) return 0;
  return self->tag_sets[static_cast<std::size_t>(it->second - 1)];
}

void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask) {
  self->problem_tags[problem] = tag_entry_of(self, mask) + 1;
}

// Merges the bits into the current mask and moves the problem to the entry for the result, leaving
// other problems on the old entry alone. Returns the zero-based entry position.
int ProblemDb_add_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask) {
  ProblemDb_set_problem_tags(self, problem, ProblemDb_get_problem_tags(self, problem) | mask);
  return self->problem_tags[problem] - 1;
}

int ProblemDb_remove_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask) {
  ProblemDb_set_problem_tags(self, problem, ProblemDb_get_problem_tags(self, problem) & ~mask);
  return self->problem_tags[problem] - 1;
}

std::uint64_t ProblemDb_new_tag(ProblemDb_ptr self) {
  // Going through uint32 prevents sign extension: with bit 31 set the mask is 0x80000000, not
  // 0xFFFFFFFF80000000. The shift below is unsigned for the same top bit.
  const auto mask = static_cast<std::uint64_t>(static_cast<std::uint32_t>(self->next_tag_bit));
  self->next_tag_bit =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(self->next_tag_bit) << 1);
  return mask;
}

// Returns the previous mask when the name was known, otherwise 0.
std::uint64_t ProblemDb_set_tags(ProblemDb_ptr self, const char* name, std::uint64_t mask) {
  auto it = self->tag_names.find(name);
  if (it != self->tag_names.end()) {
    std::uint64_t& entry = self->tag_sets[static_cast<std::size_t>(it->second - 1)];
    const std::uint64_t old = entry;
    // Rewrites the shared entry in place, so every problem and name pointing to it takes on the
    // new mask.
    entry = mask;
    return old;
  }
  for (std::size_t i = 0; i < self->tag_sets.size(); ++i) {
    if (self->tag_sets[i] == mask) {
      // Makes the name an alias of the existing entry. tag_set_names is left as it was, so a new
      // name for mask 0 still prints as "no-tag".
      self->tag_names[name] = static_cast<int>(i + 1);
      return 0;
    }
  }
  add_named_entry(self, name, mask);
  return 0;
}

bool ProblemDb_tag_name_exists(const ProblemDb* self, const char* name) {
  return self->tag_names.count(name) != 0;
}

// The first entry with this exact mask decides, and null is returned if it is unnamed. The text
// belongs to the database and must not be freed by the caller.
const char* ProblemDb_tags_to_name(const ProblemDb* self, std::uint64_t mask) {
  for (std::size_t i = 0; i < self->tag_sets.size(); ++i) {
    if (self->tag_sets[i] != mask) continue;
    return self->tag_set_names[i].empty() ? nullptr : self->tag_set_names[i].c_str();
  }
  return nullptr;
}

// Not a pure lookup: an unknown name uses up a fresh tag bit and is registered, so later calls
// return the same mask.
std::uint64_t ProblemDb_get_tags(ProblemDb_ptr self, const char* name) {
  auto it = self->tag_names.find(name);
  if (it != self->tag_names.end()) return self->tag_sets[static_cast<std::size_t>(it->second - 1)];
  const std::uint64_t mask = ProblemDb_new_tag(self);
  // An existing unnamed entry with that mask takes the name.
  for (std::size_t i = 0; i < self->tag_sets.size(); ++i) {
    if (self->tag_sets[i] == mask) {
      self->tag_names[name] = static_cast<int>(i + 1);
      return mask;
    }
  }
  add_named_entry(self, name, mask);
  return mask;
}

void ProblemDb_iter_begin(const ProblemDb* self, std::uint64_t mask, ProblemDb_Iter* iter) {
  ProblemDb_iter_begin_at(self, 0, mask, iter);
}

void ProblemDb_iter_begin_at(const ProblemDb* self, int index, std::uint64_t mask,
                             ProblemDb_Iter* iter) {
  iter->mask = mask;
  // An index of -1 is the end state; it remains when the start is negative, past the end or
  // followed by no match.
  iter->index = -1;
  if (index < 0) return;
  for (int i = index; i < ProblemDb_get_size(self); ++i) {
    if (matches(self, i, mask)) {
      iter->index = i;
      return;
    }
  }
}

void ProblemDb_iter_next(const ProblemDb* self, ProblemDb_Iter* iter) {
  if (iter->index < 0) return;
  // The size is read afresh on each step and slots never shift, so removing the current problem
  // does not disturb the walk, and problems appended meanwhile are reached.
  for (int i = iter->index + 1; i < ProblemDb_get_size(self); ++i) {
    if (matches(self, i, iter->mask)) {
      iter->index = i;
      return;
    }
  }
  iter->index = -1;
}

bool ProblemDb_iter_is_end(const ProblemDb*, const ProblemDb_Iter* iter) {
  return iter->index < 0;
}

// An iterator at its end carries -1, which ProblemDb_get_problem_at reports as an invalid index.
Problem_ptr ProblemDb_iter_get_problem(ProblemDb_ptr self, const ProblemDb_Iter* iter) {
  return ProblemDb_get_problem_at(self, iter->index);
}

int ProblemDb_count_problems(const ProblemDb* self, std::uint64_t mask) {
  int n = 0;
  for (int i = 0; i < ProblemDb_get_size(self); ++i)
    if (matches(self, i, mask)) ++n;
  return n;
}

ProblemDb_ptr ProblemDbAccessor_get_db(const ProblemDbAccessor* self) {
  return self->db;
}

std::uint64_t ProblemDbAccessor_get_tags_mask(const ProblemDbAccessor* self) {
  return self->tags_mask;
}

int ProblemDbAccessor_count_problems(const ProblemDbAccessor* self) {
  return ProblemDb_count_problems(self->db, self->tags_mask);
}

// The view only borrows the database, which must outlive it; destroying the view leaves the
// database and its problems alone.
ProblemDbAccessor_ptr ProblemDbAccessor_create(ProblemDb_ptr db, std::uint64_t mask) {
  auto* self = new ProblemDbAccessor();
  self->db = db;
  self->tags_mask = mask;
  return self;
}

void ProblemDbAccessor_destroy(ProblemDbAccessor_ptr self) {
  delete self;
}

// The view's mask is not applied to the problem. If untagged, it shows up in every view of this
// database until it gets tags.
int ProblemDbAccessor_add(ProblemDbAccessor_ptr self, Problem_ptr problem) {
  return ProblemDb_add_problem(self->db, problem);
}

// Follows the removal rule, so untagged problems that this view counts remain unless its mask is
// all ones.
int ProblemDbAccessor_clean(ProblemDbAccessor_ptr self) {
  return ProblemDb_remove_problems(self->db, self->tags_mask);
}

bool ProblemDbAccessor_is_index_valid(const ProblemDbAccessor* self, int index) {
  // The range check has to come first because matches() indexes the slots directly.
  return ProblemDb_is_index_valid(self->db, index) && matches(self->db, index, self->tags_mask);
}

bool ProblemDbAccessor_is_iter_valid(const ProblemDbAccessor* self, const ProblemDb_Iter* iter) {
  return ProblemDbAccessor_is_index_valid(self, iter->index);
}

// Gives null, without an error, for an index out of range, an emptied slot or a problem outside
// the view.
Problem_ptr ProblemDbAccessor_get_problem_at_index(const ProblemDbAccessor* self, int index) {
  if (!ProblemDbAccessor_is_index_valid(self, index)) return nullptr;
  return self->db->problems[static_cast<std::size_t>(index)];
}

Problem_ptr ProblemDbAccessor_get_problem_at_iter(const ProblemDbAccessor* self,
                                                  const ProblemDb_Iter* iter) {
  return ProblemDbAccessor_get_problem_at_index(self, iter->index);
}

// The index pointer is optional and receives -1 when nothing matches.
Problem_ptr ProblemDbAccessor_get_first_problem(const ProblemDbAccessor* self, int* index) {
  for (int i = 0; i < ProblemDb_get_size(self->db); ++i) {
    if (!matches(self->db, i, self->tags_mask)) continue;
    if (index != nullptr) *index = i;
    return self->db->problems[static_cast<std::size_t>(i)];
  }
  if (index != nullptr) *index = -1;
  return nullptr;
}

Problem_ptr ProblemDbAccessor_get_last_problem(const ProblemDbAccessor* self, int* index) {
  for (int i = ProblemDb_get_size(self->db) - 1; i >= 0; --i) {
    if (!matches(self->db, i, self->tags_mask)) continue;
    if (index != nullptr) *index = i;
    return self->db->problems[static_cast<std::size_t>(i)];
  }
  if (index != nullptr) *index = -1;
  return nullptr;
}

// Both ends are inclusive, and both are -1 for an empty view. Slots between them may be empty or
// belong to other tags.
void ProblemDbAccessor_get_indices_range(const ProblemDbAccessor* self, int* first, int* last) {
  ProblemDbAccessor_get_first_problem(self, first);
  ProblemDbAccessor_get_last_problem(self, last);
}

std::vector<int> ProblemDbAccessor_get_problem_indices(const ProblemDbAccessor* self) {
  std::vector<int> r;
  for (int i = 0; i < ProblemDb_get_size(self->db); ++i)
    if (matches(self->db, i, self->tags_mask)) r.push_back(i);
  return r;
}

void ProblemDbAccessor::print(FILE* out, std::uint64_t mask) {
  for (int i = 0; i < ProblemDb_get_size(db); ++i) {
    // The given mask can only narrow the view: 6 with a view mask of 2 leaves 2. If no bit is
    // common the result is 0, and just the untagged problems are printed.
    if (!matches(db, i, mask & tags_mask)) continue;
    std::fprintf(out, "%03d: ", i);
    Problem_print(db->problems[static_cast<std::size_t>(i)], out);
    std::fputs("\n", out);
  }
}

void ProblemDbAccessor_print(ProblemDbAccessor_ptr self, FILE* out, std::uint64_t mask) {
  self->print(out, mask);
}
