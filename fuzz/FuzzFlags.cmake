# Compiler flags of the fuzz configuration (-DROOKMERE_FUZZ=ON, clang only):
# every library gets libFuzzer's coverage instrumentation and both
# sanitizers; only the fuzz programs link libFuzzer's own main.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ROOKMERE_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ (scripts/fuzz.sh does)")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
  -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
# The libraries are already built at -O1 with line tables (Debug, above);
# the test support code the targets drive (fake driver, fixture walkers)
# joins them: at -O0 it cost some targets most of their time, and the fuzz
# build compiles none of the large test programs that keep it at -O0.
set(ROOKMERE_TEST_CODE_OPTIONS "")
