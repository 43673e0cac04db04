# Builds the boundary probes of each root named in PROBES, a comma list
# (intro: see intro/CMakeLists.txt; a folder of hosts/: see
# cmake/host_free_library.cmake): a file as it is must compile with the
# root's include path; the same file with a host header planted in it must
# not, and for that reason.
function(build_probe name result_variable output_variable)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target bbs_boundary_probe_${name} --config ${CONFIG}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_variable} ${result} PARENT_SCOPE)
    set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" PROBES "${PROBES}")
foreach(probe IN LISTS PROBES)
    build_probe(${probe}_as_is result output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the ${probe} file as it is does not compile, so the probe proves nothing:\n${output}")
    endif()
    build_probe(${probe}_planted result output)
    if(result EQUAL 0)
        message(FATAL_ERROR "a host header planted in ${probe}/ compiled: ${probe}/ can reach the hosts")
    endif()
    if(NOT output MATCHES "hosts/common/process.h")
        message(FATAL_ERROR "the planted ${probe} file failed, but not for its host header:\n${output}")
    endif()
    message(STATUS "the include path of ${probe}/ refuses hosts/common/process.h")
endforeach()
