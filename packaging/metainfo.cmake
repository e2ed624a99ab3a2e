# The metainfo file with the project's page: its address and the screenshots published beside it
# (PAGE/screenshots/, taken by the `screenshots` target). With no page there is nowhere to show
# them from, and both are left out.
#   include(packaging/metainfo.cmake) and mirajion_metainfo(PAGE OUT), or as a script:
#   cmake -DPAGE=https://... -DOUT=file.xml -P packaging/metainfo.cmake
set(MIRAJION_METAINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/io.github.mirajion.mirajion.metainfo.xml.in)

function(mirajion_metainfo page out)
  set(MIRAJION_METAINFO_PAGE "")
  if(NOT page STREQUAL "")
    string(REGEX REPLACE "/+$" "" page "${page}")
    string(REPLACE "&" "&amp;" page "${page}")
    string(REPLACE "<" "&lt;" page "${page}")
    string(REPLACE ">" "&gt;" page "${page}")
    string(CONCAT MIRAJION_METAINFO_PAGE
      "  <url type=\"homepage\">${page}</url>\n"
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>A battle: the hero launched at the enemies</caption>\n"
      "      <image>${page}/screenshots/battle.png</image>\n"
      "    </screenshot>\n"
      "    <screenshot>\n"
      "      <caption>The title screen</caption>\n"
      "      <image>${page}/screenshots/title.png</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file(${MIRAJION_METAINFO_TEMPLATE} ${out} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  mirajion_metainfo("${PAGE}" "${OUT}")
endif()
