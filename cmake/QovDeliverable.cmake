# qov_add_deliverable(<PluginName> SOURCE <file> EFFECT <static library> [NO_INSTALL])
#
# Makes <PluginName>.so, a FreeFrame plug-in whose only export is plugMain. The
# shell, the stereo library and the effect are static position-independent
# archives; --exclude-libs keeps their symbols out of the dynamic table, so
# several of our plug-ins in one host never bind to each other's code or state.
#
# Shipped deliverables land in QOV_PLUGIN_FOLDER, which holds nothing else: a
# user copies it into a host as it is. NO_INSTALL ones are for tests; they stay
# in the build folder of the CMakeLists.txt that makes them.
set(QOV_PLUGIN_FOLDER ${PROJECT_BINARY_DIR}/plugins)

function(qov_add_deliverable name)
  cmake_parse_arguments(ARG "NO_INSTALL" "SOURCE" "EFFECT" ${ARGN})
  if(QOV_FUZZ)
    # The fuzz build makes, in place of each library, a fuzz target that
    # calls its plugMain.
    add_executable(qov_fuzz_${name} ${PROJECT_SOURCE_DIR}/tests/fuzz/host_calls.cpp ${ARG_SOURCE})
    target_link_libraries(qov_fuzz_${name} PRIVATE ${ARG_EFFECT} qov_shell qov_stereo qov_platform OpenMP::OpenMP_CXX)
    target_link_options(qov_fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(qov_fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    return()
  endif()
  add_library(${name} MODULE ${ARG_SOURCE})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${name})
  target_link_libraries(${name} PRIVATE ${ARG_EFFECT} qov_shell qov_stereo qov_platform OpenMP::OpenMP_CXX)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugMain.map
    -Wl,--exclude-libs,ALL
    -Wl,-z,nodelete
    -Wl,--no-undefined)
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugMain.map)
  if(ARG_NO_INSTALL)
    # Builds before this rule put test deliverables among the shipped ones.
    file(REMOVE ${QOV_PLUGIN_FOLDER}/${name}.so)
  else()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${QOV_PLUGIN_FOLDER})
    install(TARGETS ${name} LIBRARY DESTINATION lib/freeframe)
    set_property(GLOBAL APPEND PROPERTY QOV_DELIVERABLES ${name})
  endif()
endfunction()
