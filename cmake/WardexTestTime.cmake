# Time limits of the tests are set at a wide margin (five times or more) over
# their cost on a quiet machine, and multiplied by the whole factor in the
# environment variable WARDEX_TEST_TIME_SCALE when the build is configured;
# the tests read the same variable for their own alarms and oracle limits
# (support/test_time.h).
set(wardex_time_scale "$ENV{WARDEX_TEST_TIME_SCALE}")
if(NOT wardex_time_scale MATCHES "^[0-9]+$" OR wardex_time_scale LESS 1)
  set(wardex_time_scale 1)
endif()
function(wardex_test_timeout test seconds)
  math(EXPR scaled "${seconds} * ${wardex_time_scale}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${scaled})
endfunction()
