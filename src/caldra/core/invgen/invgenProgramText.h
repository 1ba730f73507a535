// The fixed pieces of the invariant-analysis program, in the order written.
#pragma once

namespace invgen_program {

// Each line binds the same name, apron_man, which MAIN passes on, so the program needs one of
// them. Box works with intervals, Oct with octagons, Polka and Ppl with convex polyhedra; the
// strict variants also represent strict inequalities.
constexpr const char* MANAGER_LINES[] = {
    "let apron_man = Box.manager_alloc ()\n",
    "let apron_man = Oct.manager_alloc ()\n",
    "let apron_man = Polka.manager_alloc_strict ()\n",
    "let apron_man = Polka.manager_alloc_loose ()\n",
    "let apron_man = Ppl.manager_alloc_strict ()\n",
    "let apron_man = Ppl.manager_alloc_loose ()\n",
};
constexpr const char* PPL_WARNING_FORMAT = "WARNING: %s\n";
// This text has a placeholder of its own, which must be filled before the text goes into
// PPL_WARNING_FORMAT, since printf does not expand its arguments.
constexpr const char* PPL_WARNING_TEXT =
    "Analysis using PPL requires APRON to be configured to interface the PPL library.\nYou are "
    "using %s so make sure to have APRON configured.";
// These opens let later pieces write Env, Cond, Parser and Domain1 without a prefix, and make
// printf the one of Format, which understands "@.".
constexpr const char* HEADER = "open Format\nopen Bddapron\n\n";
// Opened in append mode, so text already in the file is kept. The formatter defined here receives
// the output of the manager and of the printed results, so it must precede both.
constexpr const char* APPENDER =
    "let append_smv_filename = \"%s\";;\nlet append_smv_file =\n  (open_out_gen [Open_wronly; "
    "Open_append; Open_creat; Open_text] 0o666 append_smv_filename);;\nlet "
    "tessel_appender_formatter = formatter_of_out_channel append_smv_file;;\n\n\n";
// Entries start as empty strings, so a location that LOCATION_ENTRY does not fill prints as
// nothing.
constexpr const char* LOCATIONS_ARRAY = "let %s = Array.make %d \"\";;\n";
// Indexes run from 0 to one less than the size given above; OCaml raises an exception for others.
constexpr const char* LOCATION_ENTRY = "%s.(%d) <- \"%s\";;\n";
// Creates env, still without variables, on top of the decision diagram manager that COND uses too.
constexpr const char* CUDD =
    "(* use the non-standard ADD, using OCaml values as leaves instead of C double types *)\nlet "
    "cudd = Cudd.Man.make_v();;\nCudd.Man.print_limit := 200;;\nCudd.Man.set_gc 10000\n  (begin "
    "fun () -> printf \"@.CUDD GC@.\" end)\n  (begin fun () -> printf \"@.CUDD REORDER@.\" "
    "end)\n;;\n\n\n(* Construct an environment, then explicitly specify the variables with their "
    "types *)\nlet env = Env.make ~symbol:Env.string_symbol cudd;;\n\n";
constexpr const char* VARIABLES_TITLE =
    "(* Define the variable involved as FixPoint analysis counterparts *)\n";
// The first placeholder must be an OCaml value name, as invgen_is_program_identifier tests; the
// second is the string it stands for.
constexpr const char* VARIABLE_BINDING = "let %s = \"%s\";;\n";
// The placeholder takes an OCaml list expression, which FORGET_EXTRAVARS later hands to
// Domain1.forget_list.
constexpr const char* EXTRAVARS = "\nlet extravar_list = %s\n\n";
// This binds a new env that hides the empty one. OCaml functions keep the binding they saw when
// defined, so pieces that read the global env must come after the closing piece.
constexpr const char* ADD_VARS_OPEN = "let env = Env.add_vars env \n  [\n";
// OCaml accepts a semicolon after the last list element, so the last variable needs no special
// form.
constexpr const char* ADD_VAR = "    (%s, %s);\n";
constexpr const char* ADD_VARS_CLOSE = "  ]\n;;\n";
// A snapshot of the variables, from which PSETTE_FORGET subtracts; it must follow the declarations
// to contain them.
constexpr const char* ALLVARS = "let psette_allvars = Env.vars env;;\n\n";
constexpr const char* COND = "let cond = Cond.make ~symbol:Env.string_symbol cudd;;\n\n\n";
// OCaml's for loop includes its upper bound, so a size of 3 creates vertices 0, 1, 2 and 3: the
// number is the highest vertex, not the count. The name attr_hedge is local to this expression,
// and the ADD_HEDGE lines continue it.
constexpr const char* HYPERGRAPH =
    "(* Define the structure of the hypergraph (wrt our code) *)\nlet initial_info = ();;\nlet "
    "graph_size = %d;;\nlet (g:(int,int,unit,unit,unit) PSHGraph.t) = PSHGraph.create "
    "PSHGraph.stdcompare graph_size initial_info;;\n\n\nlet attr_vertex = () and attr_hedge = () "
    "in\nfor i=0 to graph_size do PSHGraph.add_vertex g i attr_vertex done;\n\n";
// The placeholders are the edge, its sources and its targets. Several entries of an OCaml array
// are separated by semicolons. The generated apply function reads only the first source.
constexpr const char* ADD_HEDGE = "PSHGraph.add_hedge g %s attr_hedge ~pred:[|%s|] ~succ:[|%s|];\n";
// The parameter is commented out, so linE is a partial application still waiting for its string.
// It captures env and cond and therefore follows both.
constexpr const char* LINE_UTILITY =
    "\n\n(* Define the utility function to build a [linear] expression using the parser *)\nlet "
    "linE (*s*) = Parser.expr1_of_string env cond (*s*);;\n\n";
// Meets the state with a constraint parsed from text when the program runs. The result is a new
// value, so callers must bind it again.
constexpr const char* CONSTRAIN_UTILITY =
    "\n(* Define the utility function for constraining the abstract value wrt,\n   the given "
    "string constrint specification:\n   Note that this function returns the constrained abstract "
    "state\n   (i.e. it does not work with side_effect)\n*)\n\n\nlet constrain man cond env bddabs "
    "cons =\n  let make_constraint s = Parser.boolexpr2_of_string env cond s in\n  "
    "Domain1.meet_condition2 man bddabs (make_constraint cons);\n;;\n\n";
// The range is passed to the parser as text: bounds 0 and 5 for "_x" give "_x >= 0 and -_x + 5 >=
// 0".
constexpr const char* BELONGS_TO =
    "\n(* Define the utility function of a variable belonging to a range [lb, ub],\n   "
    "constraining the abstract domain so that:\n   (lb <= y <= ub)   <=>   ((y >= lb) && (-y + ub "
    ">= 0))\n   Note that this function returns the constrained abstract state\n   (i.e. it does "
    "not work with side_effect)\n*)\n\n\nlet belongs_to lb ub var_name man cond env bddabs =\n  "
    "let make_constraint s = Parser.boolexpr2_of_string env cond s in\n  let cons = var_name ^ \" "
    ">= \" ^ (string_of_int lb) ^ \" and \" ^\n   \"-\" ^ var_name ^ \" + \" ^ (string_of_int ub) "
    "^ \" >= \" ^ \"0\"\n  in\n  Domain1.meet_condition2 man bddabs (make_constraint "
    "cons);\n;;\n\n\n";
// Opens a function that CONSTRAIN_LINE pieces fill and FUNCTION_CLOSE ends. The state is its first
// parameter here, whereas constrain takes it last.
constexpr const char* DOMAINS_OPEN =
    "(* This function constrains the abstract states wrt the domain of the involved variables "
    "*)\nlet constrain_wrt_domain bddabs man cond env =\n";
// Each line hides the previous bddabs with a narrower one, so the constraints add up. With no line
// at all, the function returns its argument unchanged.
constexpr const char* CONSTRAIN_LINE =
    "  let bddabs = (constrain man cond env bddabs \"%s\") in \n";
constexpr const char* FUNCTION_CLOSE = "  bddabs\n;;\n";
// Opens two functions at once. BLOCK_CLOSE ends the inner one, and the outer body goes on with the
// calls.
constexpr const char* SMALLINIT_OPEN =
    "(* This function sets up the application of the smallinit-s *)\nlet apply_smallinit bddabs "
    "man cond env =\n  let apply_onetime_smallinit bddabs man cond env =\n";
constexpr const char* BLOCK_CLOSE = "        bddabs\n  in\n";
// A second inner function beside the one for smallinit; it needs a BLOCK_CLOSE of its own before
// it can be called.
constexpr const char* INVAR_OPEN = "  let apply_onetime_invar bddabs man cond env =\n";
constexpr const char* APPLY_SMALLINIT =
    "  let bddabs = apply_onetime_smallinit bddabs man cond env in\n";
constexpr const char* APPLY_INVAR = "  let bddabs = apply_onetime_invar bddabs man cond env in\n";
constexpr const char* RETURN_BDDABS = "  bddabs";
constexpr const char* INIT_OPEN = "(* This function constrains the abstract states wrt the INIT "
                                  "constraints *)\nlet constrain_wrt_INIT bddabs man cond env =\n";
// Starts from the unconstrained state and narrows it by the smallinit, INIT and domain constraints
// in turn, so those three functions must be defined earlier.
constexpr const char* SET_INITIAL_STATES =
    "\n\n(* Define the function for the initialization of abstract states at vertex 0:\n   first "
    "constrain wrt the domains, then do the initialization part\n*)\nlet set_initial_states man "
    "cond env =\n  let bddabs = Domain1.top man env in\n  let bddabs = apply_smallinit bddabs man "
    "cond env in\n  let bddabs = constrain_wrt_INIT bddabs man cond env in \n  "
    "constrain_wrt_domain bddabs man cond env\n;;\n\n\n";
// Opens the transfer function that the manager calls for an edge. It starts from the state of the
// edge's first source, tabs.(0), and the cases of the match follow.
constexpr const char* APPLY_OPEN =
    "(* Define the application function for each edge of the hyper graph\n    i.e. how to label "
    "the hyper edges\n*)\nlet apply man hedge tabs =\n  let bddabs = tabs.(0) in\n  let nabs hedge "
    "=\n    match hedge with\n";
// Starts the case of one edge; its lines rebind bddabs, and EDGE_RETURN gives the last binding as
// the result.
constexpr const char* EDGE_CASE = "      | %s ->\n";
constexpr const char* EDGE_CONSTRAIN =
    "        let bddabs = constrain_wrt_domain bddabs man cond env in\n";
constexpr const char* EDGE_UNTIE = "        (* untie the free (i.e. unbounded) variables *)\n";
constexpr const char* PSETTE_EMPTY =
    "        let psette_strings = PSette.empty Pervasives.compare in\n";
// Takes the OCaml name of an assigned variable, so that the string bound to it joins the set of
// variables to keep.
constexpr const char* PSETTE_ADD = "        let psette_strings = PSette.add %s psette_strings in\n";
// Forgets what the edge does not assign: with _x, _y and _z declared and _x added, _y and _z lose
// their values. Forgetting also drops their ranges, so the domain constraints are applied again.
constexpr const char* PSETTE_FORGET =
    "        let psette_assigned_vars = psette_strings in\n        let psette_forget_vars = "
    "PSette.diff psette_allvars psette_assigned_vars in\n        let bddabs = Domain1.forget_list "
    "man bddabs (PSette.elements psette_forget_vars) in\n        let bddabs = constrain_wrt_domain "
    "bddabs man cond env in\n";
constexpr const char* EDGE_RETURN = "        bddabs\n";
// An edge without a case stops the program with a message. The result pairs the arc label, here
// the unit value, with the new state, as the manager's types demand.
constexpr const char* APPLY_CLOSE =
    "      | other    -> failwith (\"Sorry, no label for edge \" ^ (string_of_int other) ^ "
    "\".\")\n  in\n  let arc_label = () in (arc_label, (nabs hedge))\n\n";
// Real vertices are numbered from 0, so -1 can't be mistaken for one.
constexpr const char* DUMMIES =
    "let vertex_dummy =(-1);;\n    (** dummy value *)\nlet hedge_dummy=(-1);;\n    (** dummy value "
    "*)\n\nlet dot_file = open_out \"t.dot\";;\nlet dot_fmt = Format.formatter_of_out_channel "
    "dot_file;;\n\n\n";
// Must be written verbatim: its %i belong to OCaml's fprintf, and a C format call would consume
// them. Vertex 0 starts from set_initial_states and the others from bottom. The record reads env,
// cond, apply, dot_fmt and the appender's formatter as globals, so their definitions come first.
constexpr const char* FIXPOINT_MANAGER =
    "let get_fixpoint_man man =\n  let (manager:(int,int,('bpart,'a) Domain1.t,unit) "
    "Fixpoint.manager) = {\n    Fixpoint.bottom = begin fun vertex -> Domain1.bottom man env "
    "end;\n    Fixpoint.canonical = begin fun vertex bddabs -> Domain1.canonicalize man bddabs "
    "end;\n    Fixpoint.is_bottom = begin fun vertex bddabs -> Domain1.is_bottom man bddabs end;\n "
    "   Fixpoint.is_leq = begin fun vertex bddabs1 bddabs2 -> Domain1.is_leq man bddabs1 bddabs2 "
    "end;\n    Fixpoint.join = begin fun vertex bddabs1 bddabs2 -> Domain1.join man bddabs1 "
    "bddabs2 end;\n    Fixpoint.join_list =  begin fun vtx labs ->\n                            "
    "List.fold_left\n                              (Bddapron.Domain1.join man)\n                   "
    "           (List.hd labs) (List.tl labs)\n                          end;\n    "
    "Fixpoint.widening = begin fun vertex bddabs1 bddabs2 -> Domain1.widening man bddabs1 bddabs2 "
    "end;\n    Fixpoint.odiff = None;\n    Fixpoint.apply = apply man;\n    Fixpoint.arc_init = "
    "begin fun hedge -> () end;\n    Fixpoint.abstract_init=\n      begin fun vertex ->\n        "
    "if vertex=0 then set_initial_states man cond env else Domain1.bottom man env\n      end;\n\n  "
    "  Fixpoint.print_abstract = Domain1.print man;\n    Fixpoint.print_arc = (fun fmt () -> "
    "pp_print_string fmt \"()\");\n    Fixpoint.print_vertex = pp_print_int;\n    "
    "Fixpoint.print_hedge = pp_print_int;\n\n\n    Fixpoint.accumulate = false;\n    "
    "Fixpoint.print_fmt = tessel_appender_formatter;\n    Fixpoint.print_analysis = false;\n    "
    "Fixpoint.print_component = false;\n    Fixpoint.print_step = false;\n    Fixpoint.print_state "
    "= false;\n    Fixpoint.print_postpre = false;\n    Fixpoint.print_workingsets = false;\n\n\n  "
    "  Fixpoint.dot_fmt = Some dot_fmt;\n    Fixpoint.dot_vertex = (fun fmt v -> fprintf fmt "
    "\"v%i\" v);\n    Fixpoint.dot_hedge = (fun fmt h -> fprintf fmt \"h%i\" h);\n    "
    "Fixpoint.dot_attrvertex = pp_print_int;\n    Fixpoint.dot_attrhedge = pp_print_int;\n}\nin "
    "manager\n;;\n";
// The last placeholder is an array indexed by the vertex, as built by LOCATIONS_ARRAY. The
// trailing arguments are left open for the caller to supply.
constexpr const char* DOMAIN1_PRINTER =
    "let domain1_printer vtx (*args*) = Domain1.print %s(%s %s.(vtx)) (*args*);;\n";
// Runs the analysis from vertex 0 over the whole graph. The names ws and wd are read as globals
// and must be bound above. The text stops inside the then branch, which ANALYSIS_CLOSE completes;
// vertices numbered above the placeholder are not printed.
constexpr const char* ANALYSIS_STD =
    "let fixpoint_make_analysis man =\n  let manager = get_fixpoint_man man in\n  let "
    "compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in\n  let sinit = "
    "PSette.singleton compare_no_closured 0 in\n  let strategy = Fixpoint.make_strategy_default\n  "
    "  ~widening_start:ws ~widening_descend:wd\n    ~vertex_dummy ~hedge_dummy\n    g sinit in\n  "
    "let output = Fixpoint.analysis_std manager g sinit strategy in\n  PSHGraph.iter_vertex "
    "output\n    (begin fun vtx bddabs ~pred ~succ ->\n       (* check in order to print only "
    "about nodes of the original graph *)\n       if (vtx <= %d) then\n";
// The strategy is a function of is_active here, because guided analysis works on growing parts of
// the graph and builds a strategy for each.
constexpr const char* ANALYSIS_GUIDED =
    "let fixpoint_make_analysis man =\n  let manager = get_fixpoint_man man in\n  let "
    "compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in\n  let sinit = "
    "PSette.singleton compare_no_closured 0 in\n  let make_strategy =\n    fun is_active ->\n      "
    "Fixpoint.make_strategy_default\n               ~widening_start:ws ~widening_descend:wd\n      "
    "  ~priority:(PSHGraph.Filter is_active)\n        ~vertex_dummy ~hedge_dummy\n        g "
    "sinit\n  in\n  let output = Fixpoint.analysis_guided\n    manager g sinit make_strategy\n  "
    "in\n  PSHGraph.iter_vertex output\n    (begin fun vtx bddabs ~pred ~succ ->\n       (* check "
    "in order to print only about nodes of the original graph *)\n       if (vtx <= %d) then\n";
// The strategy takes the graph as a parameter, because this analysis explores it from the equation
// while running.
constexpr const char* ANALYSIS_DYN =
    "let fixpoint_make_analysis man =\n  let manager = get_fixpoint_man man in\n  let "
    "compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in\n  let sinit = "
    "PSette.singleton compare_no_closured 0 in\n  let equation = Fixpoint.equation_of_graph g in\n "
    " let make_strategy (graph:(int,int,'a,'b,'c) PSHGraph.t) =\n    "
    "Fixpoint.make_strategy_default\n      ~widening_start:ws ~widening_descend:wd\n      "
    "~vertex_dummy ~hedge_dummy graph sinit\n  in\n  let output = Fixpoint.analysis_dyn\n    "
    "PSHGraph.stdcompare\n    ~guided:false\n    manager equation sinit make_strategy\n  in\n  "
    "PSHGraph.iter_vertex output\n    (begin fun vtx bddabs ~pred ~succ ->\n       (* check in "
    "order to print only about nodes of the original graph *)\n       if (vtx <= %d) then\n";
// Fits between an analysis piece and ANALYSIS_CLOSE. It hides the extra variables from the printed
// state, while the computed fixpoint stays as it was.
constexpr const char* FORGET_EXTRAVARS =
    "         let bddabs = Domain1.forget_list man bddabs extravar_list in\n";
constexpr const char* ANALYSIS_CLOSE = "         domain1_printer vtx man tessel_appender_formatter "
                                       "bddabs\n       else ();\n     end)\n  ;\n  ()\n";
// The placeholder completes the name of a Domain1 constructor, which wraps the APRON manager
// chosen at the top of the program.
constexpr const char* MAIN =
    "let _ =\n  fixpoint_make_analysis (Domain1.make_%s apron_man);\n  ();;\n\n\n";
// Belongs after MAIN, which still writes its results through this channel.
constexpr const char* CLOSE_APPEND = "close_out append_smv_file;;";

} // namespace invgen_program
