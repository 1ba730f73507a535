// An automaton written as an XMI 2.1 document holding one UML 2.1 state
// machine: a state per location (named by its location's name; the one
// named "Initial" is the initial pseudostate), a UML transition per
// automaton transition, whose trigger is named by the transition's label
// (none for a label that is the constant true).
//
//   Automaton_print_xmi(a, env, file, AUTOMATON_XMI_EA);
//
// Two flavours: one for the Enterprise Architect modelling tool (with its
// documentation and diagram extension) and one for the Eclipse UML2 and EMF
// tools. Every attribute value is escaped; characters that XML cannot carry
// at all (control characters other than tab, newline and carriage return)
// are written as the replacement character U+FFFD.
#pragma once

#include <cstdio>

class Automaton;
typedef Automaton* Automaton_ptr;
struct TesselEnv;
typedef TesselEnv* TesselEnv_ptr;

// The format value of the Enterprise Architect flavour; any other value
// gives the Eclipse flavour.
enum { AUTOMATON_XMI_EA = 1 };

// Writes the document to the open file. Locations that are not named
// locations (AutomataNamedLoc) are written with an empty name.
void Automaton_print_xmi(Automaton_ptr self, TesselEnv_ptr env, FILE* file, int format);
