# Fails when a folder includes what lies above it or beside it in the layering:
#   server/engine   never includes server/service or server/app
#   server/service  never includes server/engine or server/app
#   client/         includes nothing under server/ (it reaches the server through the protocol
#                   and common/)
#   setup/, install/ never include server/engine, server/service or server/app (server/model's
#                   readers and writers are theirs to use)
#   common/         includes nothing under server/, client/, setup/ or install/
# An include is taken as written ("server/service/X.h") and, when it climbs ("../service/X.h"),
# as the path it reaches from the including file's folder.
# Usage: cmake -DGW_SOURCE_DIR=<tree> -P CheckLayering.cmake
if(NOT GW_SOURCE_DIR)
  message(FATAL_ERROR "CheckLayering: GW_SOURCE_DIR is not set")
endif()

set(rules
  "server/engine|server/service/,server/app/"
  "server/service|server/engine/,server/app/"
  "client|server/"
  "setup|server/engine/,server/service/,server/app/"
  "install|server/engine/,server/service/,server/app/"
  "common|server/,client/,setup/,install/")

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 folder)
  list(SUBLIST parts 1 -1 forbidden)
  file(GLOB_RECURSE sources RELATIVE ${GW_SOURCE_DIR}
       ${GW_SOURCE_DIR}/${folder}/*.h ${GW_SOURCE_DIR}/${folder}/*.hpp ${GW_SOURCE_DIR}/${folder}/*.cpp
       ${GW_SOURCE_DIR}/${folder}/*.c)
  foreach(source IN LISTS sources)
    file(STRINGS ${GW_SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    get_filename_component(sourceDir ${source} DIRECTORY)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
      set(reached "${included}")
      if(included MATCHES "(^|/)\\.\\./")
        get_filename_component(reached "${GW_SOURCE_DIR}/${sourceDir}/${included}" ABSOLUTE)
        file(RELATIVE_PATH reached ${GW_SOURCE_DIR} ${reached})
      elseif(NOT included MATCHES "/" AND EXISTS ${GW_SOURCE_DIR}/${sourceDir}/${included})
        set(reached "${sourceDir}/${included}")
      endif()
      foreach(prefix IN LISTS forbidden)
        string(FIND "${reached}" "${prefix}" at)
        if(at EQUAL 0)
          string(APPEND violations "  ${source}: #include \"${included}\" (${folder} may not include ${prefix})\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes that break the layering:\n${violations}")
endif()
message(STATUS "Layering: every include keeps to its folder's rule")
