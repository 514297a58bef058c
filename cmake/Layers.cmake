# Each layer's library sees its own headers and those of the libraries it links, nothing else, so
# an include that climbs or crosses to a layer it does not link fails to compile.
#
# moravik_expose_headers(<target> [BASE <dir>] <pattern>...) gives <target> an include root of
# its own in the build tree, ${PROJECT_BINARY_DIR}/layers/<target>, holding a symbolic link to
# each header that <pattern> (relative to BASE, by default the project's root) matches, under the
# same folder-qualified name: "serial/*.h" exposes "serial/CnComm.h" but not the headers of
# serial/linux/, which is a library of its own. The root is public for a library (and interface
# for a header-only one), private for an executable. A header added or removed is seen at the
# next build, which then configures again.
function(moravik_expose_headers target)
    cmake_parse_arguments(ARG "" "BASE" "" ${ARGN})
    if(NOT ARG_BASE)
        set(ARG_BASE ${PROJECT_SOURCE_DIR})
    endif()
    set(root ${PROJECT_BINARY_DIR}/layers/${target})
    # Made afresh each time, so a header that is gone leaves no link behind.
    file(REMOVE_RECURSE ${root})
    foreach(pattern IN LISTS ARG_UNPARSED_ARGUMENTS)
        file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${ARG_BASE} ${ARG_BASE}/${pattern})
        foreach(header IN LISTS headers)
            get_filename_component(folder ${root}/${header} DIRECTORY)
            file(MAKE_DIRECTORY ${folder})
            file(CREATE_LINK ${ARG_BASE}/${header} ${root}/${header} SYMBOLIC)
        endforeach()
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    elseif(type STREQUAL "EXECUTABLE")
        target_include_directories(${target} PRIVATE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
endfunction()
