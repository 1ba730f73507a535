# The rule generator refuses a rule table it cannot turn into matchers, with
# a message naming the file and line, and writes nothing then.
# Run as: cmake -DRULEGEN=<tool> -DWORK=<dir> -P rulegen_refusals.cmake
set(ok "37\tBV_NEG\trewrite(bvneg(bvneg(t)), ) >> t")
set(cases
    "37\tBV_NEG\trewrite(bvfoo(t), ) >> t" ":2: unknown operator 'bvfoo'"
    "37\tBV_NOT\trewrite(bvneg(bvneg(t)), ) >> t" ":2: the head tag BV_NOT is not the tag of the pattern's top \\(BV_NEG\\)"
    "37\tBV_NEG\trewrite(bvneg(bvneg(t)), ) >> t2" ":2: 't2' is not bound"
    "37\tBV_NEG\trewrite(bvneg(bvneg(t)), (size(c) > 1)) >> t" ":2: 'c' is not bound"
    "37\tBV_ADD\trewrite(bvadd(t, t), ) >> t" ":2: 't' is bound twice"
    "37\tBV_NEG\tbvneg(bvneg(t)) >> t" ":2: a rule text starts with 'rewrite\\('"
    "${ok}\n${ok}" ":3: rule numbers must increase"
    "${ok}\n38\tBV_NEG\trewrite(bvneg(bvneg(t)), ) >> t" ":3: two rules give the class GeneratedRewriteRule_bvneg_bvneg_t___WITH__TO_t")
file(MAKE_DIRECTORY ${WORK})
list(LENGTH cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET cases ${i} table)
  list(GET cases ${j} expected)
  file(WRITE ${WORK}/rules.tsv "# a comment line\n${table}\n")
  file(REMOVE ${WORK}/out.h ${WORK}/out.cpp)
  execute_process(COMMAND ${RULEGEN} ${WORK}/rules.tsv ${WORK}/out.h ${WORK}/out.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc EQUAL 0 OR NOT err MATCHES "rules.tsv${expected}" OR EXISTS ${WORK}/out.h)
    message(FATAL_ERROR "table:\n${table}\nexit ${rc}, message: ${err}expected: ${expected}")
  endif()
endforeach()
