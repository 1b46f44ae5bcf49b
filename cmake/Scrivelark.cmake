# Build helpers shared by every subsystem.
#
# Each folder under src/ is one static library, scrivelark_<name>, made of the
# .cpp/.h/.qrc files it holds. LINK names what its headers expose (users get it
# too), PRIVATE what only its sources use. A folder may add settings of its own
# in *.cmake files beside its sources; they are included after the target exists.

# Warnings for our own code (the top level makes them errors). A cast to the
# type a value already has hides a changed type; GCC alone can tell.
set(SCRIVELARK_WARNINGS -Wall -Wextra -Wshadow $<$<CXX_COMPILER_ID:GNU>:-Wuseless-cast>)

# libstdc++'s checks (an empty unique_ptr dereferenced, an index out of range)
# abort at the fault instead of running on; on for every build, tests included.
option(SCRIVELARK_STDLIB_ASSERTIONS "Build with libstdc++ assertions" ON)
if(SCRIVELARK_STDLIB_ASSERTIONS)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()

# A checking build (`make check-sanitizers`): every target, tests included,
# built with these sanitizers, as -fsanitize= takes them. The first finding
# stops the program, so a test with one fails.
set(SCRIVELARK_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(SCRIVELARK_SANITIZE)
  add_compile_options(-fsanitize=${SCRIVELARK_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SCRIVELARK_SANITIZE})
endif()

function(scrivelark_subsystem name)
  cmake_parse_arguments(ARG "" "" "LINK;PRIVATE;EXCLUDE" ${ARGN})
  set(target scrivelark_${name})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LINK} PRIVATE ${ARG_PRIVATE})
    target_compile_options(${target} PRIVATE ${SCRIVELARK_WARNINGS})
  else()
    # Nothing built here yet: keep the name so dependants link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LINK})
  endif()
  file(GLOB extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(extra IN LISTS extras)
    include(${extra})
  endforeach()
endfunction()

# One QtTest executable per tests/<name>/tst_*.cpp, labelled <name>. Files in
# tests/<name>/support/ are compiled into every test of that folder. Tests named
# tst_*_unprivileged run through tests/support/run-unprivileged (see there).
function(scrivelark_tests name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB support CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/support/*.qrc)
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name ${test_source} NAME_WE)
    add_executable(${test_name} ${test_source} ${support})
    target_include_directories(${test_name} PRIVATE
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${test_name} PRIVATE Qt6::Test ${ARG_LINK})
    target_compile_options(${test_name} PRIVATE ${SCRIVELARK_WARNINGS})
    set(home ${CMAKE_CURRENT_BINARY_DIR}/home/${test_name})
    if(test_name MATCHES "_unprivileged$")
      # Permission tests: as root, the wrapper runs them as an ordinary user.
      add_test(NAME ${test_name}
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/run-unprivileged $<TARGET_FILE:${test_name}>)
    else()
      add_test(NAME ${test_name} COMMAND ${test_name})
    endif()
    # Tests never see the user's own settings, data, time zone or language.
    set_tests_properties(${test_name} PROPERTIES
      LABELS ${name}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=<+01>-1;LANG=en_US.UTF-8;LC_ALL=en_US.UTF-8;LANGUAGE=;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;XDG_RUNTIME_DIR=${home}/runtime;SCRIVELARK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    file(MAKE_DIRECTORY ${home}/config ${home}/data ${home}/cache ${home}/runtime)
    file(CHMOD ${home}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  endforeach()
  file(GLOB extras CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(extra IN LISTS extras)
    include(${extra})
  endforeach()
endfunction()
