open Format
open Bddapron

let append_smv_filename = "invgen_append.smv";;
let append_smv_file =
  (open_out_gen [Open_wronly; Open_append; Open_creat; Open_text] 0o666 append_smv_filename);;
let tessel_appender_formatter = formatter_of_out_channel append_smv_file;;


let apron_man = Box.manager_alloc ()
let ws = 1
let wd = 2
let estate_expr_ = Array.make 1 "";;
estate_expr_.(0) <- "TRUE";;


(* use the non-standard ADD, using OCaml values as leaves instead of C double types *)
let cudd = Cudd.Man.make_v();;
Cudd.Man.print_limit := 200;;
Cudd.Man.set_gc 10000
  (begin fun () -> printf "@.CUDD GC@." end)
  (begin fun () -> printf "@.CUDD REORDER@." end)
;;


(* Construct an environment, then explicitly specify the variables with their types *)
let env = Env.make ~symbol:Env.string_symbol cudd;;

(* Define the variable involved as FixPoint analysis counterparts *)
let _NWvar_1_K = "_NWvar_1_K";;
let _NWvar_0_K = "_NWvar_0_K";;
let next__n = "next__n";;
let _n = "_n";;
let next__x = "next__x";;
let _x = "_x";;


let extravar_list = [_NWvar_0_K; _NWvar_1_K; ]



let env = Env.add_vars env 
  [
    (_NWvar_1_K, `Int);
    (_NWvar_0_K, `Int);
    (next__n, `Int);
    (_n, `Int);
    (next__x, `Int);
    (_x, `Int);
  ]
;;

let psette_allvars = Env.vars env;;

let cond = Cond.make ~symbol:Env.string_symbol cudd;;


(* Define the structure of the hypergraph (wrt our code) *)
let initial_info = ();;
let graph_size = 1;;
let (g:(int,int,unit,unit,unit) PSHGraph.t) = PSHGraph.create PSHGraph.stdcompare graph_size initial_info;;


let attr_vertex = () and attr_hedge = () in
for i=0 to graph_size do PSHGraph.add_vertex g i attr_vertex done;

PSHGraph.add_hedge g 0 attr_hedge ~pred:[|0|] ~succ:[|0|];
;;


(* Define the utility function to build a [linear] expression using the parser *)
let linE (*s*) = Parser.expr1_of_string env cond (*s*);;


(* Define the utility function for constraining the abstract value wrt,
   the given string constrint specification:
   Note that this function returns the constrained abstract state
   (i.e. it does not work with side_effect)
*)


let constrain man cond env bddabs cons =
  let make_constraint s = Parser.boolexpr2_of_string env cond s in
  Domain1.meet_condition2 man bddabs (make_constraint cons);
;;


(* Define the utility function of a variable belonging to a range [lb, ub],
   constraining the abstract domain so that:
   (lb <= y <= ub)   <=>   ((y >= lb) && (-y + ub >= 0))
   Note that this function returns the constrained abstract state
   (i.e. it does not work with side_effect)
*)


let belongs_to lb ub var_name man cond env bddabs =
  let make_constraint s = Parser.boolexpr2_of_string env cond s in
  let cons = var_name ^ " >= " ^ (string_of_int lb) ^ " and " ^
   "-" ^ var_name ^ " + " ^ (string_of_int ub) ^ " >= " ^ "0"
  in
  Domain1.meet_condition2 man bddabs (make_constraint cons);
;;


(* This function constrains the abstract states wrt the domain of the involved variables *)
let constrain_wrt_domain bddabs man cond env =
  let bddabs = (constrain man cond env bddabs "(_NWvar_1_K == 1) or (_NWvar_1_K == 3)") in 
  let bddabs = (constrain man cond env bddabs "(_NWvar_0_K == 0) or (_NWvar_0_K == 1)") in 
  let bddabs = (constrain man cond env bddabs "(0) <= (next__x) and (next__x) <= (3)") in 
  let bddabs = (constrain man cond env bddabs "(0) <= (_x) and (_x) <= (3)") in 
  bddabs
;;


(* This function sets up the application of the smallinit-s *)
let apply_smallinit bddabs man cond env =
  let apply_onetime_smallinit bddabs man cond env =
        let bddabs = Domain1.assign_lexpr man cond bddabs
          [_x; ]
          [(linE "0"); ]
          None
        in
        bddabs
  in
  let apply_onetime_invar bddabs man cond env =
        let bddabs = Domain1.assign_lexpr man cond bddabs
          []
          []
          None
        in
        bddabs
  in
  let bddabs = apply_onetime_smallinit bddabs man cond env in
  let bddabs = apply_onetime_invar bddabs man cond env in
  bddabs

(* This function constrains the abstract states wrt the INIT constraints *)
let constrain_wrt_INIT bddabs man cond env =
  bddabs
;;




(* Define the function for the initialization of abstract states at vertex 0:
   first constrain wrt the domains, then do the initialization part
*)
let set_initial_states man cond env =
  let bddabs = Domain1.top man env in
  let bddabs = apply_smallinit bddabs man cond env in
  let bddabs = constrain_wrt_INIT bddabs man cond env in 
  constrain_wrt_domain bddabs man cond env
