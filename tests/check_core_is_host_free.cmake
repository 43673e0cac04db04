# Fails when a file of the core (intro/, display/) includes a host header
# (or anything outside the core, or by a path that climbs out of it) or
# reaches for I/O, a clock or the process exit. The build refuses host
# headers already (see core_refuses_host_includes); this also catches the
# system headers and calls no include path can keep out.
#
# The same holds for the libraries of hosts/ that are pure code (the
# picture, the keyboard, the terminal's picture), which include nothing of
# hosts/ but each other.
file(GLOB_RECURSE core_files ${SOURCE_DIR}/intro/*.h ${SOURCE_DIR}/intro/*.cpp
    ${SOURCE_DIR}/display/*.h ${SOURCE_DIR}/display/*.cpp)
set(pure_host_folders picture keyboard terminal_picture)
foreach(folder IN LISTS pure_host_folders)
    file(GLOB folder_files ${SOURCE_DIR}/hosts/${folder}/*.h ${SOURCE_DIR}/hosts/${folder}/*.cpp)
    list(APPEND core_files ${folder_files})
endforeach()
set(forbidden
    "#include[ ]*[\"<](hosts|tests|bench|fuzz|soak)/"
    "#include[ ]*[\"<][^\">]*\\.\\./"
    "#include <(SDL|png|unistd|termios|fcntl|signal|csignal|cstdio|stdio|iostream|fstream|ostream|istream|sstream|chrono|thread|ctime|time|sys/)"
    "[^_a-z](printf|fopen|puts|exit|abort|getenv|system)[ ]*\\(")
set(failures "")
foreach(file IN LISTS core_files)
    file(READ ${file} text)
    # In those folders, their includes of each other are not the hosts'
    # (which of them each may reach, its build's include root decides).
    if(file MATCHES "^${SOURCE_DIR}/hosts/")
        string(REPLACE ";" "|" pure "${pure_host_folders}")
        string(REGEX REPLACE "#include[ ]*\"hosts/(${pure})/" "#include \"" text "${text}")
    endif()
    foreach(pattern IN LISTS forbidden)
        string(REGEX MATCH "${pattern}" hit "${text}")
        if(hit)
            string(APPEND failures "${file}: ${hit}\n")
        endif()
    endforeach()
endforeach()
if(failures)
    message(FATAL_ERROR "host code in the core or a pure host library:\n${failures}")
endif()
list(LENGTH core_files count)
message(STATUS "${count} files of the core and the pure host libraries checked")
