# The fuzz targets as replay programs of the sanitizer build (included by the top
# level when KORVALE_SANITIZE is on): each target runs once over every seed and
# reproducer the fixture builder writes, and over the corpus kept in the tree
# from past campaigns (fuzz/corpus/TARGET, minimised), with the address and
# undefined-behaviour checks of that build, as one test each. The fuzzing itself stays with the
# clang build of fuzz/CMakeLists.txt (scripts/fuzz_build.sh, scripts/fuzz.sh).
set(korvale_fuzz_dir ${CMAKE_SOURCE_DIR}/fuzz)
add_library(korvale_fuzz_support STATIC ${korvale_fuzz_dir}/support/fuzz_support.cpp)
target_include_directories(korvale_fuzz_support PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvale_fuzz_support PUBLIC korvale_fixture korvale_app)

set(korvale_fuzz_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus)
add_test(NAME fuzz_corpus COMMAND ${CMAKE_COMMAND} -E rm -rf ${korvale_fuzz_corpus})
add_test(NAME fuzz_corpus_written COMMAND korvale-fixture fuzz-corpus ${korvale_fuzz_corpus})
set_tests_properties(fuzz_corpus PROPERTIES FIXTURES_SETUP fuzz_corpus_cleared)
set_tests_properties(fuzz_corpus_written PROPERTIES FIXTURES_REQUIRED fuzz_corpus_cleared
                     FIXTURES_SETUP fuzz_corpus_ready ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")

# The replay's entry point is compiled once and linked into every target.
add_library(korvale_fuzz_replay_main OBJECT ${korvale_fuzz_dir}/support/replay_main.cpp)

file(GLOB korvale_fuzz_targets CONFIGURE_DEPENDS ${korvale_fuzz_dir}/targets/*_fuzz.cpp)
foreach(src ${korvale_fuzz_targets})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name}_replay ${src} $<TARGET_OBJECTS:korvale_fuzz_replay_main>)
  target_link_libraries(${name}_replay PRIVATE korvale_fuzz_support)
  string(REGEX REPLACE "_fuzz$" "" target ${name})
  set(kept)
  if(IS_DIRECTORY ${korvale_fuzz_dir}/corpus/${target})
    set(kept ${korvale_fuzz_dir}/corpus/${target})
  endif()
  add_test(NAME fuzz_replay_${target} COMMAND ${name}_replay ${korvale_fuzz_corpus}/${target} ${kept})
  set_tests_properties(fuzz_replay_${target} PROPERTIES FIXTURES_REQUIRED fuzz_corpus_ready TIMEOUT 600
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;SDL_AUDIODRIVER=dummy")
endforeach()
