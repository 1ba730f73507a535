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
  TesselEnv_ptr env;
  long owners = 0; // databases holding the problem
};
typedef Problem* Problem_ptr;

// Destroys the problem unless a database still owns it.
void Problem_destroy(Problem_ptr self);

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
bool ProblemDb_is_index_valid(const ProblemDb* self, int index);

std::uint64_t ProblemDb_get_problem_tags(const ProblemDb* self, Problem_ptr problem);
void ProblemDb_set_problem_tags(ProblemDb_ptr self, Problem_ptr problem, std::uint64_t mask);
std::uint64_t ProblemDb_get_tags(ProblemDb_ptr self, const char* name);

void ProblemDb_iter_begin(const ProblemDb* self, std::uint64_t mask, ProblemDb_Iter* iter);
void ProblemDb_iter_next(const ProblemDb* self, ProblemDb_Iter* iter);
bool ProblemDb_iter_is_end(const ProblemDb* self, const ProblemDb_Iter* iter);
int ProblemDb_count_problems(const ProblemDb* self, std::uint64_t mask);

// A view of the database restricted to a tag mask.
class ProblemDbAccessor {
public:
  virtual ~ProblemDbAccessor() = default;
  ProblemDb_ptr db = nullptr; // not owned
  std::uint64_t tags_mask = 0;
};
typedef ProblemDbAccessor* ProblemDbAccessor_ptr;

ProblemDb_ptr ProblemDbAccessor_get_db(const ProblemDbAccessor* self);
std::uint64_t ProblemDbAccessor_get_tags_mask(const ProblemDbAccessor* self);
int ProblemDbAccessor_count_problems(const ProblemDbAccessor* self);
