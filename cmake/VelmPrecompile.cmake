# velm_precompile_headers(): precompiled headers for the whole tree, called once after every
# component is added. Most of a translation unit's compile time is the standard library, Qt and
# GoogleTest headers; they are parsed once per target instead of once per source file.
#   - A library or program with VELM_PCH_MIN_SOURCES or more C++ sources gets a header of its own.
#   - Test programs (linking GoogleTest) share one header per set of compile flags: a small
#     donor program with the same flags builds it, and each test reuses it.
# The headers are picked from what a target links and includes: GoogleTest when it links
# GTest::gtest, the Qt set when it links Qt and a quarter of its sources include Qt, the standard
# set with either (or alone for VELM_PCH_STD_TARGETS). QTest stays out: it reads the test's own
# directories from macros.
# A target opts out with set_target_properties(<target> PROPERTIES VELM_NO_PCH ON); a build with
# VELM_PRECOMPILE_HEADERS OFF compiles each source on its own includes alone.
option(VELM_PRECOMPILE_HEADERS "Precompile the standard, Qt and GoogleTest headers" ON)
set(VELM_PCH_MIN_SOURCES 4)
# Libraries whose sources parse enough of the standard library for its header alone to pay
# (measured: about a second per source saved, against ten to build the header).
set(VELM_PCH_STD_TARGETS velmwin32 velmkernel velmsim)

set(VELM_PCH_STD <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio>
    <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <map> <memory> <mutex>
    <optional> <set> <sstream> <string> <string_view> <thread> <unordered_map> <vector>)