;;


(* Define the application function for each edge of the hyper graph
    i.e. how to label the hyper edges
*)
let apply man hedge tabs =
  let bddabs = tabs.(0) in
  let nabs hedge =
    match hedge with
      | 0 ->
        let bddabs = Domain1.assign_lexpr man cond bddabs
          [_n; _x; ]
          [(linE "(_n) +_i (_x)"); (linE "if ((1) ==  (_NWvar_0_K)) then (_NWvar_1_K) else (_x)"); ]
          None
        in
        let bddabs = constrain_wrt_domain bddabs man cond env in
        let bddabs = Domain1.assign_lexpr man cond bddabs
          []
          []
          None
        in
        let bddabs = constrain_wrt_domain bddabs man cond env in
        (* untie the free (i.e. unbounded) variables *)
        let psette_strings = PSette.empty Pervasives.compare in
        let psette_strings = PSette.add _x psette_strings in
        let psette_strings = PSette.add _n psette_strings in

        let psette_assigned_vars = psette_strings in
        let psette_forget_vars = PSette.diff psette_allvars psette_assigned_vars in
        let bddabs = Domain1.forget_list man bddabs (PSette.elements psette_forget_vars) in
        let bddabs = constrain_wrt_domain bddabs man cond env in
        bddabs
      | other    -> failwith ("Sorry, no label for edge " ^ (string_of_int other) ^ ".")
  in
  let arc_label = () in (arc_label, (nabs hedge))


let vertex_dummy =(-1);;
    (** dummy value *)
let hedge_dummy=(-1);;
    (** dummy value *)

let dot_file = open_out "t.dot";;
let dot_fmt = Format.formatter_of_out_channel dot_file;;


let get_fixpoint_man man =
  let (manager:(int,int,('bpart,'a) Domain1.t,unit) Fixpoint.manager) = {
    Fixpoint.bottom = begin fun vertex -> Domain1.bottom man env end;
    Fixpoint.canonical = begin fun vertex bddabs -> Domain1.canonicalize man bddabs end;
    Fixpoint.is_bottom = begin fun vertex bddabs -> Domain1.is_bottom man bddabs end;
    Fixpoint.is_leq = begin fun vertex bddabs1 bddabs2 -> Domain1.is_leq man bddabs1 bddabs2 end;
    Fixpoint.join = begin fun vertex bddabs1 bddabs2 -> Domain1.join man bddabs1 bddabs2 end;
    Fixpoint.join_list =  begin fun vtx labs ->
                            List.fold_left
                              (Bddapron.Domain1.join man)
                              (List.hd labs) (List.tl labs)
                          end;
    Fixpoint.widening = begin fun vertex bddabs1 bddabs2 -> Domain1.widening man bddabs1 bddabs2 end;
    Fixpoint.odiff = None;
    Fixpoint.apply = apply man;
    Fixpoint.arc_init = begin fun hedge -> () end;
    Fixpoint.abstract_init=
      begin fun vertex ->
        if vertex=0 then set_initial_states man cond env else Domain1.bottom man env
      end;

    Fixpoint.print_abstract = Domain1.print man;
    Fixpoint.print_arc = (fun fmt () -> pp_print_string fmt "()");
    Fixpoint.print_vertex = pp_print_int;
    Fixpoint.print_hedge = pp_print_int;


    Fixpoint.accumulate = false;
    Fixpoint.print_fmt = tessel_appender_formatter;
    Fixpoint.print_analysis = false;
    Fixpoint.print_component = false;
    Fixpoint.print_step = false;
    Fixpoint.print_state = false;
    Fixpoint.print_postpre = false;
    Fixpoint.print_workingsets = false;


    Fixpoint.dot_fmt = Some dot_fmt;
    Fixpoint.dot_vertex = (fun fmt v -> fprintf fmt "v%i" v);
    Fixpoint.dot_hedge = (fun fmt h -> fprintf fmt "h%i" h);
    Fixpoint.dot_attrvertex = pp_print_int;
    Fixpoint.dot_attrhedge = pp_print_int;
}
in manager
;;


let domain1_printer vtx (*args*) = Domain1.print ~print_apron:(Invgen_printer.print estate_expr_.(vtx)) (*args*);;
let fixpoint_make_analysis man =
  let manager = get_fixpoint_man man in
  let compare_no_closured = PSHGraph.stdcompare.PSHGraph.comparev in
  let sinit = PSette.singleton compare_no_closured 0 in
  let strategy = Fixpoint.make_strategy_default
    ~widening_start:ws ~widening_descend:wd
    ~vertex_dummy ~hedge_dummy
    g sinit in
  let output = Fixpoint.analysis_std manager g sinit strategy in
  PSHGraph.iter_vertex output
    (begin fun vtx bddabs ~pred ~succ ->
       (* check in order to print only about nodes of the original graph *)
       if (vtx <= 0) then
         domain1_printer vtx man tessel_appender_formatter bddabs
       else ();
     end)
  ;
  ()

let _ =
  fixpoint_make_analysis (Domain1.make_mtbdd apron_man);
  ();;


close_out append_smv_file;;