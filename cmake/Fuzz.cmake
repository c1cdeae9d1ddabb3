# The libFuzzer targets (Clang only): popup_parse_fuzz reads popup scripts and runs their commands
# without a display (fast); popup_path_fuzz runs them on a headless stage with the real store.
# Configure with -DNIMBLETON_FUZZ=ON and clang++. tools/fuzz.sh makes two builds and runs them:
# build/fuzz with ASan and UBSan (NIMBLETON_SANITIZE) for the whole-path target, and build/fuzz-text
# with NIMBLETON_FUZZ_TEXT for the text target.
include_guard(GLOBAL)
option(NIMBLETON_FUZZ "Build the libFuzzer targets (needs Clang)" OFF)
option(NIMBLETON_FUZZ_TEXT "With NIMBLETON_FUZZ: the text target alone, with UBSan only and edge coverage" OFF)
if(NOT NIMBLETON_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "NIMBLETON_FUZZ needs Clang (this is ${CMAKE_CXX_COMPILER_ID}); no fuzz target is made")
  return()
endif()
if(NIMBLETON_FUZZ_TEXT AND NIMBLETON_SANITIZE)
  message(FATAL_ERROR "NIMBLETON_FUZZ_TEXT brings its own sanitizer: configure it with NIMBLETON_SANITIZE=OFF")
endif()

# Coverage for the fuzzer in everything that is linked into the target. The flags variable is read when
# the build is generated, so this holds for the libraries whether they were defined before or after.
string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link")
# The text target runs thousands of small inputs a second, and what its inputs cost was mostly the
# instrumentation: ASan's allocator and checks (the whole-path target keeps them, over the same code),
# the tracing of every comparison (the dictionary, fuzz/popup.dict, gives the fuzzer the words and marks
# of the language instead), and the coverage of the standard and JSON libraries' own functions, whose
# branches say nothing of the scripts (fuzz/coverage-ignore.txt). The edges of this system's code are
# all traced, and UBSan checks all of it.
if(NIMBLETON_FUZZ_TEXT)
  string(APPEND CMAKE_CXX_FLAGS " -fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
         " -fno-sanitize-coverage=trace-cmp"
         " -fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/../fuzz/coverage-ignore.txt")
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -fsanitize=undefined")
endif()

# The text target needs the consent package and what it uses of the game (settings, the advertising id),
# not the whole game: only those are compiled for it. The whole-path target renders frames of the app.
file(GLOB_RECURSE POPUP_FUZZ_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/game/privacy/*.cpp"
  "${CMAKE_SOURCE_DIR}/game/settings/*.cpp" "${CMAKE_SOURCE_DIR}/game/adid/*.cpp")
add_library(popup_fuzz_game STATIC ${POPUP_FUZZ_SOURCES})
target_link_libraries(popup_fuzz_game PUBLIC nimbleton_engine)
# The whole-path target needs the whole game: in this build the game library takes those files from the
# text target's library instead of compiling them a second time (same flags: neither has definitions of
# its own for them).
if(TARGET nimbleton_game)
  get_target_property(_game_sources nimbleton_game SOURCES)
  list(REMOVE_ITEM _game_sources ${POPUP_FUZZ_SOURCES})
  set_property(TARGET nimbleton_game PROPERTY SOURCES ${_game_sources})
  target_link_libraries(nimbleton_game PUBLIC popup_fuzz_game)
endif()
set(_fuzz_targets popup_parse_fuzz)
if(NOT NIMBLETON_FUZZ_TEXT)
  list(APPEND _fuzz_targets popup_path_fuzz)
endif()
foreach(target ${_fuzz_targets})
  add_executable(${target} "${CMAKE_CURRENT_LIST_DIR}/../fuzz/${target}.cpp")
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
target_link_libraries(popup_parse_fuzz PRIVATE popup_fuzz_game)
if(TARGET popup_path_fuzz)
  target_link_libraries(popup_path_fuzz PRIVATE nimbleton_game)
endif()
# The text level's byte-scanning loops compare every character with the marks of the language; tracing
# those comparisons costs a third of the text target's time and teaches the fuzzer nothing the
# dictionary (fuzz/popup.dict) does not give it already. Edge coverage stays.
set_source_files_properties("${CMAKE_SOURCE_DIR}/game/privacy/PopupScript.cpp" TARGET_DIRECTORY popup_fuzz_game
  PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
