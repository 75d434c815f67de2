# Builds the interface page into one HTML text and writes it as a C++ source file.
# The document's /*@STYLES@*/ becomes page/css/*.css and /*@SCRIPTS@*/ page/js/*.js, each in
# file-name order. Called as: cmake -DPAGE_DIR=<page folder> -DOUT=<file.cpp> -P embed-page.cmake
file(READ ${PAGE_DIR}/index.html html)

function(concatenate pattern out)
  file(GLOB parts ${PAGE_DIR}/${pattern})
  list(SORT parts)
  set(text "")
  foreach(part IN LISTS parts)
    file(READ ${part} content)
    string(APPEND text "${content}")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

concatenate("css/*.css" styles)
concatenate("js/*.js" scripts)
string(REPLACE "/*@STYLES@*/" "${styles}" html "${html}")
string(REPLACE "/*@SCRIPTS@*/" "${scripts}" html "${html}")

# As bytes, so no character of the page can end a C++ literal early.
string(HEX "${html}" hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")

set(source "// Generated from page/ at build time; do not edit.\n#include \"app/page.h\"\n\nnamespace app {\n\nnamespace {\nconst unsigned char kPage[] = {\n${bytes}0};\n}  // namespace\n\nstd::string_view pageHtml() { return {reinterpret_cast<const char*>(kPage), sizeof kPage - 1}; }\n\n}  // namespace app\n")

# Only a changed page touches the file, so an unchanged page rebuilds nothing.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL source)
    return()
  endif()
endif()
file(WRITE ${OUT} "${source}")
