// The record of every setting of one solver instance, grouped into nested
// sub-records, one per component that reads them.
//
//   qrx::Configuration config;              // every default
//   setter.update_config(&config);          // the options given (ConfigurationSetter)
//   qrx::Configuration mine;
//   config.copy_to(&mine);                  // the one way to duplicate a record
//   dpll_engine(&mine.dpll);                // reaches mine through mine.dpll.owner
//
// Every sub-record points to the record that contains it (owner). Owners
// always point into the record they belong to: sub-records cannot be
// copy-constructed, and assignment copies settings only, never owners. The
// defaults live in the constructors and nowhere else.
#pragma once

#include "qrx/infrastructure/QNumber.h"

#include <string>
#include <vector>

namespace qrx {

// The owner link of a sub-record: set at construction, never copied.
template <class T> class OwnerLink {
public:
  explicit OwnerLink(T* owner) : owner_(owner) {}
  OwnerLink(const OwnerLink&) = delete;
  // Assignment between records copies settings; each keeps its own owner.
  OwnerLink& operator=(const OwnerLink&) { return *this; }
  T* get() const { return owner_; }
  T* operator->() const { return owner_; }
  void set(T* owner) { owner_ = owner; }

private:
  T* owner_; // the enclosing record; not owned
};

class Configuration {
public:
  struct Preprocessor {
    explicit Preprocessor(Configuration* owner);
    bool toplevel_propagation;
    int toplevel_propagation_limit;
    int simplification; // bit set: 1 ITE, 2 BV, 4 arrays, 8 global, 16 arith, 32 PB
    bool free_input_propagation;
    bool ite_minimization;
    int ite_minimization_call_limit;
    bool interpolation_ite_elimination;
    bool partial_nnf_conversion;
    bool full_cnf_conversion;
    OwnerLink<Configuration> owner;
  };

  struct Dpll {
    // Which engine the record configures: its defaults differ slightly.
    enum class Engine { main, bv_lazy, fp_inner };
    struct Preprocessor {
      explicit Preprocessor(Dpll* owner);
      int mode; // 0 off, 1 preprocessing, 2 inprocessing
      int clause_size_limit;
      int subsumption_size_limit;
      int elimination_grow_limit;
      int elimination_phase;
      bool elimination_recent_vars_only;
      bool try_reelimination;
      OwnerLink<Dpll> owner;
    };
    Dpll(Configuration* owner, Engine engine);
    // Copies every setting (with the preprocessor's) into *dst; dst keeps
    // its owner, and its preprocessor's owner becomes dst.
    void copy_to(Dpll* dst) const;

    double var_activity_factor;
    double clause_activity_factor;
    double branching_random_frequency;
    int restart_strategy; // 0 geometric, 1 Luby, 2 Luby with agility, 3 dynamic
    int restart_initial;
    double restart_geometric_factor;
    double agility_decay;
    double agility_upper_threshold;
    double agility_lower_threshold;
    double reduce_db_marked_weight;
    // When the learnt clauses are reduced and which go first: 0 on the
    // conflict and size schedule with the least active first; 1 every
    // 2000 + 300 k conflicts over all solves (k reductions before), the
    // clauses of the largest LBD first, the least active first among equal
    // LBDs; -1 (default) 0 without a theory manager, 1 with one.
    int reduce_schedule;
    // Schedule 0's first size limit of each solve, as a multiple of
    // max(1000, a third of the problem clauses): 1 keeps about as many
    // learnt clauses as problem clauses, 50 lets them grow to thousands
    // more, which slows every propagation on small problems.
    int reduce_learnts_factor;
    bool learnt_clause_minimization;
    bool remove_satisfied_clauses;
    bool store_tlemmas;
    int branching_initial_phase;
    int branching_cache_phase;
    bool branching_random_invalidate_phase_cache;
    bool branching_random_ignore_polarity;
    bool ghost_filtering;
    bool minimize_model;
    bool allsat_minimize_model;
    bool pop_btpoint_reset_var_order;
    bool glucose_var_activity;
    bool glucose_learnt_minimization;
    int interpolation_mode;
    bool proof_simplification;
    bool allsat_allow_duplicates;
    Preprocessor preprocessor;
    OwnerLink<Configuration> owner;
  };

