// CNF records of Boolean expressions: the conversion entry point and the
// record's lists, clean-up of repeated literals and statistics.
#include "tessel/core/rbc/be.h"

#include "tessel/core/opt/opt.h"
#include "tessel/core/utils/Logger.h"
#include "tessel/core/utils/TesselEnvServices.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

// The kept conversions by expression and inlining, and the literals they
// hold, bounded: past the bound they are all let go.
struct BeKeptCnfs {
  // The bound is tested before a record goes in, so a single conversion larger than 1,048,576
  // literals is still kept, and goes when the next one is offered.
  static constexpr std::size_t kLiteralBound = std::size_t(1) << 20;
  // The map owns its records; whatever takes an entry out must delete the record too.
  std::unordered_map<std::uintptr_t, Be_Cnf_ptr> by_key;
  // Sum of the clause storage sizes of the records in by_key; every insertion and removal has to
  // adjust it.
  std::size_t literals = 0;
  ~BeKeptCnfs() {
    for (auto& entry : by_key)
      Be_Cnf_Delete(entry.second);
  }
};

// The header has just a forward declaration of the type, so the manager's unique_ptr needs this
// function as its deleter, compiled where the type is complete.
void be_kept_cnfs_free(BeKeptCnfs* kept) {
  delete kept;
}

namespace {

// The handle (its negation bit included) shifted up, the inlining below.
std::uintptr_t kept_key(be_ptr key, bool inlined) {
  // The shift frees the lowest bit for the flag. A negated handle 0x1001 gives 0x2003 when inlined
  // and 0x2002 when not, and shifting down by one gives the handle back.
  return (reinterpret_cast<std::uintptr_t>(key) << 1) | (inlined ? 1 : 0);
}

} // namespace

// Works in two phases: the begin call finds what is dying while every record can still be read,
// the kept conversions that name dying expressions are dropped, and the finish call frees.
// Dropping them after the free would leave entries whose key address may be handed out again for
// another expression, which would then be given the wrong clauses.
std::size_t Be_Manager_CollectSince(Be_Manager_ptr self, std::uint64_t since,
                                    const std::vector<be_ptr>& roots) {
  auto* rbcm = static_cast<Rbc_Manager_t*>(Be_Manager_GetSpecManager(self));
  // With nothing dying no entry can be stale, and no collection is left to finish.
  if (Rbc_ManagerCollectBegin(rbcm, since, roots) == 0) return 0;
  if (self->kept_cnfs) {
    BeKeptCnfs& kept = *self->kept_cnfs;
    for (auto it = kept.by_key.begin(); it != kept.by_key.end();) {
      auto* key = reinterpret_cast<be_ptr>(it->first >> 1);
      // With inlining the key and the converted expression can differ, so either one dying makes
      // the entry stale.
      if (Rbc_IsDying(key) || Rbc_IsDying(it->second->originalProblem)) {
        // The minimum keeps the unsigned total from wrapping below zero.
        kept.literals -= std::min(kept.literals, it->second->clauses.literals.size());
        Be_Cnf_Delete(it->second);
        it = kept.by_key.erase(it);
      } else {
        ++it;
      }
    }
  }
  return Rbc_ManagerCollectFinish(rbcm);
}

std::uint64_t Be_Manager_OpenPoint(Be_Manager_ptr self) {
  return Rbc_ManagerOpenPoint(static_cast<Rbc_Manager_t*>(Be_Manager_GetSpecManager(self)));
}

void Be_Manager_ClosePoints(Be_Manager_ptr self) {
  Rbc_ManagerClosePoints(static_cast<Rbc_Manager_t*>(Be_Manager_GetSpecManager(self)));
}

// The record stays the manager's: the caller must not delete it, and must not hold it across a
// Be_Cnf_keep or a collection, as either can delete it.
Be_Cnf_ptr Be_Cnf_find_kept(Be_Manager_ptr self, be_ptr key, bool inlined) {
  if (!self->kept_cnfs) return nullptr;
  auto it = self->kept_cnfs->by_key.find(kept_key(key, inlined));
  return it != self->kept_cnfs->by_key.end() ? it->second : nullptr;
}

// Ownership passes on every path, including the one that deletes cnf, so a caller that needs the
// record afterwards should ask Be_Cnf_find_kept for it.
void Be_Cnf_keep(Be_Manager_ptr self, be_ptr key, bool inlined, Be_Cnf_ptr cnf) {
  if (!self->kept_cnfs) self->kept_cnfs.reset(new BeKeptCnfs());
  BeKeptCnfs& kept = *self->kept_cnfs;
  const std::size_t literals = cnf->clauses.literals.size();
  // With 1,000,000 literals held, a record of 60,000 would make 1,060,000, above the bound, so the
  // map is emptied first and the new record starts it again.
  if (kept.literals + literals > BeKeptCnfs::kLiteralBound) {
    for (auto& entry : kept.by_key)
      Be_Cnf_Delete(entry.second);
    kept.by_key.clear();
    kept.literals = 0;
  }
  // emplace leaves an existing entry as it is, so the earlier record stays and pointers to it
  // remain valid.
  if (!kept.by_key.emplace(kept_key(key, inlined), cnf).second) {
    Be_Cnf_Delete(cnf);
    return;
  }
  // Counted after the duplicate test, so a rejected record adds nothing to the total.
  kept.literals += literals;
  // a solver takes the clauses and the formula literal only
  std::vector<int>().swap(cnf->vars);
}

