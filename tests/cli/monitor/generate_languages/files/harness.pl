:- use_module(plmon).
:- initialization(main, main).

main :-
    plmon([0], hard_reset, 0, V1, L1), format("Prolog: ~w~n", [V1]),
    plmon([0], no_reset, L1, V2, L2),
    ( L2 == L1 -> K = kept ; K = moved ), format("Prolog: ~w ~w~n", [V2, K]),
    plmon([0, 0], no_reset, L1, V3, _), format("Prolog: ~w~n", [V3]),
    plmon_old(0, hard_reset, 0, V4, _), format("Prolog old: ~w~n", [V4]).
