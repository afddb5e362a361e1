# Reads setup.exe's resources back with windres and checks its icon and its
# version resource. Run as: cmake -DRC=<windres> -DEXE=<setup.exe> -P check_resources.cmake
execute_process(COMMAND ${RC} -i ${EXE} -J coff -O rc
  OUTPUT_VARIABLE resources RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "windres could not read ${EXE}")
endif()

set(expected
  "LANGUAGE 63, 1"                                # Kazakh, 0x043F
  "\"\\040\\040\\020\\000\", 1, 4"                # one icon: 32 by 32, 16 colours, 4 bits
  "FILEVERSION 1, 0, 0, 1"
  "PRODUCTVERSION 1, 0, 0, 1"
  "BLOCK \"043F04B0\""                            # Kazakh strings, Unicode code page
  "VALUE \"FileDescription\", \"setup\""
  "VALUE \"FileVersion\", \"1.0.0.1\""
  "VALUE \"InternalName\", \"setup\""
  "VALUE \"OriginalFilename\", \"setup.exe\""
  "VALUE \"ProductVersion\", \"1.0.0.1\""
  "VALUE \"Translation\", 0x43f, 1200")
set(missing 0)
foreach(line IN LISTS expected)
  string(FIND "${resources}" "${line}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "missing from setup.exe's resources: ${line}")
    math(EXPR missing "${missing} + 1")
  endif()
endforeach()
if(NOT missing EQUAL 0)
  message(FATAL_ERROR "${missing} resource checks failed:\n${resources}")
endif()
