// The framework's option table, in registration order: one row per option,
// each followed by its triggers and by one row per accessor. Expanded by
// opt.h (accessor declarations) and opt.cpp (registration and accessor
// bodies) with three row macros:
//
//   OPTION(id, "name", KIND, default, public)
//       KIND: GENERIC (default text or nullptr), BOOL, INT, ENUM (default
//       name; values in opt.cpp's table `enum_values_<id>`), OWNED_ENUM (an
//       enumeration whose value names the package it configures gives at its
//       init), OWNED_TEXT (a text whose check and conversion that package
//       gives at its init), and the options registered with checks of their
//       own: LIBPATH (open_path, default computed at start-up), WORD_FORMAT,
//       SHOWN_STATES, COUNT (a number from 0).
//   TRIGGER(id, trigger_function)   a trigger of this package; higher packages
//                                    add theirs at their own init
//   STEP(function)           a start-up step run at that point, with the env
//   ACCESSOR(function, SHAPE, id, extra)
//       SHAPE               signature                     effect
//       SET_TEXT            bool f(opts, const char*)     set the text
//       SET_INT             bool f(opts, int)             set the integer
//       SET_ENUM_INT        bool f(opts, int)             set the name of the integer
//       SET_CONST           bool f(opts)                  set the text `extra`
//       SET_TRUE, SET_FALSE bool f(opts)                  set a boolean
//       RESET               bool f(opts)                  restore the default
//       GET_TEXT            char* f(opts)                 the text, or null
//       GET_INT, GET_ENUM   int f(opts)                   the integer
//       GET_BOOL            bool f(opts)                  the boolean
//       IS_ENUM             bool f(opts)                  the integer equals `extra`
//       INT_CMP             bool f(opts, int level)       value `extra` level
//       HAS_VALUE           bool f(opts)                  the text is not null
//       TEXT_EQ             bool f(opts)                  the text equals `extra`
//       ENUM_AS_STRING      const char* f(opts)           the current name
//       ENUM_TO_STRING      const char* f(opts, int)      the name of an integer
// No header guard: included once per expansion.