// The record has no clauses, and zero as its largest variable and formula literal, until
// Be_ConvertToCnf fills it in.
Be_Cnf_ptr Be_Cnf_Create(be_ptr f) {
  auto* cnf = new Be_Cnf();
  cnf->originalProblem = f;
  cnf->vars.reserve(16); // room for the variables of most conversions
  return cnf;
}

void Be_Cnf_Delete(Be_Cnf_ptr self) {
  delete self;
}

be_ptr Be_Cnf_GetOriginalProblem(const Be_Cnf_ptr self) {
  return self->originalProblem;
}
Rbc_Clauses* Be_Cnf_GetClauses(const Be_Cnf_ptr self) {
  return &self->clauses;
}
const std::vector<int>& Be_Cnf_GetVarsList(const Be_Cnf_ptr self) {
  return self->vars;
}
int Be_Cnf_GetMaxVarIndex(const Be_Cnf_ptr self) {
  return self->maxVarIdx;
}
int Be_Cnf_GetFormulaLiteral(const Be_Cnf_ptr self) {
  return self->formulaLiteral;
}
std::size_t Be_Cnf_GetClausesNumber(const Be_Cnf_ptr self) {
  return self->clauses.size();
}
// Gives 0 for a record held by Be_Cnf_keep, whose list has been dropped.
std::size_t Be_Cnf_GetVarsNumber(const Be_Cnf_ptr self) {
  return self->vars.size();
}
void Be_Cnf_SetMaxVarIndex(Be_Cnf_ptr self, int index) {
  self->maxVarIdx = index;
}
void Be_Cnf_SetFormulaLiteral(Be_Cnf_ptr self, int literal) {
  self->formulaLiteral = literal;
}

// Compacts each zero-terminated clause in place: r reads, w writes and never passes r. The clause
// 3 -1 3 2 0 becomes 3 -1 2 0. Order is kept, and the storage does not shrink.
void Be_Cnf_RemoveDuplicateLiterals(Be_Cnf_ptr self) {
  // Most clauses are short: each literal is looked for among those kept
  // before it. A long one (a property's disjunction over a deep formula can
  // hold a literal per node) keeps its first occurrences through a set.
  constexpr int kShortClause = 32;
  std::unordered_set<int> kept;
  for (std::size_t i = 0; i < self->clauses.size(); ++i) {
    int* c = self->clauses.at(i);
    int w = 0;
    int r = 0;
    for (; c[r] != 0 && r < kShortClause; ++r) {
      int k = 0;
      while (k < w && c[k] != c[r])
        ++k;
      if (k == w) c[w++] = c[r];
    }
    // The first loop stopped at its limit with literals left. The set is shared by all clauses, so
    // it is emptied and then seeded with the w literals already kept.
    if (c[r] != 0) {
      kept.clear();
      kept.insert(c, c + w);
      for (; c[r] != 0; ++r)
        if (kept.insert(c[r]).second) c[w++] = c[r];
    }
    // The terminator moves down to the new end; w is at most r, so it stays inside this clause.
    c[w] = 0;
  }
}

void Be_Cnf_PrintStat(const Be_Cnf_ptr self, FILE* stream, const char* prefix) {
  int clauses = 0, longest = 0;
  long literals = 0;
  for (std::size_t i = 0; i < self->clauses.size(); ++i) {
    const int* c = self->clauses.at(i);
    int len = 0;
    while (c[len] != 0)
      ++len;
    ++clauses;
    literals += len;
    if (len > longest) longest = len;
  }
  float mean = clauses ? static_cast<float>(literals) / static_cast<float>(clauses) : 0.0f;
  std::fprintf(stream,
               "%s Clause number: %i\n%s Var number: %i\n%s Max var index: %i\n%s Average clause "
               "size: %.2f\n%s Max clause size: %i\n",
               prefix, clauses, prefix, static_cast<int>(self->vars.size()), prefix,
               self->maxVarIdx, prefix, static_cast<double>(mean), prefix, longest);
}

// The caller owns the returned record, and must delete it or pass it to Be_Cnf_keep.
Be_Cnf_ptr Be_ConvertToCnf(Be_Manager_ptr self, be_ptr f, int polarity,
                           Rbc_2CnfAlgorithm algorithm) {
  TesselEnv_ptr env = self->env;
  OptsHandler_ptr opts = TesselEnv_options(env);
  Logger_ptr log = TesselEnv_logger(env);
  if (opts && opt_verbose_level_gt(opts, 0))
    Logger_log(log, "\nConverting the BE problem into CNF problem...\n");
  Be_Cnf_ptr cnf = Be_Cnf_Create(f);
  int literal = 0;
  // The conversion fills the clauses, the variable list and the formula literal, and returns the
  // largest CNF variable.
  int max = Rbc_Convert2Cnf(static_cast<Rbc_Manager_t*>(self->spec_manager),
                            static_cast<Rbc_t*>(self->be2spec(f)), polarity, algorithm,
                            &cnf->clauses, &cnf->vars, &literal);
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  cnf->maxVarIdx = max;
  if (opts && opt_verbose_level_gt(opts, 1)) {
    Logger_log(log, " Conversion returned maximum variable index = %d\n", max);
    Logger_log(log, " Length of list of clauses = %lu\n",
               static_cast<unsigned long>(cnf->clauses.size()));
    Logger_log(log, " Length of list of variables = %lu\n",
               static_cast<unsigned long>(cnf->vars.size()));
  }
  cnf->formulaLiteral = literal;
  return cnf;
}
