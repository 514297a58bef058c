# GoogleTest for a cross build: Debian's googletest package ships the sources, built here with
# the cross compiler; its own build defines GTest::gtest and GTest::gtest_main, the names
# find_package(GTest) gives on Linux. Included before the
# project's own warning flags are set, so GoogleTest keeps its own.
set(MORAVIK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${MORAVIK_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${MORAVIK_GTEST_SOURCE}: install googletest "
                        "(tools/setup-debian.sh does).")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${MORAVIK_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
