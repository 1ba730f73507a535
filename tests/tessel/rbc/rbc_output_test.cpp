/*
 * Pins the exact text that three RBC writers give for small formulas: s-expressions, daVinci terms
 * and GDL graphs. Each result is compared as a whole string, so a changed space, colour or vertex
 * number fails the test. The s-expression writer is expected to spell out a shared subformula at
 * each use, while the two graph writers define it once and then refer to it by name.
 */
#include "rbc_fixture.h"

namespace {

using RbcOutput = RbcTest;

TEST_F(RbcOutput, SexpressionsWriteEveryOccurrence) {
  Rbc_t *a = x(1), *b = x(2), *c = x(3);
  Rbc_t* shared = AND(a, b);
  struct Case {
    Rbc_t* f;
    const char* text;
  };
  // The IFF case reaches the shared AND by two paths and expects it in full both times. Zero has
  // no symbol of its own and prints as a negated TRUE.
  const Case cases[] = {
      {AND(a, NOT(b)), "(AND X1 (NOT X2))"},
      {ITE(a, b, c), "(ITE X1 X2 X3)"},
      {NOT(IFF(a, c)), "(NOT (IFF X1 X3))"},
      {IFF(shared, ITE(c, shared, a)), "(IFF (AND X1 X2) (ITE X3 (AND X1 X2) X1))"},
      {Rbc_GetZero(m), "(NOT TRUE)"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(sexpr(k.f), k.text);
}

TEST_F(RbcOutput, DaVinciAndGdlNameSharedVerticesOnce) {
  // Declarators run left to right, which fixes the creation order; calls nested as arguments could
  // run in any order.
  Rbc_t *x1 = x(1), *x2 = x(2), *x3 = x(3); // creation order: children order
  std::string single = print([&](FILE* o) { Rbc_OutputDaVinci(m, x3, o); });
  EXPECT_EQ(single, "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ "
                    "l(\"e_1\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
                    "l(\"x3\",n(\"\",[a(\"OBJECT\",\"x3\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\","
                    "\"double\"),a(\"_GO\",\"box\")],[]))))"
                    "])) ]");
  // Created after x3, so AND(s, x3) below lists x3 first and s second.
  Rbc_t* s = AND(x1, x2);
  Rbc_t* f = IFF(s, AND(s, x3));
  std::string dv = print([&](FILE* o) { Rbc_OutputDaVinci(m, f, o); });
  // Edges are numbered in depth-first order, and an operator vertex takes the number of the edge
  // that first reaches it: e_2 gives and_2, e_3 and e_4 lead to x1 and x2, so the next AND is
  // and_5. The last edge, e_7, holds only the reference r("and_2").
  EXPECT_EQ(dv, "[ l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ "
                "l(\"e_1\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
                "l(\"iff_1\",n(\"\",[a(\"OBJECT\",\"<-->\"),a(\"COLOR\",\"#CCCCD7\"),"
                "a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\",\"ellipse\")],["
                "l(\"e_2\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
                "l(\"and_2\",n(\"\",[a(\"OBJECT\",\"/\\\\\"),a(\"COLOR\",\"#EEEEFF\"),"
                "a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\",\"ellipse\")],["
                "l(\"e_3\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],l(\"x1\",n(\"\",[a(\"OBJECT\","
                "\"x1\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],"
                "[])))),"
                "l(\"e_4\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],l(\"x2\",n(\"\",[a(\"OBJECT\","
                "\"x2\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],"
                "[]))))]))))," // end of and_2
                "l(\"e_5\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],"
                "l(\"and_5\",n(\"\",[a(\"OBJECT\",\"/\\\\\"),a(\"COLOR\",\"#EEEEFF\"),"
                "a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\",\"ellipse\")],["
                "l(\"e_6\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],l(\"x3\",n(\"\",[a(\"OBJECT\","
                "\"x3\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\",\"box\")],"
                "[])))),"
                "l(\"e_7\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],r(\"and_2\")))]))))"
                "]))))"
                "])) ]");
  std::string gdl = print([&](FILE* o) { Rbc_OutputGdl(m, f, o); });
  // Numbers start again at 1 for this call and match the daVinci names. Each edge comes before its
  // target's node line, except the last, whose target and_2 is already defined.
  EXPECT_EQ(gdl, "graph: {\n"
                 "    node: { title: \"iff_1\" }\n"
                 "edge: { sourcename: \"iff_1\" targetname: \"and_2\" }\n"
                 "    node: { title: \"and_2\" }\n"
                 "edge: { sourcename: \"and_2\" targetname: \"x1\" }\n"
                 "    node: { title: \"x1\" }\n"
                 "edge: { sourcename: \"and_2\" targetname: \"x2\" }\n"
                 "    node: { title: \"x2\" }\n"
                 "edge: { sourcename: \"iff_1\" targetname: \"and_5\" }\n"
                 "    node: { title: \"and_5\" }\n"
                 "edge: { sourcename: \"and_5\" targetname: \"x3\" }\n"
                 "    node: { title: \"x3\" }\n"
                 "edge: { sourcename: \"and_5\" targetname: \"and_2\" }\n"
                 "}");
}

} // namespace
