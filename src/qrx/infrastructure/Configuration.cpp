// The constructors of the configuration record hold every default setting;
// assignment copies settings and leaves each record's owner links alone.
#include "qrx/infrastructure/Configuration.h"

namespace qrx {

// Building a Configuration runs these constructors from the outside in: the root sets its own
// fields and then passes its address to each sub-record, which keeps it in owner and builds its
// own children the same way. Because owner is declared ahead of the nested records in Theory, it
// is already set when a Bv built there reads the root through it. From any nested record the links
// then lead back up to the root. Copying is assignment into a record that was already built this
// way, so the links are in place before any copy is made.
Configuration::Preprocessor::Preprocessor(Configuration* owner)
    : toplevel_propagation(true), toplevel_propagation_limit(0), simplification(55),
      free_input_propagation(false), ite_minimization(false), ite_minimization_call_limit(150000),
      interpolation_ite_elimination(false), partial_nnf_conversion(false),
      full_cnf_conversion(false), owner(owner) {}

Configuration::Dpll::Preprocessor::Preprocessor(Dpll* owner)
    : mode(0), clause_size_limit(20), subsumption_size_limit(1000), elimination_grow_limit(0),
      elimination_phase(1), elimination_recent_vars_only(false), try_reelimination(true),
      owner(owner) {}

// The engine changes just five defaults. The random branching frequency is 0.001 for main, 0 for
// bv_lazy and 0.01 for fp_inner; fp_inner alone also gets dynamic restarts (3 instead of 0), phase
// caching 1 instead of 2, and both glucose switches. The engine itself is not stored, so the
// record cannot be asked later which one it was built for.
Configuration::Dpll::Dpll(Configuration* owner, Engine engine)
    : var_activity_factor(1 / 0.95), clause_activity_factor(1 / 0.999),
      branching_random_frequency(engine == Engine::main      ? 0.001
                                 : engine == Engine::bv_lazy ? 0.0
                                                             : 0.01),
      restart_strategy(engine == Engine::fp_inner ? 3 : 0), restart_initial(200),
      restart_geometric_factor(1.5), agility_decay(0.9999), agility_upper_threshold(0.2),
      agility_lower_threshold(0.15), reduce_db_marked_weight(1.6), reduce_schedule(-1),
      reduce_learnts_factor(1), learnt_clause_minimization(true), remove_satisfied_clauses(true),
      store_tlemmas(false), branching_initial_phase(0),
      branching_cache_phase(engine == Engine::fp_inner ? 1 : 2),
      branching_random_invalidate_phase_cache(false), branching_random_ignore_polarity(true),
      ghost_filtering(false), minimize_model(false), allsat_minimize_model(false),
      pop_btpoint_reset_var_order(true), glucose_var_activity(engine == Engine::fp_inner),
      glucose_learnt_minimization(engine == Engine::fp_inner), interpolation_mode(0),
      proof_simplification(false), allsat_allow_duplicates(false), preprocessor(this),
      owner(owner) {}

void Configuration::Dpll::copy_to(Dpll* dst) const {
  *dst = *this;
  // The assignment above has left this link as it was; setting it makes the preprocessor belong to
  // dst whatever it pointed to before.
  dst->preprocessor.owner.set(dst);
}

Configuration::Theory::Euf::Euf(Theory* owner)
    : enabled(true), extra_flag(false), dyn_ack(0), dyn_ack_threshold(1), dyn_ack_limit(1000),
      low_priority(false), owner(owner) {}

// The two branch limits read differently: 100000 is a plain count, while 1 for the internal limit
// is a code for a value proportional to the number of variables. A dl_tlemma_mode of 3 sets bits 0
// and 1, so both short and long lemmas are on.
Configuration::Theory::La::La(Theory* owner)
    : enabled(true), lazy_expl_threshold(10), split_rat_eq(true), delay_alien(false),
      pivoting_greedy_threshold(0), interpolation_mode(0), interpolation_laz_use_floor(true),
      pure_equality_filtering(true), detect_euf_fragment(false), deduction_enabled(true),
      interpolation_laz_split_mixed_eq(true), opt_epsilon_digits(6), opt_bound_digits(9),
      laz_equality_elimination(true), laz_internal_branch_and_bound(true),
      laz_internal_branch_and_bound_without_equalities(false),
      laz_internal_branch_and_bound_limit(1), laz_branch_and_bound_limit(100000),
      laz_cuts_from_proofs_mode(3), laz_enabled(true), laz_unit_cube_test(true), extra_flag(false),
      dl_tlemma_mode(3), dl_tlemma_ratio(0.5f), dl_tlemma_dedup(false), owner(owner) {}

Configuration::Theory::Arr::Arr(Theory* owner)
    : enabled(true), mode(0), lazy_lemmas(false), max_ext_lemmas(0), enable_ext_polarity(true),
      enable_ext_arg(true), enable_witness(true), owner(owner) {}

// This follows owner->owner, so a Theory must have set its own owner before it builds a Bv. The
// lazydpll record belongs to the root Configuration, not to this Bv.
Configuration::Theory::Bv::Bv(Theory* owner, bool inside_fp)
    : enabled(true), delay_propagated_eqs(true), eager(true), bit_blast_mode(inside_fp ? 2 : 1),
      interpolation_mode(0), div_by_zero_mode(0), proof_simplification(false), opt_bit_phases(true),
      opt_bit_branching(false), opt_engine(2),
      lazydpll(owner->owner.get(), inside_fp ? Dpll::Engine::fp_inner : Dpll::Engine::bv_lazy),
      owner(owner) {}

// The nested bv gets the enclosing Theory as its owner, not this Fp, so code that holds only that
// Bv has no link back to the Fp around it.
Configuration::Theory::Fp::Fp(Theory* owner)
    : enabled(true), mode(1), bv_combination_enabled(true), acdcl_conflict_generalization(2),
      interpolation_mode(0), acdcl_single_propagation_limit(0),
      acdcl_single_generalization_limit(0), acdcl_generalization_fair(true), minmax_zero_mode(1),
      to_bv_overflow_mode(0), opt_bit_phases(true), opt_bit_branching(false),
      opt_partial_bits(true), opt_engine(1), bv(owner, true), owner(owner) {}

Configuration::Theory::Na::Na(Theory* owner)
    : enabled(true), permanent_lemmas(true), eager_lemmas(false),
      enable_tangent_lemmas_frontier(true), tangent_lemmas_rat_approx(0), tangent_lemmas_limit(0),
      tangent_lemmas_enabled(true), sat_check_enabled(true), bound_lemmas_enabled(true),
      nta_enabled(true), nta_rat_approx(3), nta_rat_approx_limit(10), nta_sat_mode(1),
      nta_eager(true), div_by_zero_mode(1), refinement_limit(30), lemma_limit(500), owner(owner) {}

Configuration::Theory::Theory(Configuration* owner)
    : interface_eq_policy(2), pairwise_interface_eq(true), eq_propagation(true),
      pure_literal_filtering(false), interface_eq_batch_size(100), owner(owner), euf(this),
      la(this), arr(this), bv(this, false), fp(this), na(this) {}

Configuration::Printer::Printer(Configuration* owner)
    : bv_number_format(0), fp_number_format(1), model_as_formula(false), owner(owner) {}

Configuration::Optimization::Dpll::Dpll(Optimization* owner)
    : opt_dpll_mode(1), opt_dpll_verbose(false), opt_dpll_bin_unsat_limit(1), ratio(0.5f),
      opt_dpll_bin_ratio(QNumber(1) / QNumber(2)), opt_dpll_abs_threshold(0), flag_2(false),
      owner(owner) {}

Configuration::Optimization::MaxDpll::MaxDpll(Optimization* owner) : flag(false), owner(owner) {}

Configuration::Optimization::Optimization(Configuration* owner)
    : opt_setting_1(2), priority(0), soft_encoding_flags(127), pb_sum_kind(2), maxsat_engine(0),
      pb_circuit_limit(20), box_search_mode(0), box_shuffle(true), box_step_hints(true),
      lex_engine(1), pareto_engine(1), pareto_mode(0), opt_flag(true), owner(owner), dpll(this),
      maxdpll(this) {}

// log_sections(1) builds a list with one entry; an empty list would mean every section. The seed
// starts at a value other than 0, which update_config would refuse.
Configuration::Configuration()
    : verbosity(0), proof_generation(false), interpolation(false), model_generation(false),
      bool_model_generation(false), allow_bool_function_args(false), unsat_core_generation(0),
      proofs_for_cores_only(false), shallow_incrementality(false), random_seed(91648253),
      api_call_trace(0), api_call_trace_dump_config(true), dump_theory_lemmas(false),
      log_sections(1), solver_enabled(true), term_simplifications(true),
      trace_opt_inner_calls(false), owner(this), preprocessor(this), dpll(this, Dpll::Engine::main),
      theory(this), printer(this), optimization(this) {}

// Memberwise assignment is enough because OwnerLink's own operator= ignores its argument. A
// setting added to any sub-record is copied without a change here.
Configuration& Configuration::operator=(const Configuration& other) = default;

void Configuration::copy_to(Configuration* dst) const {
  // Owner links are never copied, so every owner of *dst already points
  // into *dst.
  *dst = *this;
}

} // namespace qrx
