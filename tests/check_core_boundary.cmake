# Builds the two boundary probes (see intro/CMakeLists.txt): a core file as
# it is must compile with the core's include path; the same file with a host
# header planted in it must not, and for that reason.
function(build_probe name result_variable output_variable)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY_DIR} --target bbs_core_probe_${name} --config ${CONFIG}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    set(${result_variable} ${result} PARENT_SCOPE)
    set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

build_probe(as_is result output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the core file as it is does not compile, so the probe proves nothing:\n${output}")
endif()
build_probe(planted result output)
if(result EQUAL 0)
    message(FATAL_ERROR "a host header planted in intro/ compiled: the core can reach hosts/")
endif()
if(NOT output MATCHES "hosts/common/process.h")
    message(FATAL_ERROR "the planted file failed, but not for its host header:\n${output}")
endif()
message(STATUS "the core's include path refuses hosts/common/process.h")
