# Include roots that hold some folders of the tree and nothing else, and the
# libraries of hosts/ built with them.

# bbs_include_root(DIRECTORY PART...): makes DIRECTORY an include root that
# holds the PARTs of the tree (such as display or hosts/picture), as links
# to them, and nothing else.
function(bbs_include_root directory)
    foreach(part IN LISTS ARGN)
        get_filename_component(parent ${directory}/${part} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${part} ${directory}/${part} SYMBOLIC)
    endforeach()
endfunction()

# bbs_host_free_library(TARGET FOLDER [LINKS LIBRARY...] [PROBE]): the
# library of hosts/FOLDER, a folder that needs no host. Its files are
# compiled with an include root that holds hosts/FOLDER alone, so that they
# reach only what the library links (the core, other libraries of this
# kind): a host header included there does not compile. Every header of the
# folder is compiled on its own as well, so that one reaching for a host
# header fails the build even where no source of the folder includes it. A
# folder of headers alone makes an interface library.
#
# PROBE (with the tests) adds the targets bbs_boundary_probe_FOLDER_as_is
# and ..._planted: the folder's first header as it is, and the same with a
# host header planted before it, which tests/check_core_boundary.cmake
# builds to show that the second fails for that header.
function(bbs_host_free_library target folder)
    cmake_parse_arguments(PARSE_ARGV 2 library "PROBE" "" "LINKS")
    set(root ${PROJECT_BINARY_DIR}/include_roots/${folder})
    bbs_include_root(${root} hosts/${folder})
    set(here ${PROJECT_SOURCE_DIR}/hosts/${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${here}/*.cpp)
    file(GLOB headers CONFIGURE_DEPENDS ${here}/*.h)
    if(sources)
        add_library(${target} STATIC ${sources})
        set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES "")
        target_include_directories(${target} PUBLIC ${root})
        target_link_libraries(${target} PUBLIC ${library_LINKS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${root})
        target_link_libraries(${target} INTERFACE ${library_LINKS})
    endif()

    set(probe_dir ${PROJECT_BINARY_DIR}/boundary_probe/${folder})
    set(header_probes "")
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME_WE)
        file(CONFIGURE OUTPUT ${probe_dir}/${name}_alone.cpp CONTENT "#include \"hosts/${folder}/${name}.h\"\n")
        list(APPEND header_probes ${probe_dir}/${name}_alone.cpp)
    endforeach()
    if(header_probes)
        add_library(${target}_headers OBJECT ${header_probes})
        set_property(TARGET ${target}_headers PROPERTY INCLUDE_DIRECTORIES "")
        target_link_libraries(${target}_headers PRIVATE ${target})
    endif()

    if(library_PROBE AND BBS_BUILD_TESTS)
        list(GET headers 0 first)
        get_filename_component(first ${first} NAME)
        file(CONFIGURE OUTPUT ${probe_dir}/as_is.cpp CONTENT "#include \"hosts/${folder}/${first}\"\n")
        file(CONFIGURE OUTPUT ${probe_dir}/planted.cpp
            CONTENT "#include \"hosts/common/process.h\"\n#include \"hosts/${folder}/${first}\"\n")
        foreach(probe as_is planted)
            add_library(bbs_boundary_probe_${folder}_${probe} OBJECT EXCLUDE_FROM_ALL ${probe_dir}/${probe}.cpp)
            set_property(TARGET bbs_boundary_probe_${folder}_${probe} PROPERTY INCLUDE_DIRECTORIES "")
            target_link_libraries(bbs_boundary_probe_${folder}_${probe} PRIVATE ${target})
        endforeach()
    endif()
endfunction()
