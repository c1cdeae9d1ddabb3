# Fonts come from Debian packages: found at configure time and copied beside the generated assets
# (${NIMBLETON_GEN_DIR}/fonts), where engine::FontRegistry looks for them.
#
#   fonts-quicksand   the game's rounded face ("FontHouse")
#   fonts-noto-core   Noto Sans and the fallback faces for the other scripts
#   fonts-noto-cjk    Chinese, Japanese and Korean

if(NOT DEFINED NIMBLETON_GEN_DIR)
  set(NIMBLETON_GEN_DIR "${CMAKE_BINARY_DIR}/generated")
endif()
set(NIMBLETON_FONTS_DIR "${NIMBLETON_GEN_DIR}/fonts")

set(_quicksand_dirs /usr/share/fonts/truetype/quicksand /usr/share/fonts/truetype /usr/share/fonts/quicksand)
set(_noto_dirs /usr/share/fonts/truetype/noto /usr/share/fonts/noto /usr/share/fonts/truetype)
set(_cjk_dirs /usr/share/fonts/opentype/noto /usr/share/fonts/noto-cjk /usr/share/fonts/opentype/noto-cjk)

# "package|directories-variable|file,file,..." — every file of these lists must exist.
set(_required_fonts
  "fonts-quicksand|_quicksand_dirs|Quicksand-Bold.ttf"
  "fonts-noto-core|_noto_dirs|NotoSans-Regular.ttf,NotoSans-Bold.ttf,NotoSans-Italic.ttf,NotoSans-BoldItalic.ttf,NotoSansArabic-Regular.ttf,NotoSansArabic-Bold.ttf,NotoSansHebrew-Regular.ttf,NotoSansHebrew-Bold.ttf,NotoSansThai-Regular.ttf,NotoSansThai-Bold.ttf,NotoSansDevanagari-Regular.ttf,NotoSansDevanagari-Bold.ttf,NotoSansArmenian-Regular.ttf,NotoSansArmenian-Bold.ttf,NotoSansGeorgian-Regular.ttf,NotoSansGeorgian-Bold.ttf"
  "fonts-noto-cjk|_cjk_dirs|NotoSansCJK-Regular.ttc,NotoSansCJK-Bold.ttc")

# Faces for further scripts and symbols: installed when the package has them.
set(_optional_fonts
  "fonts-quicksand|_quicksand_dirs|Quicksand-Regular.ttf"
  "fonts-noto-core|_noto_dirs|NotoSansBengali-Regular.ttf,NotoSansBengali-Bold.ttf,NotoSansGurmukhi-Regular.ttf,NotoSansGurmukhi-Bold.ttf,NotoSansGujarati-Regular.ttf,NotoSansGujarati-Bold.ttf,NotoSansTamil-Regular.ttf,NotoSansTamil-Bold.ttf,NotoSansTelugu-Regular.ttf,NotoSansTelugu-Bold.ttf,NotoSansKannada-Regular.ttf,NotoSansKannada-Bold.ttf,NotoSansMalayalam-Regular.ttf,NotoSansMalayalam-Bold.ttf,NotoSansSinhala-Regular.ttf,NotoSansSinhala-Bold.ttf,NotoSansEthiopic-Regular.ttf,NotoSansEthiopic-Bold.ttf,NotoSansKhmer-Regular.ttf,NotoSansKhmer-Bold.ttf,NotoSansLao-Regular.ttf,NotoSansLao-Bold.ttf,NotoSansMyanmar-Regular.ttf,NotoSansMyanmar-Bold.ttf,NotoSansSymbols-Regular.ttf,NotoSansSymbols-Bold.ttf,NotoSansSymbols2-Regular.ttf,NotoSansMath-Regular.ttf")

set(_font_outputs "")
set(_font_manifest "# Fonts installed by cmake/Fonts.cmake: file, Debian package, source\n")

function(_nimbleton_font_entries entries required)
  foreach(entry IN LISTS ${entries})
    string(REPLACE "," "|" entry "${entry}")
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 package)
    list(GET parts 1 dirs_var)
    list(SUBLIST parts 2 -1 files)
    foreach(file IN LISTS files)
      string(MAKE_C_IDENTIFIER "NIMBLETON_FONT_${file}" var)
      if(${var} AND NOT EXISTS "${${var}}")
        unset(${var} CACHE)
      endif()
      find_file(${var} NAMES "${file}" PATHS ${${dirs_var}} NO_DEFAULT_PATH)
      if(NOT ${var})
        unset(${var} CACHE)
        if(required)
          message(FATAL_ERROR "Font ${file} not found (looked in ${${dirs_var}}). "
                              "Install the Debian package ${package}: apt-get install ${package}")
        endif()
        continue()
      endif()
      set(out "${NIMBLETON_FONTS_DIR}/${file}")
      add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${NIMBLETON_FONTS_DIR}"
        COMMAND ${CMAKE_COMMAND} -E copy_if_different "${${var}}" "${out}"
        DEPENDS "${${var}}"
        COMMENT "Installing font ${file}"
        VERBATIM)
      list(APPEND _font_outputs "${out}")
      string(APPEND _font_manifest "${file}\t${package}\t${${var}}\n")
    endforeach()
  endforeach()
  set(_font_outputs "${_font_outputs}" PARENT_SCOPE)
  set(_font_manifest "${_font_manifest}" PARENT_SCOPE)
endfunction()

_nimbleton_font_entries(_required_fonts TRUE)
_nimbleton_font_entries(_optional_fonts FALSE)

file(MAKE_DIRECTORY "${NIMBLETON_FONTS_DIR}")
file(CONFIGURE OUTPUT "${NIMBLETON_FONTS_DIR}/fonts.txt" CONTENT "${_font_manifest}" @ONLY)

add_custom_target(fonts_install DEPENDS ${_font_outputs})
