# Fails when a source file under SRC climbs out of its layer's include root with
# `#include ".."`: every include names its folder from a root (kit/page.h, ui/form.h).
file(GLOB_RECURSE files ${SRC}/*.h ${SRC}/*.cpp)
set(found "")
foreach(f ${files})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\.")
  foreach(l ${lines})
    file(RELATIVE_PATH rel ${SRC} ${f})
    string(APPEND found "  src/${rel}: ${l}\n")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "includes that climb out of their layer's root:\n${found}")
endif()
