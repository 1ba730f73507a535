// The problem database and its views: problems in stable slots, tag masks
// interned in a table of distinct masks, named tags allocated one bit at a
// time. Removal leaves a null slot so that indices never shift.
#include "tessel/core/prob/ProblemDb.h"

#include "tessel/core/utils/ErrorMgr.h"
#include "tessel/core/utils/TesselEnv.h"
#include "tessel/core/utils/TesselEnvServices.h"

namespace {

// The entry holding exactly the mask, appended (unnamed) when missing.
int tag_entry_of(ProblemDb_ptr self, std::uint64_t mask) {
  for (std::size_t i = 0; i < self->tag_sets.size(); ++i)
    if (self->tag_sets[i] == mask) return static_cast<int>(i);
  self->tag_sets.push_back(mask);
  self->tag_set_names.emplace_back();
  return static_cast<int>(self->tag_sets.size() - 1);
}

void add_named_entry(ProblemDb_ptr self, const char* name, std::uint64_t mask) {
  self->tag_sets.push_back(mask);
  self->tag_set_names.emplace_back(name);
  self->tag_names[name] = static_cast<int>(self->tag_sets.size());
}

bool matches(const ProblemDb* self, int index, std::uint64_t mask) {
  Problem_ptr p = self->problems[static_cast<std::size_t>(index)];
  if (p == nullptr) return false;
  std::uint64_t tags = ProblemDb_get_problem_tags(self, p);
  return tags == 0 || (tags & mask) != 0;
}

} // namespace

void Problem_destroy(Problem_ptr self) {
  if (self != nullptr && self->owners == 0) delete self;
}

ProblemDb_ptr ProblemDb_create(TesselEnv_ptr env) {
  auto* self = new ProblemDb();
  self->env = env;
  add_named_entry(self, "no-tag", 0);
  add_named_entry(self, "all-tags", ~std::uint64_t{0});
  return self;
}

void ProblemDb_destroy(ProblemDb_ptr self) {
  if (self == nullptr) return;
  for (Problem_ptr p : self->problems) {
    if (p == nullptr) continue;
    --p->owners;
    Problem_destroy(p);
  }
  delete self;
}

int ProblemDb_get_size(const ProblemDb* self) {
  return static_cast<int>(self->problems.size());
}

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

int ProblemDb_remove_problem(ProblemDb_ptr self, Problem_ptr problem) {
  const int index = ProblemDb_find_problem(self, problem);
  if (index < 0) return -1;
  self->problems[static_cast<std::size_t>(index)] = nullptr;
  self->problem_tags.erase(problem);
  --problem->owners;
  Problem_destroy(problem);
  return index;
}

int ProblemDb_remove_problems(ProblemDb_ptr self, std::uint64_t mask) {
  int removed = 0;
  for (Problem_ptr& slot : self->problems) {
    if (slot == nullptr) continue;
    if (mask != ~std::uint64_t{0} && (ProblemDb_get_problem_tags(self, slot) & mask) == 0) continue;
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

Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index) {
  if (!ProblemDb_is_index_valid(self, index)) {
    ErrorMgr_ptr em = TesselEnv_errors(self->env);
    ErrorMgr_rpterr(em, "ProblemDB %p: invalid problem index %d", static_cast<void*>(self), index);
  }
  return self->problems[static_cast<std::size_t>(index)];
}

std::uint64_t ProblemDb_get_problem_tags(const ProblemDb* self, Problem_ptr problem) {
  auto it = self->problem_tags.find(problem);
  if (it == self->problem_tags.end()) return 0;
  return self->tag_sets[static_cast<std::size_t>(it->second - 1)];
}

void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask) {
  self->problem_tags[problem] = tag_entry_of(self, mask) + 1;
}

std::uint64_t ProblemDb_get_tags(ProblemDb_ptr self, const char* name) {
  auto it = self->tag_names.find(name);
  if (it != self->tag_names.end()) return self->tag_sets[static_cast<std::size_t>(it->second - 1)];
  const auto mask = static_cast<std::uint64_t>(static_cast<std::uint32_t>(self->next_tag_bit));
  self->next_tag_bit =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(self->next_tag_bit) << 1);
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
  iter->mask = mask;
  iter->index = -1;
  for (int i = 0; i < ProblemDb_get_size(self); ++i) {
    if (matches(self, i, mask)) {
      iter->index = i;
      return;
    }
  }
}

void ProblemDb_iter_next(const ProblemDb* self, ProblemDb_Iter* iter) {
  if (iter->index < 0) return;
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