#define TESSEL_OPTION_TABLE(OPTION, TRIGGER, STEP, ACCESSOR)                                       \
  OPTION(open_path, "open_path", LIBPATH, nullptr, true)                                           \
                                                                                                   \
  OPTION(program_name, "program_name", GENERIC, "Tessel", false)                                   \
  ACCESSOR(set_pgm_name, SET_TEXT, program_name, _)                                                \
  ACCESSOR(reset_pgm_name, RESET, program_name, _)                                                 \
  ACCESSOR(get_pgm_name, GET_TEXT, program_name, _)                                                \
                                                                                                   \
  OPTION(program_path, "program_path", GENERIC, nullptr, false)                                    \
  ACCESSOR(set_pgm_path, SET_TEXT, program_path, _)                                                \
  ACCESSOR(reset_pgm_path, RESET, program_path, _)                                                 \
  ACCESSOR(get_pgm_path, GET_TEXT, program_path, _)                                                \
                                                                                                   \
  OPTION(input_file, "input_file", GENERIC, nullptr, true)                                         \
  ACCESSOR(set_input_file, SET_TEXT, input_file, _)                                                \
  ACCESSOR(reset_input_file, RESET, input_file, _)                                                 \
  ACCESSOR(get_input_file, GET_TEXT, input_file, _)                                                \
                                                                                                   \
  OPTION(pp_cpp_path, "pp_cpp_path", GENERIC, nullptr, true)                                       \
  TRIGGER(pp_cpp_path, opt_pp_cpp_path_trigger)                                                    \
  ACCESSOR(set_pp_cpp_path, SET_TEXT, pp_cpp_path, _)                                              \
  ACCESSOR(reset_pp_cpp_path, RESET, pp_cpp_path, _)                                               \
  ACCESSOR(get_pp_cpp_path, GET_TEXT, pp_cpp_path, _)                                              \
                                                                                                   \
  OPTION(pp_m4_path, "pp_m4_path", GENERIC, nullptr, true)                                         \
  TRIGGER(pp_m4_path, opt_pp_m4_path_trigger)                                                      \
  ACCESSOR(set_pp_m4_path, SET_TEXT, pp_m4_path, _)                                                \
  ACCESSOR(reset_pp_m4_path, RESET, pp_m4_path, _)                                                 \
  ACCESSOR(get_pp_m4_path, GET_TEXT, pp_m4_path, _)                                                \
                                                                                                   \
  STEP(init_preprocessors)                                                                         \
                                                                                                   \
  OPTION(script_file, "script_file", GENERIC, nullptr, false)                                      \
  TRIGGER(script_file, opt_script_file_trigger)                                                    \
  ACCESSOR(set_script_file, SET_TEXT, script_file, _)                                              \
  ACCESSOR(reset_script_file, RESET, script_file, _)                                               \
  ACCESSOR(get_script_file, GET_TEXT, script_file, _)                                              \
                                                                                                   \
  OPTION(quiet_mode, "quiet_mode", BOOL, false, false)                                             \
  ACCESSOR(set_quiet_mode, SET_TRUE, quiet_mode, _)                                                \
  ACCESSOR(unset_quiet_mode, SET_FALSE, quiet_mode, _)                                             \
  ACCESSOR(opt_get_quiet_mode, GET_BOOL, quiet_mode, _)                                            \
                                                                                                   \
  OPTION(input_order_file, "input_order_file", GENERIC, nullptr, true)                             \
  ACCESSOR(set_input_order_file, SET_TEXT, input_order_file, _)                                    \
  ACCESSOR(reset_input_order_file, RESET, input_order_file, _)                                     \
  ACCESSOR(get_input_order_file, GET_TEXT, input_order_file, _)                                    \
                                                                                                   \
  OPTION(output_order_file, "output_order_file", GENERIC, "temp.ord", true)                        \
  ACCESSOR(set_output_order_file, SET_TEXT, output_order_file, _)                                  \
  ACCESSOR(reset_output_order_file, RESET, output_order_file, _)                                   \
  ACCESSOR(get_output_order_file, GET_TEXT, output_order_file, _)                                  \
  ACCESSOR(is_default_order_file, TEXT_EQ, output_order_file, "temp.ord")                          \
                                                                                                   \
  OPTION(trans_order_file, "trans_order_file", GENERIC, nullptr, true)                             \
  TRIGGER(trans_order_file, opt_trans_order_file_trigger)                                          \
  ACCESSOR(set_trans_order_file, SET_TEXT, trans_order_file, _)                                    \
  ACCESSOR(reset_trans_order_file, RESET, trans_order_file, _)                                     \
  ACCESSOR(get_trans_order_file, GET_TEXT, trans_order_file, _)                                    \
  ACCESSOR(opt_trans_order_file, HAS_VALUE, trans_order_file, _)                                   \
                                                                                                   \
  OPTION(output_flatten_model_file, "output_flatten_model_file", GENERIC, nullptr, true)           \
  ACCESSOR(set_output_flatten_model_file, SET_TEXT, output_flatten_model_file, _)                  \
  ACCESSOR(reset_output_flatten_model_file, RESET, output_flatten_model_file, _)                   \
  ACCESSOR(get_output_flatten_model_file, GET_TEXT, output_flatten_model_file, _)                  \
                                                                                                   \
  OPTION(output_boolean_model_file, "output_boolean_model_file", GENERIC, nullptr, true)           \
  ACCESSOR(set_output_boolean_model_file, SET_TEXT, output_boolean_model_file, _)                  \
  ACCESSOR(reset_output_boolean_model_file, RESET, output_boolean_model_file, _)                   \
  ACCESSOR(get_output_boolean_model_file, GET_TEXT, output_boolean_model_file, _)                  \
                                                                                                   \
  OPTION(output_word_format, "output_word_format", WORD_FORMAT, "10", true)                        \
  ACCESSOR(set_output_word_format, SET_INT, output_word_format, _)                                 \
  ACCESSOR(get_output_word_format, GET_INT, output_word_format, _)                                 \
                                                                                                   \
  OPTION(backward_compatibility, "backward_compatibility", BOOL, false, true)                      \
  ACCESSOR(set_backward_comp, SET_TRUE, backward_compatibility, _)                                 \
  ACCESSOR(unset_backward_comp, SET_FALSE, backward_compatibility, _)                              \
  ACCESSOR(opt_backward_comp, GET_BOOL, backward_compatibility, _)                                 \
                                                                                                   \
  OPTION(type_checking_warning_on, "type_checking_warning_on", BOOL, true, true)                   \
  ACCESSOR(set_type_checking_warning_on, SET_TRUE, type_checking_warning_on, _)                    \
  ACCESSOR(unset_type_checking_warning_on, SET_FALSE, type_checking_warning_on, _)                 \
  ACCESSOR(opt_type_checking_warning_on, GET_BOOL, type_checking_warning_on, _)                    \
                                                                                                   \
  OPTION(verbose_level, "verbose_level", INT, 0, true)                                             \
  ACCESSOR(set_verbose_level, SET_INT, verbose_level, _)                                           \
  ACCESSOR(get_verbose_level, GET_INT, verbose_level, _)                                           \
  ACCESSOR(opt_verbose_level_eq, INT_CMP, verbose_level, ==)                                       \
  ACCESSOR(opt_verbose_level_gt, INT_CMP, verbose_level, >)                                        \
  ACCESSOR(opt_verbose_level_ge, INT_CMP, verbose_level, >=)                                       \
  ACCESSOR(opt_verbose_level_lt, INT_CMP, verbose_level, <)                                        \
  ACCESSOR(opt_verbose_level_le, INT_CMP, verbose_level, <=)                                       \
                                                                                                   \
  OPTION(default_trace_plugin, "default_trace_plugin", INT, 0, true)                               \
  ACCESSOR(set_default_trace_plugin, SET_INT, default_trace_plugin, _)                             \
  ACCESSOR(get_default_trace_plugin, GET_INT, default_trace_plugin, _)                             \
                                                                                                   \
  OPTION(run_cpp, "run_cpp", GENERIC, "", false)                                                   \
  TRIGGER(run_cpp, opt_run_cpp_trigger)                                                            \
                                                                                                   \
  OPTION(pp_list, "pp_list", GENERIC, "", true)                                                    \
  TRIGGER(pp_list, opt_pp_list_trigger)                                                            \
  ACCESSOR(get_pp_list, GET_TEXT, pp_list, _)                                                      \
                                                                                                   \
  OPTION(shown_states, "shown_states", SHOWN_STATES, "25", true)                                   \
  ACCESSOR(set_shown_states_level, SET_INT, shown_states, _)                                       \
  ACCESSOR(opt_shown_states_level, GET_INT, shown_states, _)                                       \
                                                                                                   \
  OPTION(history_length, "history_length", COUNT, "1000", true)                                    \
  ACCESSOR(opt_history_length, GET_INT, history_length, _)                                         \
                                                                                                   \
  OPTION(check_fsm, "check_fsm", BOOL, false, true)                                                \
  ACCESSOR(set_check_fsm, SET_TRUE, check_fsm, _)                                                  \
  ACCESSOR(unset_check_fsm, SET_FALSE, check_fsm, _)                                               \
  ACCESSOR(opt_check_fsm, GET_BOOL, check_fsm, _)                                                  \
                                                                                                   \
  OPTION(ignore_spec, "ignore_spec", BOOL, false, false)                                           \
  ACCESSOR(set_ignore_spec, SET_TRUE, ignore_spec, _)                                              \
  ACCESSOR(unset_ignore_spec, SET_FALSE, ignore_spec, _)                                           \
  ACCESSOR(opt_ignore_spec, GET_BOOL, ignore_spec, _)                                              \
                                                                                                   \
  OPTION(ignore_compute, "ignore_compute", BOOL, false, false)                                     \
  ACCESSOR(set_ignore_compute, SET_TRUE, ignore_compute, _)                                        \
  ACCESSOR(unset_ignore_compute, SET_FALSE, ignore_compute, _)                                     \
  ACCESSOR(opt_ignore_compute, GET_BOOL, ignore_compute, _)                                        \
                                                                                                   \
  OPTION(ignore_ltlspec, "ignore_ltlspec", BOOL, false, false)                                     \
  ACCESSOR(set_ignore_ltlspec, SET_TRUE, ignore_ltlspec, _)                                        \
  ACCESSOR(unset_ignore_ltlspec, SET_FALSE, ignore_ltlspec, _)                                     \
  ACCESSOR(opt_ignore_ltlspec, GET_BOOL, ignore_ltlspec, _)                                        \
                                                                                                   \
  OPTION(ignore_pslspec, "ignore_pslspec", BOOL, false, false)                                     \
  ACCESSOR(set_ignore_pslspec, SET_TRUE, ignore_pslspec, _)                                        \
  ACCESSOR(unset_ignore_pslspec, SET_FALSE, ignore_pslspec, _)                                     \
  ACCESSOR(opt_ignore_pslspec, GET_BOOL, ignore_pslspec, _)                                        \
                                                                                                   \
  OPTION(ignore_invar, "ignore_invar", BOOL, false, false)                                         \
  ACCESSOR(set_ignore_invar, SET_TRUE, ignore_invar, _)                                            \
  ACCESSOR(unset_ignore_invar, SET_FALSE, ignore_invar, _)                                         \
  ACCESSOR(opt_ignore_invar, GET_BOOL, ignore_invar, _)                                            \
                                                                                                   \
  OPTION(forward_search, "forward_search", BOOL, true, true)                                       \
  TRIGGER(forward_search, opt_set_reachable_states_trigger)                                        \
  ACCESSOR(set_forward_search, SET_TRUE, forward_search, _)                                        \
  ACCESSOR(unset_forward_search, SET_FALSE, forward_search, _)                                     \
  ACCESSOR(opt_forward_search, GET_BOOL, forward_search, _)                                        \
                                                                                                   \
  OPTION(ltl_tableau_forward_search, "ltl_tableau_forward_search", BOOL, false, true)              \
  ACCESSOR(set_ltl_tableau_forward_search, SET_TRUE, ltl_tableau_forward_search, _)                \
  ACCESSOR(unset_ltl_tableau_forward_search, SET_FALSE, ltl_tableau_forward_search, _)             \
  ACCESSOR(opt_ltl_tableau_forward_search, GET_BOOL, ltl_tableau_forward_search, _)                \
                                                                                                   \
  OPTION(use_reachable_states, "use_reachable_states", BOOL, true, false)                          \
  ACCESSOR(set_use_reachable_states, SET_TRUE, use_reachable_states, _)                            \
  ACCESSOR(unset_use_reachable_states, SET_FALSE, use_reachable_states, _)                         \
  ACCESSOR(opt_use_reachable_states, GET_BOOL, use_reachable_states, _)                            \
                                                                                                   \
  OPTION(print_reachable, "print_reachable", BOOL, false, false)                                   \
  TRIGGER(print_reachable, opt_set_reachable_states_trigger)                                       \
  ACCESSOR(set_print_reachable, SET_TRUE, print_reachable, _)                                      \
  ACCESSOR(unset_print_reachable, SET_FALSE, print_reachable, _)                                   \
  ACCESSOR(opt_print_reachable, GET_BOOL, print_reachable, _)                                      \
                                                                                                   \
  OPTION(enable_reorder, "enable_reorder", BOOL, false, false)                                     \
  ACCESSOR(set_reorder, SET_TRUE, enable_reorder, _)                                               \
  ACCESSOR(unset_reorder, SET_FALSE, enable_reorder, _)                                            \
  ACCESSOR(opt_reorder, GET_BOOL, enable_reorder, _)                                               \
                                                                                                   \
  OPTION(reorder_method, "reorder_method", OWNED_ENUM, "sift", true)                               \
  ACCESSOR(set_reorder_method, SET_ENUM_INT, reorder_method, _)                                    \
  ACCESSOR(get_reorder_method, GET_ENUM, reorder_method, _)                                        \
                                                                                                   \
  OPTION(dynamic_reorder, "dynamic_reorder", BOOL, false, true)                                    \
  ACCESSOR(set_dynamic_reorder, SET_TRUE, dynamic_reorder, _)                                      \
  ACCESSOR(unset_dynamic_reorder, SET_FALSE, dynamic_reorder, _)                                   \
  ACCESSOR(opt_dynamic_reorder, GET_BOOL, dynamic_reorder, _)                                      \
                                                                                                   \
  OPTION(enable_sexp2bdd_caching, "enable_sexp2bdd_caching", BOOL, true, true)                     \
  ACCESSOR(set_enable_sexp2bdd_caching, SET_TRUE, enable_sexp2bdd_caching, _)                      \
  ACCESSOR(unset_enable_sexp2bdd_caching, SET_FALSE, enable_sexp2bdd_caching, _)                   \
  ACCESSOR(opt_enable_sexp2bdd_caching, GET_BOOL, enable_sexp2bdd_caching, _)                      \
                                                                                                   \
  OPTION(batch, "batch", BOOL, true, false)                                                        \
  ACCESSOR(set_batch, SET_TRUE, batch, _)                                                          \
  ACCESSOR(unset_batch, SET_FALSE, batch, _)                                                       \
  ACCESSOR(opt_batch, GET_BOOL, batch, _)                                                          \
                                                                                                   \
  OPTION(partition_method, "partition_method", ENUM, "Threshold", true)                            \
  ACCESSOR(set_partition_method, SET_ENUM_INT, partition_method, _)                                \
  ACCESSOR(get_partition_method, GET_ENUM, partition_method, _)                                    \
  ACCESSOR(set_monolithic, SET_CONST, partition_method, "Monolithic")                              \
  ACCESSOR(set_conj_partitioning, SET_CONST, partition_method, "Threshold")                        \
  ACCESSOR(set_iwls95cp_partitioning, SET_CONST, partition_method, "Iwls95CP")                     \
  ACCESSOR(reset_partitioning_method, RESET, partition_method, _)                                  \
  ACCESSOR(opt_monolithic, IS_ENUM, partition_method, 0)                                           \
  ACCESSOR(opt_conj_partitioning, IS_ENUM, partition_method, 1)                                    \
  ACCESSOR(opt_iwls95cp_partitioning, IS_ENUM, partition_method, 2)                                \
                                                                                                   \
  OPTION(conj_part_threshold, "conj_part_threshold", INT, 1000, true)                              \
  ACCESSOR(set_conj_part_threshold, SET_INT, conj_part_threshold, _)                               \
  ACCESSOR(reset_conj_part_threshold, RESET, conj_part_threshold, _)                               \
  ACCESSOR(get_conj_part_threshold, GET_INT, conj_part_threshold, _)                               \
                                                                                                   \
  OPTION(image_cluster_size, "image_cluster_size", INT, 1000, true)                                \
  ACCESSOR(set_image_cluster_size, SET_INT, image_cluster_size, _)                                 \
  ACCESSOR(reset_image_cluster_size, RESET, image_cluster_size, _)                                 \
  ACCESSOR(get_image_cluster_size, GET_INT, image_cluster_size, _)                                 \
                                                                                                   \
  OPTION(iwls95preorder, "iwls95preorder", BOOL, false, true)                                      \
  ACCESSOR(set_iwls95_preorder, SET_TRUE, iwls95preorder, _)                                       \
  ACCESSOR(unset_iwls95_preorder, SET_FALSE, iwls95preorder, _)                                    \
  ACCESSOR(opt_iwls95_preorder, GET_BOOL, iwls95preorder, _)                                       \
                                                                                                   \
  OPTION(affinity, "affinity", BOOL, true, true)                                                   \
  ACCESSOR(set_affinity, SET_TRUE, affinity, _)                                                    \
  ACCESSOR(unset_affinity, SET_FALSE, affinity, _)                                                 \
  ACCESSOR(opt_affinity, GET_BOOL, affinity, _)                                                    \
                                                                                                   \
  OPTION(append_clusters, "append_clusters", BOOL, true, false)                                    \
  ACCESSOR(set_append_clusters, SET_TRUE, append_clusters, _)                                      \
  ACCESSOR(unset_append_clusters, SET_FALSE, append_clusters, _)                                   \
  ACCESSOR(opt_append_clusters, GET_BOOL, append_clusters, _)                                      \
                                                                                                   \
  OPTION(ignore_init_file, "ignore_init_file", BOOL, false, true)                                  \
  ACCESSOR(set_ignore_init_file, SET_TRUE, ignore_init_file, _)                                    \
  ACCESSOR(unset_ignore_init_file, SET_FALSE, ignore_init_file, _)                                 \
  ACCESSOR(opt_ignore_init_file, GET_BOOL, ignore_init_file, _)                                    \
                                                                                                   \
  OPTION(ag_only_search, "ag_only_search", BOOL, false, true)                                      \
  ACCESSOR(set_ag_only, SET_TRUE, ag_only_search, _)                                               \
  ACCESSOR(unset_ag_only, SET_FALSE, ag_only_search, _)                                            \
  ACCESSOR(opt_ag_only, GET_BOOL, ag_only_search, _)                                               \
                                                                                                   \
  OPTION(cone_of_influence, "cone_of_influence", BOOL, false, true)                                \
  ACCESSOR(set_cone_of_influence, SET_TRUE, cone_of_influence, _)                                  \
  ACCESSOR(unset_cone_of_influence, SET_FALSE, cone_of_influence, _)                               \
  ACCESSOR(opt_cone_of_influence, GET_BOOL, cone_of_influence, _)                                  \
                                                                                                   \
  OPTION(list_properties, "list_properties", BOOL, false, false)                                   \
  ACCESSOR(set_list_properties, SET_TRUE, list_properties, _)                                      \
  ACCESSOR(unset_list_properties, SET_FALSE, list_properties, _)                                   \
  ACCESSOR(opt_list_properties, GET_BOOL, list_properties, _)                                      \
                                                                                                   \
  OPTION(prop_print_method, "prop_print_method", ENUM, "formula", true)                            \
  ACCESSOR(set_prop_print_method, SET_TEXT, prop_print_method, _)                                  \
  ACCESSOR(reset_prop_print_method, RESET, prop_print_method, _)                                   \
  ACCESSOR(get_prop_print_method, GET_ENUM, prop_print_method, _)                                  \
                                                                                                   \
  OPTION(prop_no, "prop_no", INT, -1, false)                                                       \
  ACCESSOR(set_prop_no, SET_INT, prop_no, _)                                                       \
  ACCESSOR(get_prop_no, GET_INT, prop_no, _)                                                       \
                                                                                                   \
  OPTION(use_fair_states, "use_fair_states", BOOL, true, false)                                    \
  ACCESSOR(set_use_fair_states, SET_TRUE, use_fair_states, _)                                      \
  ACCESSOR(unset_use_fair_states, SET_FALSE, use_fair_states, _)                                   \
  ACCESSOR(opt_use_fair_states, GET_BOOL, use_fair_states, _)                                      \
                                                                                                   \
  OPTION(counter_examples, "counter_examples", BOOL, true, true)                                   \
  ACCESSOR(set_counter_examples, SET_TRUE, counter_examples, _)                                    \
  ACCESSOR(unset_counter_examples, SET_FALSE, counter_examples, _)                                 \
  ACCESSOR(opt_counter_examples, GET_BOOL, counter_examples, _)                                    \
                                                                                                   \
  OPTION(traces_hiding_prefix, "traces_hiding_prefix", GENERIC, "__", true)                        \
  ACCESSOR(set_traces_hiding_prefix, SET_TEXT, traces_hiding_prefix, _)                            \
  ACCESSOR(opt_traces_hiding_prefix, GET_TEXT, traces_hiding_prefix, _)                            \
                                                                                                   \
  OPTION(bdd_encode_word_bits, "bdd_encode_word_bits", BOOL, true, false)                          \
  ACCESSOR(set_bdd_encoding_word_bits, SET_TRUE, bdd_encode_word_bits, _)                          \
  ACCESSOR(unset_bdd_encoding_word_bits, SET_FALSE, bdd_encode_word_bits, _)                       \
  ACCESSOR(reset_bdd_encoding_word_bits, RESET, bdd_encode_word_bits, _)                           \
  ACCESSOR(opt_bdd_encoding_word_bits, GET_BOOL, bdd_encode_word_bits, _)                          \
                                                                                                   \
  OPTION(traces_regexp, "traces_regexp", GENERIC, nullptr, true)                                   \
  TRIGGER(traces_regexp, opt_traces_regexp_trigger)                                                \
  ACCESSOR(set_traces_regexp, SET_TEXT, traces_regexp, _)                                          \
  ACCESSOR(opt_traces_regexp, GET_TEXT, traces_regexp, _)                                          \
                                                                                                   \
  OPTION(on_failure_script_quits, "on_failure_script_quits", BOOL, false, true)                    \
  ACCESSOR(set_on_failure_script_quits, SET_TRUE, on_failure_script_quits, _)                      \
  ACCESSOR(unset_on_failure_script_quits, SET_FALSE, on_failure_script_quits, _)                   \
  ACCESSOR(opt_on_failure_script_quits, GET_BOOL, on_failure_script_quits, _)                      \
                                                                                                   \
  OPTION(write_order_dumps_bits, "write_order_dumps_bits", BOOL, true, true)                       \
  ACCESSOR(set_write_order_dumps_bits, SET_TRUE, write_order_dumps_bits, _)                        \
  ACCESSOR(unset_write_order_dumps_bits, SET_FALSE, write_order_dumps_bits, _)                     \
  ACCESSOR(opt_write_order_dumps_bits, GET_BOOL, write_order_dumps_bits, _)                        \
                                                                                                   \
  OPTION(use_ansi_c_div_op, "use_ansi_c_div_op", BOOL, true, false)                                \
  ACCESSOR(unset_use_ansi_c_div_op, SET_FALSE, use_ansi_c_div_op, _)                               \
  ACCESSOR(opt_use_ansi_c_div_op, GET_BOOL, use_ansi_c_div_op, _)                                  \
                                                                                                   \
  OPTION(vars_order_type, "vars_order_type", OWNED_ENUM, "inputs_before_bi", true)                 \
  ACCESSOR(set_vars_order_type, SET_ENUM_INT, vars_order_type, _)                                  \
  ACCESSOR(get_vars_order_type, GET_ENUM, vars_order_type, _)                                      \
                                                                                                   \
  OPTION(bdd_static_order_heuristics, "bdd_static_order_heuristics", OWNED_ENUM, "basic", true)    \
  ACCESSOR(set_bdd_static_order_heuristics, SET_ENUM_INT, bdd_static_order_heuristics, _)          \
  ACCESSOR(get_bdd_static_order_heuristics, GET_ENUM, bdd_static_order_heuristics, _)              \
                                                                                                   \
  OPTION(sexp_inlining, "sexp_inlining", BOOL, false, true)                                        \
  ACCESSOR(set_symb_inlining, SET_TRUE, sexp_inlining, _)                                          \
  ACCESSOR(unset_symb_inlining, SET_FALSE, sexp_inlining, _)                                       \
  ACCESSOR(opt_symb_inlining, GET_BOOL, sexp_inlining, _)                                          \
                                                                                                   \
  OPTION(rbc_rbc2cnf_algorithm, "rbc_rbc2cnf_algorithm", ENUM, "sheridan", true)                   \
  ACCESSOR(set_rbc2cnf_algorithm, SET_ENUM_INT, rbc_rbc2cnf_algorithm, _)                          \
  ACCESSOR(unset_rbc2cnf_algorithm, RESET, rbc_rbc2cnf_algorithm, _)                               \
  ACCESSOR(get_rbc2cnf_algorithm, GET_ENUM, rbc_rbc2cnf_algorithm, _)                              \
                                                                                                   \
  OPTION(rbc_inlining, "rbc_inlining", BOOL, true, true)                                           \
  ACCESSOR(set_rbc_inlining, SET_TRUE, rbc_inlining, _)                                            \
  ACCESSOR(unset_rbc_inlining, SET_FALSE, rbc_inlining, _)                                         \
  ACCESSOR(opt_rbc_inlining, GET_BOOL, rbc_inlining, _)                                            \
                                                                                                   \
  OPTION(rbc_inlining_lazy, "rbc_inlining_lazy", BOOL, false, false)                               \
  TRIGGER(rbc_inlining_lazy, opt_rbc_inlining_lazy_trigger)                                        \
  ACCESSOR(set_rbc_inlining_lazy, SET_TRUE, rbc_inlining_lazy, _)                                  \
  ACCESSOR(unset_rbc_inlining_lazy, SET_FALSE, rbc_inlining_lazy, _)                               \
  ACCESSOR(opt_rbc_inlining_lazy, GET_BOOL, rbc_inlining_lazy, _)                                  \
                                                                                                   \
  OPTION(sat_solver, "sat_solver", OWNED_TEXT, "MiniSat", true)                                    \
  ACCESSOR(set_sat_solver, SET_TEXT, sat_solver, _)                                                \
  ACCESSOR(get_sat_solver, GET_TEXT, sat_solver, _)                                                \
                                                                                                   \
  OPTION(traces_show_defines, "traces_show_defines", BOOL, true, true)                             \
  ACCESSOR(set_show_defines_in_traces, SET_TRUE, traces_show_defines, _)                           \
  ACCESSOR(unset_show_defines_in_traces, SET_FALSE, traces_show_defines, _)                        \
  ACCESSOR(opt_show_defines_in_traces, GET_BOOL, traces_show_defines, _)                           \
                                                                                                   \
  OPTION(traces_show_defines_with_next, "traces_show_defines_with_next", BOOL, true, true)         \
  ACCESSOR(set_show_defines_with_next, SET_TRUE, traces_show_defines_with_next, _)                 \
  ACCESSOR(unset_show_defines_with_next, SET_FALSE, traces_show_defines_with_next, _)              \
  ACCESSOR(opt_show_defines_with_next, GET_BOOL, traces_show_defines_with_next, _)                 \
                                                                                                   \
  OPTION(check_invar_strategy, "check_invar_strategy", ENUM, "forward", true)                      \
  ACCESSOR(set_check_invar_strategy, SET_ENUM_INT, check_invar_strategy, _)                        \
  ACCESSOR(opt_check_invar_strategy, GET_ENUM, check_invar_strategy, _)                            \
  ACCESSOR(opt_check_invar_strategy_as_string, ENUM_AS_STRING, check_invar_strategy, _)            \
  ACCESSOR(opt_check_invar_strategy_to_string, ENUM_TO_STRING, check_invar_strategy, _)            \
                                                                                                   \
  OPTION(check_invar_forward_backward_heuristic, "check_invar_forward_backward_heuristic", ENUM,   \
         "zigzag", true)                                                                           \
  ACCESSOR(set_check_invar_fb_heuristic, SET_ENUM_INT, check_invar_forward_backward_heuristic, _)  \
  ACCESSOR(opt_check_invar_fb_heuristic, GET_ENUM, check_invar_forward_backward_heuristic, _)      \
  ACCESSOR(opt_check_invar_fb_heuristic_as_string, ENUM_AS_STRING,                                 \
           check_invar_forward_backward_heuristic, _)                                              \
  ACCESSOR(opt_check_invar_fb_heuristic_to_string, ENUM_TO_STRING,                                 \
           check_invar_forward_backward_heuristic, _)                                              \
                                                                                                   \
  OPTION(check_invar_bddbmc_heuristic, "check_invar_bddbmc_heuristic", ENUM, "steps", true)        \
  ACCESSOR(set_check_invar_bddbmc_heuristic, SET_ENUM_INT, check_invar_bddbmc_heuristic, _)        \
  ACCESSOR(opt_check_invar_bddbmc_heuristic, GET_ENUM, check_invar_bddbmc_heuristic, _)            \
  ACCESSOR(opt_check_invar_bddbmc_heuristic_as_string, ENUM_AS_STRING,                             \
           check_invar_bddbmc_heuristic, _)                                                        \
  ACCESSOR(opt_check_invar_bddbmc_heuristic_to_string, ENUM_TO_STRING,                             \
           check_invar_bddbmc_heuristic, _)                                                        \
                                                                                                   \
  OPTION(check_invar_bddbmc_threshold, "check_invar_bddbmc_threshold", INT, 10, true)              \
  ACCESSOR(set_check_invar_bddbmc_heuristic_threshold, SET_INT, check_invar_bddbmc_threshold, _)   \
  ACCESSOR(opt_check_invar_bddbmc_heuristic_threshold, GET_INT, check_invar_bddbmc_threshold, _)   \
                                                                                                   \
  OPTION(daggifier_enabled, "daggifier_enabled", BOOL, true, true)                                 \
  ACCESSOR(opt_enable_daggifier, SET_TRUE, daggifier_enabled, _)                                   \
  ACCESSOR(opt_disable_daggifier, SET_FALSE, daggifier_enabled, _)                                 \
  ACCESSOR(opt_is_daggifier_enabled, GET_BOOL, daggifier_enabled, _)                               \
                                                                                                   \
  OPTION(daggifier_counter_threshold, "daggifier_counter_threshold", INT, 3, true)                 \
  ACCESSOR(opt_set_daggifier_counter_threshold, SET_INT, daggifier_counter_threshold, _)           \
  ACCESSOR(opt_get_daggifier_counter_threshold, GET_INT, daggifier_counter_threshold, _)           \
                                                                                                   \
  OPTION(daggifier_depth_threshold, "daggifier_depth_threshold", INT, 2, true)                     \
  ACCESSOR(opt_set_daggifier_depth_threshold, SET_INT, daggifier_depth_threshold, _)               \
  ACCESSOR(opt_get_daggifier_depth_threshold, GET_INT, daggifier_depth_threshold, _)               \
                                                                                                   \
  OPTION(daggifier_statistics, "daggifier_statistics", BOOL, false, true)                          \
  ACCESSOR(set_daggifier_statistics, SET_TRUE, daggifier_statistics, _)                            \
  ACCESSOR(unset_daggifier_statistics, SET_FALSE, daggifier_statistics, _)                         \
  ACCESSOR(opt_get_daggifier_statistics, GET_BOOL, daggifier_statistics, _)                        \
                                                                                                   \
  OPTION(oreg_justice_emptiness_bdd_algorithm, "oreg_justice_emptiness_bdd_algorithm", OWNED_ENUM, \
         "EL_bwd", true)                                                                           \
  ACCESSOR(set_oreg_justice_emptiness_bdd_algorithm, SET_ENUM_INT,                                 \
           oreg_justice_emptiness_bdd_algorithm, _)                                                \
  ACCESSOR(reset_oreg_justice_emptiness_bdd_algorithm, RESET,                                      \
           oreg_justice_emptiness_bdd_algorithm, _)                                                \
  ACCESSOR(get_oreg_justice_emptiness_bdd_algorithm, GET_ENUM,                                     \
           oreg_justice_emptiness_bdd_algorithm, _)                                                \
                                                                                                   \
  OPTION(use_coi_size_sorting, "use_coi_size_sorting", BOOL, true, true)                           \
  ACCESSOR(set_use_coi_size_sorting, SET_TRUE, use_coi_size_sorting, _)                            \
  ACCESSOR(unset_use_coi_size_sorting, SET_FALSE, use_coi_size_sorting, _)                         \
  ACCESSOR(opt_use_coi_size_sorting, GET_BOOL, use_coi_size_sorting, _)                            \
                                                                                                   \
  OPTION(disable_syntactic_checks, "disable_syntactic_checks", BOOL, false, true)                  \
  ACCESSOR(opt_disable_syntactic_checks, SET_TRUE, disable_syntactic_checks, _)                    \
  ACCESSOR(opt_enable_syntactic_checks, SET_FALSE, disable_syntactic_checks, _)                    \
  ACCESSOR(opt_syntactic_checks_disabled, GET_BOOL, disable_syntactic_checks, _)                   \
                                                                                                   \
  OPTION(expansion_limit, "expansion_limit", INT, 65536, true)                                     \
  ACCESSOR(set_expansion_limit, SET_INT, expansion_limit, _)                                       \
  ACCESSOR(reset_expansion_limit, RESET, expansion_limit, _)                                       \
  ACCESSOR(get_expansion_limit, GET_INT, expansion_limit, _)                                       \
                                                                                                   \
  OPTION(keep_single_value_vars, "keep_single_value_vars", BOOL, false, true)                      \
  ACCESSOR(set_keep_single_value_vars, SET_TRUE, keep_single_value_vars, _)                        \
  ACCESSOR(unset_keep_single_value_vars, SET_FALSE, keep_single_value_vars, _)                     \
  ACCESSOR(opt_keep_single_value_vars, GET_BOOL, keep_single_value_vars, _)                        \
                                                                                                   \
  OPTION(default_simulation_steps, "default_simulation_steps", INT, 10, true)                      \
  ACCESSOR(set_default_simulation_steps, SET_INT, default_simulation_steps, _)                     \
  ACCESSOR(reset_default_simulation_steps, RESET, default_simulation_steps, _)                     \
  ACCESSOR(get_default_simulation_steps, GET_INT, default_simulation_steps, _)                     \
                                                                                                   \
  OPTION(ltl2smv_single_justice, "ltl2smv_single_justice", BOOL, false, true)                      \
  ACCESSOR(set_ltl2smv_single_justice, SET_TRUE, ltl2smv_single_justice, _)                        \
  ACCESSOR(unset_ltl2smv_single_justice, RESET, ltl2smv_single_justice, _)                         \
  ACCESSOR(opt_ltl2smv_single_justice, GET_BOOL, ltl2smv_single_justice, _)                        \
                                                                                                   \
  OPTION(boolean_conversion_uses_predicate_normalization,                                          \
         "boolean_conversion_uses_predicate_normalization", BOOL, false, true)                     \
  ACCESSOR(set_boolconv_uses_prednorm, SET_TRUE, boolean_conversion_uses_predicate_normalization,  \
           _)                                                                                      \
  ACCESSOR(unset_boolconv_uses_prednorm, RESET, boolean_conversion_uses_predicate_normalization,   \
           _)                                                                                      \
  ACCESSOR(opt_boolconv_uses_prednorm, GET_BOOL, boolean_conversion_uses_predicate_normalization,  \
           _)                                                                                      \
                                                                                                   \
  OPTION(expand_wordarrays, "expand_wordarrays", BOOL, false, true)                                \
  ACCESSOR(set_expand_wordarrays, SET_TRUE, expand_wordarrays, _)                                  \
  ACCESSOR(unset_expand_wordarrays, RESET, expand_wordarrays, _)                                   \
  ACCESSOR(opt_expand_wordarrays, GET_BOOL, expand_wordarrays, _)