set(VELM_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(VELM_PCH_QT_GUI <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QImage> <QtGui/QPainter>
    <QtGui/QGuiApplication> <QtGui/QMouseEvent>)
set(VELM_PCH_QT_WIDGETS <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QMenu>
    <QtWidgets/QMenuBar> <QtWidgets/QLineEdit> <QtWidgets/QComboBox> <QtWidgets/QScrollBar>)

# Every target below <dir>, into <out>.
function(_velm_pch_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _velm_pch_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets whose compile interface <target> uses: those it links, directly or through its
# dependencies' interfaces, into <out>.
function(_velm_pch_closure target out)
    set(seen)
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(type ${t} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY" AND t STREQUAL target)
            get_target_property(links ${t} LINK_LIBRARIES)
        endif()
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        # $<LINK_ONLY:...> and other expressions give no compile settings and no headers.
        foreach(l IN LISTS links iface)
            if(l AND NOT l MATCHES "^\\$<" AND NOT l MATCHES "-NOTFOUND$")
                list(APPEND todo ${l})
            endif()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Whether the #include lines <includes> name the header file <name> ("dir/name" or <dir/name>).
function(_velm_pch_names includes name out)
    string(FIND "${includes}" "${name}\"" quoted)
    string(FIND "${includes}" "${name}>" angled)
    if(quoted EQUAL -1 AND angled EQUAL -1)
        set(${out} OFF PARENT_SCOPE)
    else()
        set(${out} ON PARENT_SCOPE)
    endif()
endfunction()

# The names of the tree's headers that bring in Qt, directly or through another such header, into
# the global property VELM_PCH_QT_HEADERS. Read once; a header is known by its file name alone.
function(_velm_pch_find_qt_headers)
    get_property(done GLOBAL PROPERTY VELM_PCH_QT_HEADERS SET)
    if(done)
        return()
    endif()
    file(GLOB_RECURSE headers LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/*.h)
    list(FILTER headers EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/build/")
    set(qt)
    set(rest)
    foreach(h IN LISTS headers)
        file(STRINGS ${h} includes REGEX "^[ \t]*#[ \t]*include")
        cmake_path(GET h FILENAME name)
        if(includes MATCHES "include[ \t]*<Q")
            list(APPEND qt ${name})
        else()
            set(includes_${name} "${includes}")
            list(APPEND rest ${name})
        endif()
    endforeach()
    # Through other headers, until nothing more is found.
    set(grew ON)
    while(grew)
        set(grew OFF)
        foreach(name IN LISTS rest)
            foreach(q IN LISTS qt)
                _velm_pch_names("${includes_${name}}" ${q} at)
                if(at)
                    list(APPEND qt ${name})
                    list(REMOVE_ITEM rest ${name})
                    set(grew ON)
                    break()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set_property(GLOBAL PROPERTY VELM_PCH_QT_HEADERS "${qt}")
endfunction()

# Whether at least a quarter of <target>'s C++ sources include Qt, into <out>. Loading the Qt
# header costs a source that does not use it about a fifth of what it saves one that does.
function(_velm_pch_uses_qt target out)
    _velm_pch_find_qt_headers()
    get_property(qt GLOBAL PROPERTY VELM_PCH_QT_HEADERS)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    set(all 0)
    set(using 0)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        if(NOT EXISTS ${source})
            continue()
        endif()
        math(EXPR all "${all} + 1")
        file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include")
        set(found OFF)
        if(includes MATCHES "include[ \t]*<Q")
            set(found ON)
        else()
            foreach(q IN LISTS qt)
                _velm_pch_names("${includes}" ${q} at)
                if(at)
                    set(found ON)
                    break()
                endif()
            endforeach()
        endif()
        if(found)
            math(EXPR using "${using} + 1")
        endif()
    endforeach()
    math(EXPR quarter "(${all} + 3) / 4")
    if(all GREATER 0 AND using GREATER_EQUAL quarter)
        set(${out} ON PARENT_SCOPE)
    else()
        set(${out} OFF PARENT_SCOPE)
    endif()
endfunction()

# The headers for <target> linking <closure>, into <out>; none where a header does not pay. With
# GCC, loading the standard set costs a light source about what parsing its own standard headers
# does, so a target without GoogleTest or Qt gets it only when it is in VELM_PCH_STD_TARGETS.
function(_velm_pch_headers target closure out)
    set(headers)
    if(GTest::gtest IN_LIST closure)
        list(APPEND headers ${VELM_PCH_GTEST})
    endif()
    if(Qt6::Gui IN_LIST closure)
        _velm_pch_uses_qt(${target} qt)
        if(qt)
            list(APPEND headers ${VELM_PCH_QT_GUI})
            if(Qt6::Widgets IN_LIST closure)
                list(APPEND headers ${VELM_PCH_QT_WIDGETS})
            endif()
        endif()
    endif()
    if(headers OR target IN_LIST VELM_PCH_STD_TARGETS)
        set(${out} ${VELM_PCH_STD} ${headers} PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

# What decides whether a precompiled header fits a target: its own compile options and the
# compile interface of everything it links. A test's own definitions (paths of the programs it
# runs) are left out: GCC checks the macros a header uses and, with -Winvalid-pch (which CMake
# adds), warns when one differs.
function(_velm_pch_flags target closure out)
    set(key)
    foreach(p COMPILE_OPTIONS CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN
            POSITION_INDEPENDENT_CODE CXX_STANDARD)
        get_target_property(v ${target} ${p})
        string(APPEND key "${p}=${v};")
    endforeach()
    list(REMOVE_ITEM closure ${target})
    list(SORT closure)
    foreach(t IN LISTS closure)
        foreach(p INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_DEFINITIONS
                INTERFACE_POSITION_INDEPENDENT_CODE)
            get_target_property(v ${t} ${p})
            if(v)
                string(APPEND key "${t}.${p}=${v};")
            endif()
        endforeach()
    endforeach()
    set(${out} "${key}" PARENT_SCOPE)
endfunction()

function(_velm_pch_cxx_sources target out)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources n)
    set(${out} ${n} PARENT_SCOPE)
endfunction()

# The options every source compiled with a precompiled header needs, on <target>.
function(_velm_pch_options target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 does not keep a header's "#pragma GCC diagnostic" in a precompiled header, so
        # the warnings libstdc++ turns off around its character copies come back, and are wrong.
        target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:-Wno-array-bounds;\
-Wno-stringop-overflow;-Wno-stringop-overread>")
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Without a time stamp in the header, a compiler cache can reuse what uses it.
        target_compile_options(${target} PRIVATE
            "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
    endif()
endfunction()

# Sources of <target> with compile options of their own are compiled without the header, which
# was built without those options (clang refuses it for a sanitizer option).
function(_velm_pch_skip_own_options target)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "^\\$<")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir})
        get_source_file_property(options ${source} TARGET_DIRECTORY ${target} COMPILE_OPTIONS)
        if(options)
            set_source_files_properties(${source} TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

# Precompiles <headers> for the C++ sources of <target>.
function(_velm_pch_use target headers)
    list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
    list(TRANSFORM headers APPEND ">")
    target_precompile_headers(${target} PRIVATE ${headers})
    _velm_pch_options(${target})
    _velm_pch_skip_own_options(${target})
endfunction()

# A donor program that builds the shared header of the tests with <target>'s settings. It links
# only the imported libraries <target> links and takes the compile interface of the project's
# own, so that it is built before any of them.
function(_velm_pch_donor target closure name headers)
    set(source ${CMAKE_BINARY_DIR}/velm_pch_donor.cpp)
    if(NOT EXISTS ${source})
        file(WRITE ${source} "// Builds a precompiled header that test programs reuse.\n")
    endif()
    add_executable(${name} EXCLUDE_FROM_ALL ${source})
    foreach(p COMPILE_OPTIONS CXX_VISIBILITY_PRESET VISIBILITY_INLINES_HIDDEN
            POSITION_INDEPENDENT_CODE)
        get_target_property(v ${target} ${p})
        if(v)
            set_property(TARGET ${name} PROPERTY ${p} "${v}")
        endif()
    endforeach()
    list(REMOVE_ITEM closure ${target})
    foreach(t IN LISTS closure)
        get_target_property(imported ${t} IMPORTED)
        if(t STREQUAL "Qt6::Test")
            # Its definitions name each test's own directories; no header here uses them.
            continue()
        elseif(imported)
            target_link_libraries(${name} PRIVATE ${t})
            continue()
        endif()
        foreach(p COMPILE_OPTIONS COMPILE_DEFINITIONS)
            get_target_property(v ${t} INTERFACE_${p})
            if(v)
                set_property(TARGET ${name} APPEND PROPERTY ${p} "${v}")
            endif()
        endforeach()
    endforeach()
    _velm_pch_use(${name} "${headers}")
endfunction()

function(velm_precompile_headers)
    if(NOT VELM_PRECOMPILE_HEADERS)
        return()
    endif()
    _velm_pch_targets(${CMAKE_SOURCE_DIR} targets)
    set(keys)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        get_target_property(opt_out ${target} VELM_NO_PCH)
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        if(NOT type MATCHES "^(EXECUTABLE|(SHARED|MODULE|STATIC|OBJECT)_LIBRARY)$" OR opt_out
                OR own OR reused)
            continue()
        endif()
        _velm_pch_cxx_sources(${target} sources)
        _velm_pch_closure(${target} closure)
        _velm_pch_headers(${target} "${closure}" headers)
        if(type STREQUAL "EXECUTABLE" AND GTest::gtest IN_LIST closure)
            _velm_pch_flags(${target} "${closure}" flags)
            string(MD5 key "${headers}|${flags}")
            if(NOT key IN_LIST keys)
                list(APPEND keys ${key})
                set(tests_${key})
                set(sources_${key} 0)
                set(headers_${key} "${headers}")
                set(closure_${key} "${closure}")
            endif()
            list(APPEND tests_${key} ${target})
            math(EXPR sources_${key} "${sources_${key}} + ${sources}")
        elseif(headers AND sources GREATER_EQUAL VELM_PCH_MIN_SOURCES)
            _velm_pch_use(${target} "${headers}")
        endif()
    endforeach()
    # Test programs with the same flags share a header built by a donor, when there are enough
    # sources to pay for it; one test program alone builds its own.
    set(n 0)
    foreach(key IN LISTS keys)
        if(sources_${key} LESS VELM_PCH_MIN_SOURCES)
            continue()
        endif()
        list(LENGTH tests_${key} members)
        if(members EQUAL 1)
            _velm_pch_use(${tests_${key}} "${headers_${key}}")
            continue()
        endif()
        math(EXPR n "${n} + 1")
        list(GET tests_${key} 0 first)
        _velm_pch_donor(${first} "${closure_${key}}" velm_pch_tests_${n} "${headers_${key}}")
        foreach(test IN LISTS tests_${key})
            set_property(TARGET ${test} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM velm_pch_tests_${n})
            _velm_pch_options(${test})
            _velm_pch_skip_own_options(${test})
        endforeach()
    endforeach()
endfunction()
