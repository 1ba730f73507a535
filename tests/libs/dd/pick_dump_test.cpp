// Picking and output: the deterministic path rule, minterm picks, the cube
// generator's fixed order, all-terms enumeration into a bounded array,
// primes and essentials, and the dump and statistics texts.
#include "dd_fixture.h"

#include <cstring>

using namespace ddtest;

namespace {

// Each test runs on its own manager of four variables and compares results by node pointer or by
// exact text. Results passed through keep are recorded and released in TearDown, which then
// requires that no reference is left before it quits the manager. A test that receives a
// referenced node by another way has to release it itself, or that last check fails.
class Picking : public ::testing::Test {
protected:
  void SetUp() override {
    dd = makeManager(4);
    for (int i = 0; i < 4; ++i)
      v[i] = Cudd_bddIthVar(dd, i);
  }
  void TearDown() override {
    // The held references must go before the check below, which would otherwise count them as
    // leaks.
    for (DdNode* f : held)
      Cudd_RecursiveDeref(dd, f);
    EXPECT_EQ(Cudd_CheckZeroRef(dd), 0);
    Cudd_Quit(dd);
  }
  // Takes one reference per call, so keeping the same node twice is fine: it is recorded twice and
  // released twice. A null result is reported but not recorded, which keeps TearDown from
  // dereferencing it; the test goes on.
  DdNode* keep(DdNode* f) {
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      Cudd_Ref(f);
      held.push_back(f);
    }
    return f;
  }
  // Runs a dump function on the single root f and returns its text. The stream has to be closed
  // before buf and len are read, because open_memstream only brings them up to date on a flush or
  // close; the buffer then belongs to the caller and is freed once copied.
  std::string capture(int (*dump)(DdManager*, int, DdNode**, char**, char**, FILE*), DdNode* f,
                      char** in = nullptr, char** on = nullptr) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* fp = open_memstream(&buf, &len);
    int ok = dump(dd, 1, &f, in, on, fp);
    std::fclose(fp);
    std::string s(buf, len);
    std::free(buf);
    EXPECT_EQ(ok, 1);
    return s;
  }
  DdManager* dd = nullptr;
  DdNode* v[4];
  std::vector<DdNode*> held;
};

TEST_F(Picking, PathRuleAndMinterms) {
  // One entry per variable index: 0, 1, or 2 for a variable not on the path. There is no
  // terminator, and 0 is a valid entry, so the strings below are built with an explicit length of
  // 4.
  char s[4];
  // f = x0 | x1: the then-half of x0 is one: x0 = 1 and stop.
  DdNode* f = keep(Cudd_bddOr(dd, v[0], v[1]));
  ASSERT_EQ(Cudd_bddPickOneCubeNR(dd, f, s), 1);
  EXPECT_EQ(std::string(s, 4), std::string("\1\2\2\2", 4));
  // f = !x0 & x1: then-half of x0 is zero -> 0, follow else; x1 then-half one.
  DdNode* g = keep(Cudd_bddAnd(dd, Cudd_Not(v[0]), v[1]));
  ASSERT_EQ(Cudd_bddPickOneCubeNR(dd, g, s), 1);
  EXPECT_EQ(std::string(s, 4), std::string("\0\1\2\2", 4));
  // The zero function has no cube, so the pick reports 0; the constant one succeeds with every
  // entry left at 2.
  EXPECT_EQ(Cudd_bddPickOneCubeNR(dd, Cudd_ReadLogicFalse(dd), s), 0);
  ASSERT_EQ(Cudd_bddPickOneCubeNR(dd, Cudd_ReadTrue(dd), s), 1);
  EXPECT_EQ(std::string(s, 4), std::string("\2\2\2\2", 4));
  // Minterm of f = x0 over (x0, x1): x0 & !x1; over (x1) alone: null.
  DdNode* vars[2] = {v[0], v[1]};
  DdNode* m = keep(Cudd_bddPickOneMintermNR(dd, v[0], vars, 2));
  EXPECT_EQ(m, keep(Cudd_bddAnd(dd, v[0], Cudd_Not(v[1]))));
  // Neither x1 nor !x1 implies x0, so no minterm over x1 alone lies inside the function.
  EXPECT_EQ(Cudd_bddPickOneMintermNR(dd, v[0], vars + 1, 1), nullptr);
  // The random pick gives a minterm of f, the same one for the same seed.
  DdNode* h = keep(Cudd_bddXor(dd, v[0], v[2]));
  DdNode* all[4] = {v[0], v[1], v[2], v[3]};
  // Seeding again before the second pick restarts the random sequence, so both picks make the same
  // choices.
  Cudd_Srandom(42);
  DdNode* r1 = keep(Cudd_bddPickOneMinterm(dd, h, all, 4));
  Cudd_Srandom(42);
  DdNode* r2 = keep(Cudd_bddPickOneMinterm(dd, h, all, 4));
  EXPECT_EQ(r1, r2);
  EXPECT_EQ(Cudd_bddLeq(dd, r1, h), 1);
  // Over four variables h has 8 minterms; a count of exactly 1 shows that the pick fixed all four,
  // including x1 and x3, on which h does not depend.
  EXPECT_EQ(Cudd_CountMinterm(dd, r1, 4), 1.0);
}

