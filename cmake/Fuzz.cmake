# The libFuzzer targets (Clang only): popup_parse_fuzz reads popup scripts and runs their commands
# without a display (fast); popup_path_fuzz runs them on a headless stage with the real store.
# Configure with -DNIMBLETON_FUZZ=ON and clang++; tools/fuzz.sh does that in build/fuzz and runs it.
include_guard(GLOBAL)
option(NIMBLETON_FUZZ "Build the libFuzzer targets (needs Clang)" OFF)
if(NOT NIMBLETON_FUZZ)
  return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "NIMBLETON_FUZZ needs Clang (this is ${CMAKE_CXX_COMPILER_ID}); no fuzz target is made")
  return()
endif()

# Coverage for the fuzzer in everything that is linked into the target. The flags variable is read when
# the build is generated, so this holds for the libraries whether they were defined before or after.
string(APPEND CMAKE_CXX_FLAGS " -fsanitize=fuzzer-no-link")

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
foreach(target popup_parse_fuzz popup_path_fuzz)
  add_executable(${target} "${CMAKE_CURRENT_LIST_DIR}/../fuzz/${target}.cpp")
  target_compile_features(${target} PRIVATE cxx_std_20)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
target_link_libraries(popup_parse_fuzz PRIVATE popup_fuzz_game)
target_link_libraries(popup_path_fuzz PRIVATE nimbleton_game)
# The text level's byte-scanning loops compare every character with the marks of the language; tracing
# those comparisons costs a third of the text target's time and teaches the fuzzer nothing the
# dictionary (fuzz/popup.dict) does not give it already. Edge coverage stays.
set_source_files_properties("${CMAKE_SOURCE_DIR}/game/privacy/PopupScript.cpp" TARGET_DIRECTORY popup_fuzz_game
  PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
