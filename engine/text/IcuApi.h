#pragma once
// The functions of ICU's common library the text code calls (character properties, break iterators,
// bidirectional levels, case mapping), as one table. The library is opened at run time (LibraryLoad)
// on the thread that opens the image and font libraries, after them, so a start does not wait for it
// to be mapped and relocated; the run's break iterators are opened there too. A build made with
// NIMBLETON_LINK_ICU (a platform that links it in) fills the table when it is compiled.
//
// ICU's headers rename every C function after the library's version (u_charType is u_charType_72):
// the table's members carry those names, and the names looked up are the renamed ones.
//
// Without the library lines break at spaces, text runs left to right and case maps in ASCII (one log
// line a run).
#include <unicode/ubidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/LibraryLoad.h"

#ifndef NIMBLETON_LINK_ICU
#define NIMBLETON_LINK_ICU 0
#endif

// clang-format off
#define NIMBLETON_ICU_FUNCTIONS(X) \
    X(u_charType) \
    X(u_charDirection) \
    X(u_getCombiningClass) \
    X(u_getIntPropertyValue) \
    X(u_isalpha) \
    X(uscript_getScript) \
    X(ubidi_open) \
    X(ubidi_setPara) \
    X(ubidi_getLevels) \
    X(ubidi_getParaLevel) \
    X(ubidi_close) \
    X(ubrk_open) \
    X(ubrk_setText) \
    X(ubrk_next) \
    X(ubrk_close) \
    X(u_strToUpper) \
    X(u_strToLower)
// clang-format on

namespace engine {

struct IcuApi {
#define NIMBLETON_ICU_MEMBER(f) decltype(&::f) f = nullptr;
    NIMBLETON_ICU_FUNCTIONS(NIMBLETON_ICU_MEMBER)
#undef NIMBLETON_ICU_MEMBER

    // The run's line and character break iterators (root rules), opened with the table; null when
    // ICU's data could not make them.
    UBreakIterator* lineBreaker = nullptr;
    UBreakIterator* charBreaker = nullptr;

    static constexpr bool kLinkedIn = NIMBLETON_LINK_ICU != 0;

    // The name of the common library of the ICU this was built with.
    static std::vector<std::string> defaultNames();
    // Starts filling `api` from the first of `names` that loads and opens its break iterators, on the
    // thread of `after` when that load is still going (see LibraryLoad); with NIMBLETON_LINK_ICU the
    // names are not used and the table is filled at once.
    static std::unique_ptr<LibraryLoad> load(IcuApi& api, std::vector<std::string> names,
                                             LibraryLoad* after = nullptr);

    // Starts the current run's load, if it has not started (after: as above).
    static void start(LibraryLoad* after = nullptr);
    // The names the current run's load tries, when it has not started yet (tests).
    static void useLibraryNames(std::vector<std::string> names);
    // The current run's table, once its load is over (the first call may wait); null without the
    // library, and then one log line says so.
    static const IcuApi* get();
};

}  // namespace engine