TEST_F(Picking, CubeGeneratorGoesElseFirstByLevel) {
  DdNode* f =
      keep(Cudd_bddOr(dd, Cudd_bddAnd(dd, v[0], v[2]), Cudd_bddAnd(dd, Cudd_Not(v[0]), v[1])));
  std::vector<std::string> cubes;
  int* cube;
  CUDD_VALUE_TYPE value;
  DdGen* gen = Cudd_FirstCube(dd, f, &cube, &value);
  // The first cube comes from Cudd_FirstCube itself, so emptiness is tested before the body and
  // Cudd_NextCube runs only after it. Each cube is turned into a string before the generator moves
  // on.
  for (bool more = !Cudd_IsGenEmpty(gen); more; more = Cudd_NextCube(gen, &cube, &value)) {
    std::string c;
    for (int i = 0; i < 4; ++i)
      c += "01-"[cube[i]];
    cubes.push_back(c);
    EXPECT_EQ(value, leaf(L_TRUE));
  }
  Cudd_GenFree(gen);
  // With x0 = 0 the function is x1, giving 01--; with x0 = 1 it is x2, giving 1-1-. The else side
  // of x0 comes first.
  EXPECT_EQ(cubes, (std::vector<std::string>{"01--", "1-1-"}));
}

TEST_F(Picking, AllTermsExpandDontCaresInOrderAndRespectCapacity) {
  DdNode* vars[2] = {v[0], v[1]};
  DdNode* res[4] = {};
  // Returns 0 on success. The only path is x0 = 1 with x1 free, which expands to two rows, the one
  // with x1 = 1 first.
  ASSERT_EQ(Cudd_PickAllTerms(dd, v[0], vars, 2, res, 4), 0);
  EXPECT_EQ(res[0], keep(Cudd_bddAnd(dd, v[0], v[1])));
  EXPECT_EQ(res[1], keep(Cudd_bddAnd(dd, v[0], Cudd_Not(v[1]))));
  // The rows arrive already referenced, so they are released here and not put in held.
  Cudd_RecursiveDeref(dd, res[0]);
  Cudd_RecursiveDeref(dd, res[1]);
  // Four rows do not fit in three places: fails without writing past them.
  DdNode* three[3] = {};
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cudd_PickAllTerms(dd, Cudd_ReadTrue(dd), vars, 2, three, 3), 1);
  testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cudd_PickAllTerms(dd, v[0], vars, 2, nullptr, 3), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cudd_PickAllTerms: result == NULL\n");
  // Reordering stays as it was.
  Cudd_AutodynEnable(dd, CUDD_REORDER_SIFT);
  ASSERT_EQ(Cudd_PickAllTerms(dd, v[1], vars, 2, res, 4), 0);
  Cudd_ReorderingType m;
  EXPECT_EQ(Cudd_ReorderingStatus(dd, &m), 1);
  Cudd_RecursiveDeref(dd, res[0]);
  Cudd_RecursiveDeref(dd, res[1]);
}

