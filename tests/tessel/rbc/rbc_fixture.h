// A circuit manager over a started framework, with helpers to name
// variables, evaluate circuits under an assignment, print them and make
// random circuits, for the circuit, CNF, inlining and encoder tests.
#pragma once

#include "support/tessel_startup.h"
#include "tessel/core/rbc/rbcInt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

class RbcTest : public ::testing::Test {
protected:
  RbcTest() : m(Rbc_ManagerAlloc(up.env, 0)) {}
  ~RbcTest() override { Rbc_ManagerFree(m); }

  Rbc_t* x(int i) { return Rbc_GetIthVar(m, i); }
  Rbc_t* NOT(Rbc_t* f) { return Rbc_MakeNot(m, f); }
  Rbc_t* AND(Rbc_t* a, Rbc_t* b) { return Rbc_MakeAnd(m, a, b, RBC_FALSE); }
  Rbc_t* OR(Rbc_t* a, Rbc_t* b) { return Rbc_MakeOr(m, a, b, RBC_FALSE); }
  Rbc_t* IFF(Rbc_t* a, Rbc_t* b) { return Rbc_MakeIff(m, a, b, RBC_FALSE); }
  Rbc_t* XOR(Rbc_t* a, Rbc_t* b) { return Rbc_MakeXor(m, a, b, RBC_FALSE); }
  Rbc_t* ITE(Rbc_t* i, Rbc_t* t, Rbc_t* e) { return Rbc_MakeIte(m, i, t, e, RBC_FALSE); }

  // The value of f when variable i has bit i of the assignment.
  static bool eval(Rbc_t* f, std::uint64_t assignment) {
    std::unordered_map<Rbc_t*, bool> memo;
    std::function<bool(Rbc_t*)> ev = [&](Rbc_t* h) -> bool {
      Rbc_t* v = Dag_VertexGetRef(h);
      bool neg = Dag_VertexIsSet(h);
      auto it = memo.find(v);
      bool r;
      if (it != memo.end()) {
        r = it->second;
      } else {
        switch (v->symbol) {
        case RBCTOP:
          r = true;
          break;
        case RBCVAR:
          r = (assignment >> v->data) & 1;
          break;
        case RBCAND:
          r = ev(v->outList[0]) && ev(v->outList[1]);
          break;
        case RBCIFF:
          r = ev(v->outList[0]) == ev(v->outList[1]);
          break;
        default:
          r = ev(v->outList[0]) ? ev(v->outList[1]) : ev(v->outList[2]);
        }
        memo.emplace(v, r);
      }
      return r != neg;
    };
    return ev(f);
  }

  // The truth table over variables 0..n-1, one bit per assignment.
  static std::vector<bool> table(Rbc_t* f, int n) {
    std::vector<bool> t;
    for (std::uint64_t a = 0; a < (1u << n); ++a)
      t.push_back(eval(f, a));
    return t;
  }

  static std::string print(const std::function<void(FILE*)>& writer) {
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    writer(out);
    std::fclose(out);
    std::string s(buf, len);
    std::free(buf);
    return s;
  }
  std::string sexpr(Rbc_t* f) {
    return print([&](FILE* o) { Rbc_OutputSexpr(m, f, o); });
  }

  // A random circuit of up to the given number of operators over variables
  // first..first+vars-1, each operator over earlier results or variables.
  Rbc_t* random_circuit(std::mt19937& rng, int vars, int ops, int first = 0) {
    std::vector<Rbc_t*> pool;
    for (int i = 0; i < vars; ++i)
      pool.push_back(x(first + i));
    auto pick = [&]() {
      // Mostly recent results, so the circuit grows deep.
      std::size_t n = pool.size();
      std::size_t k = rng() % 4 == 0 ? rng() % n : n - 1 - rng() % (n < 6 ? n : 6);
      Rbc_t* f = pool[k];
      return rng() & 1 ? NOT(f) : f;
    };
    for (int i = 0; i < ops; ++i) {
      Rbc_t* r;
      switch (rng() % 5) {
      case 0:
      case 1:
        r = AND(pick(), pick());
        break;
      case 2:
        r = OR(pick(), pick());
        break;
      case 3:
        r = IFF(pick(), pick());
        break;
      default:
        r = ITE(pick(), pick(), pick());
      }
      if (!Rbc_IsConstant(m, r)) pool.push_back(r); // constants would swallow the rest
    }
    return pool.back();
  }

  test_support::TesselStartup up;
  Rbc_Manager_t* m;
};
