# Lays the course folder beside the program. Pages are refreshed on every
# build; the files that the program itself writes (users list, users file,
# administrator settings) are only created when missing, never overwritten.
cmake_minimum_required(VERSION 3.25)

set(student_data users users.ini data/info/tumb.db)

file(GLOB_RECURSE pages RELATIVE ${SOURCE} LIST_DIRECTORIES false ${SOURCE}/data/*)
foreach(name IN LISTS pages student_data)
  if(NOT EXISTS ${SOURCE}/${name})
    continue()
  endif()
  get_filename_component(folder ${DEST}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(name IN_LIST student_data)
    if(NOT EXISTS ${DEST}/${name})
      file(COPY_FILE ${SOURCE}/${name} ${DEST}/${name})
    endif()
  else()
    file(COPY_FILE ${SOURCE}/${name} ${DEST}/${name} ONLY_IF_DIFFERENT)
  endif()
endforeach()