TEST_F(Picking, PrimesEssentialsLargestCube) {
  // f = x0 & (x1 | x2)
  DdNode* f = keep(Cudd_bddAnd(dd, v[0], Cudd_bddOr(dd, v[1], v[2])));
  DdNode* cube = keep(Cudd_bddAnd(dd, v[0], Cudd_bddAnd(dd, v[1], v[2])));
  // Dropping x0 leaves x1 & x2, which is not inside f, so x0 stays. Dropping x1 leaves x0 & x2,
  // which is, so x1 goes. Dropping x2 as well would leave x0 alone, which is not.
  DdNode* p = keep(Cudd_bddMakePrime(dd, cube, f));
  // Literals are dropped top-down while the cube stays inside f.
  EXPECT_EQ(p, keep(Cudd_bddAnd(dd, v[0], v[2])));
  EXPECT_EQ(Cudd_FindEssential(dd, f), v[0]);
  int len = 0;
  DdNode* lc = keep(Cudd_LargestCube(dd, f, &len));
  // Both x0 & x1 and x0 & x2 have two literals, so the test checks length and containment instead
  // of one particular cube.
  EXPECT_EQ(len, 2);
  EXPECT_EQ(Cudd_bddLeq(dd, lc, f), 1);
  EXPECT_EQ(Cudd_BddGetLowestVar(dd, f), 2);
  EXPECT_EQ(Cudd_BddGetLowestVar(dd, Cudd_ReadTrue(dd)), Cudd_ReadInvPerm(dd, 0));
}

TEST_F(Picking, MintermListing) {
  DdNode* f = keep(Cudd_bddAnd(dd, v[1], Cudd_Not(v[3])));
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  Cudd_SetStdout(dd, fp);
  Cudd_PrintMinterm(dd, f);
  std::fclose(fp);
  // The manager must not be left pointing at the closed stream.
  Cudd_SetStdout(dd, stdout);
  EXPECT_EQ(std::string(buf, len), "-1-0 TRUE\n");
  std::free(buf);
}

TEST_F(Picking, DotDumpText) {
  DdNode* f = keep(Cudd_bddAnd(dd, v[0], Cudd_Not(v[1])));
  char a[] = "a", b[] = "b", c[] = "c", d[] = "d", out[] = "out";
  char* in[] = {a, b, c, d};
  char* on[] = {out};
  std::string s = capture(Cudd_DumpDot, f, in, on);
  // Replace the address-derived identifiers by their order of appearance.
  std::string norm;
  std::vector<std::string> ids;
  for (size_t i = 0; i < s.size();) {
    // A quoted run of hex digits is taken for a node identifier. Variable and output names are
    // padded with spaces and so do not match, but the graph name DD consists of hex digits and has
    // to be excluded.
    if (s[i] == '"' && i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
      size_t j = i + 1;
      while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j])))
        ++j;
      if (j < s.size() && s[j] == '"' && s.compare(i, j - i + 1, "\"DD\"") != 0) {
        std::string id = s.substr(i + 1, j - i - 1);
        auto it = std::find(ids.begin(), ids.end(), id);
        // The iterator is taken again after push_back, which may have moved the elements.
        if (it == ids.end()) ids.push_back(id), it = ids.end() - 1;
        norm += "\"N" + std::to_string(it - ids.begin()) + "\"";
        i = j + 1;
        continue;
      }
    }
    norm += s[i++];
  }
  // N0 is !x0 | x1, and the dotted edge from the output complements it into x0 & !x1. N1 is x1,
  // whose dotted else edge to TRUE means false. The names c and d do not appear, as f does not
  // depend on them.
  EXPECT_EQ(norm, "digraph \"DD\" {\n"
                  "size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n"
                  "{ node [shape = plaintext];\n"
                  "  edge [style = invis];\n"
                  "  \"CONST NODES\" [style = invis];\n"
                  "\" a \" -> \" b \" -> \"CONST NODES\"; \n}\n"
                  "{ rank = same; node [shape = box]; edge [style = invis];\n"
                  "\"  out  \"; }\n"
                  "{ rank = same; \" a \";\n\"N0\";\n}\n"
                  "{ rank = same; \" b \";\n\"N1\";\n}\n"
                  "{ rank = same; \"CONST NODES\";\n{ node [shape = box]; "
                  "\"N2\" [label = \"TRUE\"];\n}\n}\n"
                  "\"  out  \" -> \"N0\" [style = dotted];\n"
                  "\"N0\" -> \"N1\";\n"
                  "\"N0\" -> \"N2\" [style = dashed];\n"
                  "\"N1\" -> \"N2\";\n"
                  "\"N1\" -> \"N2\" [style = dotted];\n"
                  "\"N2\" [label = \"TRUE\"];\n"
                  "}\n");
}

