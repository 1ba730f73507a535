// The problem database: the environment's store of verification problems
// ("+@_problem_db"). A problem's index is its slot, which never moves; a
// removed problem leaves a null slot. Each problem carries a 64-bit tag mask;
// an accessor is a view restricted to a mask.
//
//   ProblemDb_ptr db = ProblemDb_create(env);
//   int i = ProblemDb_add_problem(db, p);
//   ProblemDb_set_problem_tags(db, p, ProblemDb_get_tags(db, "_tags_properties"));
//   ProblemDb_remove_problems(db, -1);   // every problem
//   ProblemDb_destroy(db);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// A verification problem; held by one or more databases (owner count).
class Problem {
public:
  explicit Problem(TesselEnv_ptr env) : env(env) {}
  virtual ~Problem() = default;
  // Prints the problem; a problem kind without a printer is an internal error.
  virtual void print(FILE* out);
  TesselEnv_ptr env;
  long owners = 0; // databases holding the problem
};
typedef Problem* Problem_ptr;

// Destroys the problem unless a database still owns it.
void Problem_destroy(Problem_ptr self);
void Problem_print(Problem_ptr self, FILE* out);

class ProblemDb {
public:
  TesselEnv_ptr env = nullptr;
  std::vector<Problem_ptr> problems;                 // index = slot
  std::unordered_map<Problem_ptr, int> problem_tags; // problem -> entry + 1
  std::unordered_map<std::string, int> tag_names;    // name -> entry + 1
  std::vector<std::string> tag_set_names;            // "" for unnamed entries
  std::vector<std::uint64_t> tag_sets;               // distinct masks
  std::int32_t next_tag_bit = 1;
};
typedef ProblemDb* ProblemDb_ptr;

struct ProblemDb_Iter {
  int index; // negative at the end
  std::uint64_t mask;
};

ProblemDb_ptr ProblemDb_create(TesselEnv_ptr env);
void ProblemDb_destroy(ProblemDb_ptr self);
int ProblemDb_get_size(const ProblemDb* self);
int ProblemDb_add_problem(ProblemDb_ptr self, Problem_ptr problem);
int ProblemDb_remove_problem(ProblemDb_ptr self, Problem_ptr problem);
int ProblemDb_find_problem(const ProblemDb* self, Problem_ptr problem);
int ProblemDb_remove_problems(ProblemDb_ptr self, std::uint64_t mask);
// The slot content; an index outside [0, size) is a located error.
Problem_ptr ProblemDb_get_problem_at(ProblemDb_ptr self, int index);
// The content of the last slot, null for an empty database.
Problem_ptr ProblemDb_get_last_problem(const ProblemDb* self);
bool ProblemDb_is_index_valid(const ProblemDb* self, int index);
// The problems named by a list of indices and ranges ("1,3-4:2"), in list
// order, repetitions kept; with a mask other than all ones only problems
// whose tags share a bit with it. Bad numbers, reversed ranges and indices
// out of range are errors through the error manager.
std::vector<Problem_ptr> ProblemDb_get_problems_at_indices(ProblemDb_ptr self, const char* text,
                                                           std::uint64_t mask);

std::uint64_t ProblemDb_get_problem_tags(const ProblemDb* self, Problem_ptr problem);
void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask);
// Old tags | mask, and old tags & ~mask; both answer the new entry's index.
int ProblemDb_add_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask);
int ProblemDb_remove_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask);
// A fresh tag bit without a name.
std::uint64_t ProblemDb_new_tag(ProblemDb_ptr self);
// The mask of a named tag; a new name takes a fresh bit.
std::uint64_t ProblemDb_get_tags(ProblemDb_ptr self, const char* name);
// Names a mask (an existing name's entry changes in place, for every problem
// holding it); the name's previous mask, 0 when new.
std::uint64_t ProblemDb_set_tags(ProblemDb_ptr self, const char* name, std::uint64_t mask);
bool ProblemDb_tag_name_exists(const ProblemDb* self, const char* name);
// The name of the first entry holding exactly the mask; null when none or
// unnamed.
const char* ProblemDb_tags_to_name(const ProblemDb* self, std::uint64_t mask);

void ProblemDb_iter_begin(const ProblemDb* self, std::uint64_t mask, ProblemDb_Iter* iter);
// The first match at or after the index; the end for an index out of range.
void ProblemDb_iter_begin_at(const ProblemDb* self, int index, std::uint64_t mask,
                             ProblemDb_Iter* iter);
void ProblemDb_iter_next(const ProblemDb* self, ProblemDb_Iter* iter);
Problem_ptr ProblemDb_iter_get_problem(ProblemDb_ptr self, const ProblemDb_Iter* iter);
bool ProblemDb_iter_is_end(const ProblemDb* self, const ProblemDb_Iter* iter);
int ProblemDb_count_problems(const ProblemDb* self, std::uint64_t mask);

// A view of the database restricted to a tag mask.
class ProblemDbAccessor {
public:
  virtual ~ProblemDbAccessor() = default;
  virtual void print(FILE* out, std::uint64_t mask);
  ProblemDb_ptr db = nullptr; // not owned
  std::uint64_t tags_mask = 0;
};
typedef ProblemDbAccessor* ProblemDbAccessor_ptr;

ProblemDb_ptr ProblemDbAccessor_get_db(const ProblemDbAccessor* self);
std::uint64_t ProblemDbAccessor_get_tags_mask(const ProblemDbAccessor* self);
int ProblemDbAccessor_count_problems(const ProblemDbAccessor* self);
ProblemDbAccessor_ptr ProblemDbAccessor_create(ProblemDb_ptr db, std::uint64_t mask);
void ProblemDbAccessor_destroy(ProblemDbAccessor_ptr self);
// Appends to the database (tags are the caller's business); the index.
int ProblemDbAccessor_add(ProblemDbAccessor_ptr self, Problem_ptr problem);
// Removes the problems of the view's tags; how many.
int ProblemDbAccessor_clean(ProblemDbAccessor_ptr self);
// Visible: a valid index whose problem the view accepts. The lookups answer
// null for anything not visible, never an error.
bool ProblemDbAccessor_is_index_valid(const ProblemDbAccessor* self, int index);
bool ProblemDbAccessor_is_iter_valid(const ProblemDbAccessor* self, const ProblemDb_Iter* iter);
Problem_ptr ProblemDbAccessor_get_problem_at_index(const ProblemDbAccessor* self, int index);
Problem_ptr ProblemDbAccessor_get_problem_at_iter(const ProblemDbAccessor* self,
                                                  const ProblemDb_Iter* iter);
// The lowest and highest visible problem and its index (null and -1 when
// none); index may be null.
Problem_ptr ProblemDbAccessor_get_first_problem(const ProblemDbAccessor* self, int* index);
Problem_ptr ProblemDbAccessor_get_last_problem(const ProblemDbAccessor* self, int* index);
void ProblemDbAccessor_get_indices_range(const ProblemDbAccessor* self, int* first, int* last);
std::vector<int> ProblemDbAccessor_get_problem_indices(const ProblemDbAccessor* self);
// "%03d: ", the problem and a newline for each visible problem whose tags
// also match mask.
void ProblemDbAccessor_print(ProblemDbAccessor_ptr self, FILE* out, std::uint64_t mask);
