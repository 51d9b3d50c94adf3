# Checks that the library's dynamic symbol table defines every export by its plain name.
# Usage: cmake -DLIBRARY=<libgwprinfo.so> -DNM=<nm> -P CheckExports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
set(exports PitQueryProcInstance MemFromHmem ListModules PitLogProcessInfo PitKillVIOWindows
            GetProcessNameFromMteHandle PitListProcessInfo PitGetPID SemFromIdx ParsePathFromFileName)
foreach(name IN LISTS exports)
  if(NOT symbols MATCHES "[0-9a-f]+ T ${name}\n")
    message(FATAL_ERROR "${name} is not exported by ${LIBRARY}")
  endif()
endforeach()
# The signal seam is the host's: the library only refers to it and defines no copy of its own.
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE undefined)
if(symbols MATCHES "CurrentSystemActions" OR NOT undefined MATCHES "CurrentSystemActions")
  message(FATAL_ERROR "${LIBRARY} does not take the system-action seam from its host")
endif()
message(STATUS "all exports present")