  struct Theory {
    struct Euf {
      explicit Euf(Theory* owner);
      bool enabled;
      bool extra_flag;
      int dyn_ack;
      unsigned dyn_ack_threshold;
      unsigned dyn_ack_limit;
      bool low_priority;
      OwnerLink<Theory> owner;
    };
    struct La {
      explicit La(Theory* owner);
      bool enabled;
      unsigned lazy_expl_threshold;
      bool split_rat_eq;
      bool delay_alien;
      int pivoting_greedy_threshold;
      int interpolation_mode;
      bool interpolation_laz_use_floor;
      bool pure_equality_filtering;
      bool detect_euf_fragment;
      bool deduction_enabled;
      bool interpolation_laz_split_mixed_eq;
      int opt_epsilon_digits;
      int opt_bound_digits;
      bool laz_equality_elimination;
      bool laz_internal_branch_and_bound;
      // The internal branch and bound also at checks whose constraints hold
      // no integer equality (by default it runs only where equalities were
      // eliminated).
      bool laz_internal_branch_and_bound_without_equalities;
      int laz_internal_branch_and_bound_limit;
      // Branches of integer branch and bound in one search (0: no limit).
      int laz_branch_and_bound_limit;
      int laz_cuts_from_proofs_mode;
      bool laz_enabled;
      bool laz_unit_cube_test;
      bool extra_flag;
      // Theory lemmas of the difference-logic graph: bit 0 short, bit 1 long
      // lemmas; the least shared part of two cycles for a search; whether a
      // clause learnt before is dropped.
      int dl_tlemma_mode;
      float dl_tlemma_ratio;
      bool dl_tlemma_dedup;
      OwnerLink<Theory> owner;
    };
    struct Arr {
      explicit Arr(Theory* owner);
      bool enabled;
      int mode;
      bool lazy_lemmas;
      int max_ext_lemmas;
      bool enable_ext_polarity;
      bool enable_ext_arg;
      bool enable_witness;
      OwnerLink<Theory> owner;
    };
    struct Bv {
      // inside_fp: the bit-level layer of the floating-point solver.
      Bv(Theory* owner, bool inside_fp);
      bool enabled;
      bool delay_propagated_eqs;
      bool eager;
      int bit_blast_mode;
      int interpolation_mode;
      int div_by_zero_mode;
      bool proof_simplification;
      bool opt_bit_phases;
      bool opt_bit_branching;
      int opt_engine;
      Dpll lazydpll; // owner: the enclosing Configuration
      OwnerLink<Theory> owner;
    };
    struct Fp {
      explicit Fp(Theory* owner);
      bool enabled;
      int mode;
      bool bv_combination_enabled;
      int acdcl_conflict_generalization;
      int interpolation_mode;
      int acdcl_single_propagation_limit;
      int acdcl_single_generalization_limit;
      bool acdcl_generalization_fair;
      int minmax_zero_mode;
      int to_bv_overflow_mode;
      bool opt_bit_phases;
      bool opt_bit_branching;
      bool opt_partial_bits;
      int opt_engine;
      Bv bv; // the bit-level layer
      OwnerLink<Theory> owner;
    };
    struct Na {
      explicit Na(Theory* owner);
      bool enabled;
      bool permanent_lemmas;
      bool eager_lemmas;
      bool enable_tangent_lemmas_frontier;
      int tangent_lemmas_rat_approx;
      int tangent_lemmas_limit;
      bool tangent_lemmas_enabled;
      bool sat_check_enabled;
      bool bound_lemmas_enabled;
      bool nta_enabled;
      int nta_rat_approx;
      int nta_rat_approx_limit;
      int nta_sat_mode;
      bool nta_eager;
      int div_by_zero_mode;
      int refinement_limit;
      int lemma_limit;
      OwnerLink<Theory> owner;
    };

    explicit Theory(Configuration* owner);
    int interface_eq_policy;
    bool pairwise_interface_eq;
    bool eq_propagation;
    bool pure_literal_filtering;
    int interface_eq_batch_size;
    OwnerLink<Configuration> owner;
    Euf euf;
    La la;
    Arr arr;
    Bv bv;
    Fp fp;
    Na na;
  };

  struct Printer {
    explicit Printer(Configuration* owner);
    int bv_number_format;
    int fp_number_format;
    std::string defines_prefix;
    bool model_as_formula;
    OwnerLink<Configuration> owner;
  };

  struct Optimization {
    struct Dpll {
      explicit Dpll(Optimization* owner);
      int opt_dpll_mode;
      bool opt_dpll_verbose;
      int opt_dpll_bin_unsat_limit;
      float ratio;
      QNumber opt_dpll_bin_ratio;
      QNumber opt_dpll_abs_threshold;
      bool flag_2;
      OwnerLink<Optimization> owner;
    };
    struct MaxDpll {
      explicit MaxDpll(Optimization* owner);
      bool flag;
      OwnerLink<Optimization> owner;
    };
    explicit Optimization(Configuration* owner);
    int opt_setting_1;
    int priority;
    int soft_encoding_flags;
    int pb_sum_kind;
    int maxsat_engine;
    int pb_circuit_limit;
    int box_search_mode;
    bool box_shuffle;
    bool box_step_hints;
    int lex_engine;
    int pareto_engine;
    int pareto_mode;
    bool opt_flag;
    OwnerLink<Configuration> owner;
    Dpll dpll;
    MaxDpll maxdpll;
  };

  Configuration();
  Configuration(const Configuration&) = delete;
  // Copies every setting; owners stay (see copy_to).
  Configuration& operator=(const Configuration& other);
  // Copies every setting into *dst; every owner of *dst points into *dst.
  void copy_to(Configuration* dst) const;

  unsigned verbosity;
  bool proof_generation;
  bool interpolation;
  bool model_generation;
  bool bool_model_generation;
  bool allow_bool_function_args;
  int unsat_core_generation; // 0 off, 1 proof-based, 2 lemma lifting, 3 assumptions
  // The proofs are only those proof-based unsat cores need (neither asked
  // for themselves nor for interpolation): the input clauses a refutation
  // rests on. A theory that cannot prove its lemmas may then take part.
  bool proofs_for_cores_only;
  bool shallow_incrementality;
  int random_seed;
  // Debug group.
  int api_call_trace; // 0 off, 1 SMT-LIB global, 2 C, 3 SMT-LIB scoped
  std::string api_call_trace_filename;
  bool api_call_trace_dump_config;
  bool dump_theory_lemmas;
  std::vector<std::string> log_sections; // empty: every section
  bool solver_enabled;
  bool term_simplifications;
  bool trace_opt_inner_calls;
  OwnerLink<Configuration> owner;

  Preprocessor preprocessor;
  Dpll dpll;
  Theory theory;
  Printer printer;
  Optimization optimization;
};

} // namespace qrx
