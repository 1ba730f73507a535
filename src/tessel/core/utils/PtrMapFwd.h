// The declaration of the flat pointer map (PtrMap.h), for headers that name
// the type without using it.
#pragma once

struct PtrMapScatteredHome;
template <class V, class Home = PtrMapScatteredHome> class PtrMap;