TEST_F(Picking, OtherDumps) {
  DdNode* f = keep(Cudd_bddOr(dd, v[0], v[1]));
  std::string dv = capture(Cudd_DumpDaVinci, f);
  EXPECT_NE(dv.find("n(\"constant\",[a(\"OBJECT\",\"TRUE\")],[]))"), std::string::npos);
  std::string cal = capture(Cudd_DumpDDcal, f);
  EXPECT_NE(cal.find(" = TRUE\n"), std::string::npos);
  DdNode* a = keep(Cudd_addIte(dd, keep(Cudd_addIthVar(dd, 0)), Cudd_addConst(dd, leaf(L_NUM2)),
                               Cudd_ReadFalse(dd)));
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  // The leaf here is neither true nor false, and the dump refuses it with 0. The BLIF text goes to
  // the same stream and must start at position 0 below, so the refused dump may not have written
  // anything.
  EXPECT_EQ(Cudd_DumpDDcal(dd, 1, &a, nullptr, nullptr, fp), 0);
  char model[] = "m";
  EXPECT_EQ(Cudd_DumpBlif(dd, 1, &f, nullptr, nullptr, model, fp), 1);
  std::fclose(fp);
  std::string blif(buf, len);
  std::free(buf);
  // Without names, inputs are printed by index and the output as f0; only the two variables f
  // depends on are listed.
  EXPECT_EQ(blif.rfind(".model m\n.inputs 0 1\n.outputs f0\n", 0), 0u);
  EXPECT_NE(blif.find(".end\n"), std::string::npos);
}

TEST_F(Picking, InfoPrintsTheParameterLabels) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* fp = open_memstream(&buf, &len);
  Cudd_PrintInfo(dd, fp);
  std::fclose(fp);
  std::string s(buf, len);
  std::free(buf);
  const char* labels[] = {"Hard limit for cache size",
                          "Cache hit threshold for resizing",
                          "Garbage collection enabled",
                          "Limit for fast unique table growth",
                          "Maximum number of variables sifted per reordering",
                          "Maximum number of variable swaps per reordering",
                          "Maximum growth while sifting a variable",
                          "Dynamic reordering of BDDs enabled",
                          "Default BDD reordering method",
                          "Dynamic reordering of ZDDs enabled",
                          "Default ZDD reordering method",
                          "Realignment of ZDDs to BDDs enabled",
                          "Realignment of BDDs to ZDDs enabled",
                          "Dead nodes counted in triggering reordering",
                          "Group checking criterion",
                          "Recombination threshold",
                          "Symmetry violation threshold",
                          "Arc violation threshold",
                          "GA population size",
                          "Number of crossovers for GA"};
  // Each label must start a line and be followed by a colon and a space; the values are not
  // checked.
  for (const char* l : labels)
    EXPECT_NE(s.find(std::string("\n") + l + ": "), std::string::npos) << l;
}

} // namespace
