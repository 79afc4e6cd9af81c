# Shared compile options and the small helpers each folder uses.
add_library(brantle_options INTERFACE)
target_compile_features(brantle_options INTERFACE cxx_std_20)
target_compile_options(brantle_options INTERFACE -Wall -Wextra -Wpedantic
    $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor>)
if(BRANTLE_WERROR)
    target_compile_options(brantle_options INTERFACE -Werror)
endif()
# lld links the large test programs in a second where the default linker takes ten or more: every one-file change
# relinks one of them.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld BRANTLE_HAVE_LLD)
if(BRANTLE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()
# Code that only drives the tests (test programs, their support, the galleries) is built for debugging, which takes a
# third less time than full optimisation; the libraries under test keep the build's own level.
add_library(brantle_test_code_options INTERFACE)
target_compile_options(brantle_test_code_options INTERFACE $<$<CONFIG:RelWithDebInfo>:-Og>)
# Resources are found in the source tree while running from the build tree: "BuildPaths.h" names the folders.
# The test programs of this build keep their temporary folders under a name of its own, so the check after the tests
# tells what they left from what another build's tests have running.
string(MD5 build_tag ${PROJECT_BINARY_DIR})
string(SUBSTRING ${build_tag} 0 8 build_tag)
set(BRANTLE_TEST_FOLDER_PREFIX /tmp/brantle-tests-${build_tag}-)
configure_file(${PROJECT_SOURCE_DIR}/cmake/BuildPaths.h.in ${PROJECT_BINARY_DIR}/generated/BuildPaths.h @ONLY)
target_include_directories(brantle_options INTERFACE ${PROJECT_BINARY_DIR}/generated)

# brantle_include_root(<target> <folder>): <target> is included as "<folder>/..." and exposes nothing else of the
# tree: its root holds one link, to <folder>, so a library that does not link it cannot include it.
function(brantle_include_root target folder)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${folder})
    if(NOT EXISTS ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# Qt targets: GIO headers use "signals" as a field name; text never turns into a QString or back into bytes without
# saying its encoding, bytes never pass for a char pointer, a connection never narrows an argument, "+" on strings
# builds once, iterators are checked for constness, and nothing Qt deprecated up to 6.4 (Debian 12) is used. Qt 6.4
# reads the deprecation cut-off from QT_DISABLE_DEPRECATED_BEFORE, later versions from QT_DISABLE_DEPRECATED_UP_TO.
add_library(brantle_qt_options INTERFACE)
target_compile_definitions(brantle_qt_options INTERFACE
    QT_NO_KEYWORDS
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QT_STRICT_ITERATORS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    QT_DISABLE_DEPRECATED_UP_TO=0x060400)

# brantle_tests(<name> LIBS <libs...> SOURCES <files...>): one GoogleTest executable of the listed sources, with the
# test support.
function(brantle_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS;SOURCES")
    add_executable(${name} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/TestEnvironment.cpp
        ${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp)
    target_link_libraries(${name} PRIVATE ${arg_LIBS} TestSupport GTest::gtest GTest::gmock brantle_options
        brantle_test_code_options)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        # the program hears its limit, to name the test and its wait before ctest kills it without a word
        PROPERTIES TIMEOUT 120 ENVIRONMENT BRANTLE_TEST_TIMEOUT=120 FIXTURES_REQUIRED test_programs)
endfunction()

# brantle_live_tests(<name> LIBS <libs...> SOURCES <files...>): a GoogleTest executable of live tests (real programs
# on a display or a bus of their own: slow next to the unit tests), labelled "live" so `ctest -LE live` leaves them
# out.
function(brantle_live_tests name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LIBS;SOURCES")
    add_executable(${name} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/testsupport/TestEnvironment.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE ${arg_LIBS} TestSupport GTest::gtest GTest::gmock brantle_options
        brantle_test_code_options)
    # a program whose set-up comes before the tests (another user, a compositor) has a main of its own
    set(own_main ${arg_SOURCES})
    list(FILTER own_main INCLUDE REGEX "(^|/)main\\.cpp$")
    if(NOT own_main)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/testsupport/TestMain.cpp)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT 180 ENVIRONMENT BRANTLE_TEST_TIMEOUT=180 LABELS live FIXTURES_REQUIRED test_programs)
endfunction()

# brantle_embed_text(<target> <file> <symbol>): compiles <file> into <target> as
# `extern const char *const <symbol>` (an executable's Info.json, registered as its main bundle's info).
function(brantle_embed_text target file symbol)
    file(READ ${file} content)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
    file(WRITE ${out}.in "extern const char *const ${symbol};\nconst char *const ${symbol} = R\"__embedded__(@content@)__embedded__\";\n")
    configure_file(${out}.in ${out} @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    target_sources(${target} PRIVATE ${out})
endfunction()

# brantle_debug_info_beside(<target>): moves the debug information of the executable <target> into
# <file>.debug beside it, which debuggers find through the link the program keeps. A Wayland program's file stays
# small: some compositors (KWin) read the whole program file of every connecting client before answering it, a
# second per hundred megabytes.
function(brantle_debug_info_beside target)
    if(NOT CMAKE_OBJCOPY)
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> $<TARGET_FILE:${target}>.debug
        COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:${target}>.debug
            $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()
