#!/usr/bin/env python3
# A safe design of many latches whose inductive invariant has one clause
# per pair: N pairs (a, b) with a' = i & !a & !b and b' = a, the bad state
# any pair with a & b. Writes ASCII AIGER to standard output:
#
#   bench/tenic3/latch_pairs_aag.py 2000 > pairs.aag
#   build/bench/witness_check_bench pairs.aag [-- -u 0]
import sys

n=int(sys.argv[1])
# variables: inputs 1..n, latches a: n+1..2n, b: 2n+1..3n, ands after
I=[2*(k+1) for k in range(n)]
A=[2*(n+k+1) for k in range(n)]
B=[2*(2*n+k+1) for k in range(n)]
nxt=3*n+1
ands=[]
def AND(x,y):
    global nxt
    l=2*nxt; nxt+=1; ands.append((l,x,y)); return l
anext=[];bads=[]
for k in range(n):
    t=AND(I[k],A[k]^1)
    anext.append(AND(t,B[k]^1))
    bads.append(AND(A[k],B[k]))
# bad = OR bads = !(AND !bad)
acc=bads[0]^1
for b in bads[1:]:
    acc=AND(acc,b^1)
bad=acc^1
M=nxt-1
out=[f"aag {M} {n} {2*n} 0 {len(ands)} 1"]
out+= [str(i) for i in I]
out+= [f"{A[k]} {anext[k]}" for k in range(n)]
out+= [f"{B[k]} {A[k]}" for k in range(n)]
out.append(str(bad))
out+= [f"{l} {x} {y}" for (l,x,y) in ands]
print("\n".join(out))
