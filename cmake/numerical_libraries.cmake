# The outside numerical libraries: Ipopt (with MUMPS, BLAS and LAPACK) and
# CLP. Libraries link them through zeph_ipopt and zeph_clp.
#
# The two programs take them from their archives where the system has every
# one of them: bound from some twenty shared objects, their thousands of
# symbols and relocations cost a small problem's run about a third of its
# processor time, before the search begins (bench/program_start_bench).
# Tests and benchmarks keep the shared objects, which link faster. A target
# opts in with zeph_link_numerical_archives(target).

pkg_check_modules(IPOPT REQUIRED IMPORTED_TARGET ipopt)
pkg_check_modules(CLP REQUIRED IMPORTED_TARGET clp)

option(ZEPH_PROGRAM_ARCHIVES "Link the programs with the numerical libraries' archives where present" ON)

# The path of a library known by any of names ("a|b"): an archive
# (lib<name>.a, also where the compiler keeps its own run-time libraries)
# when kind is ARCHIVE, a shared object when it is SHARED; empty when none is
# found.
function(zeph_find_library out_var kind names)
  string(REPLACE "|" ";" names "${names}")
  list(GET names 0 first)
  set(var ZEPH_${kind}_${first})
  if(kind STREQUAL "ARCHIVE")
    list(TRANSFORM names PREPEND lib)
    list(TRANSFORM names APPEND .a)
  endif()
  find_library(${var} NAMES ${names})
  if(NOT ${var} AND kind STREQUAL "ARCHIVE")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${first}.a
                    OUTPUT_VARIABLE from_compiler OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${from_compiler}" AND EXISTS "${from_compiler}")
      set(${var} "${from_compiler}" CACHE FILEPATH "" FORCE)
    endif()
  endif()
  set(${out_var} "${${var}}" PARENT_SCOPE)
endfunction()

# The paths of every library named after kind in out_var, or nothing when
# one of them is missing.
function(zeph_find_libraries out_var kind)
  set(found "")
  foreach(names IN LISTS ARGN)
    zeph_find_library(path ${kind} "${names}")
    if(NOT path)
      message(STATUS "No ${names} (${kind}): the programs link the numerical libraries' shared objects")
      set(${out_var} "" PARENT_SCOPE)
      return()
    endif()
    list(APPEND found ${path})
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()

set(zeph_ipopt_archives "")
set(zeph_clp_archives "")
if(ZEPH_PROGRAM_ARCHIVES)
  zeph_find_libraries(fortran ARCHIVE gfortran quadmath)
  zeph_find_libraries(ipopt_archives ARCHIVE ipopt dmumps_seq mumps_common_seq pord_seq mpiseq_seq lapack blas)
  zeph_find_libraries(clp_archives ARCHIVE Clp CoinUtils lapack blas)
  # What the archives still take from shared objects: MUMPS's orderings and
  # the compression CoinUtils reads files with.
  zeph_find_libraries(ipopt_shared SHARED "esmumps|esmumps-7.0" "scotch|scotch-7.0" "scotcherr|scotcherr-7.0")
  zeph_find_libraries(clp_shared SHARED bz2 z)
  if(fortran AND ipopt_archives AND clp_archives AND ipopt_shared AND clp_shared)
    set(zeph_ipopt_archives ${ipopt_archives} ${fortran} ${ipopt_shared} m dl)
    set(zeph_clp_archives ${clp_archives} ${fortran} ${clp_shared} m)
  endif()
endif()

# Whether Ipopt's loader of outside linear solvers takes entry points from the
# program: our solver of small and mid-size Newton systems goes in through it
# (platform/services/ipopt_kkt_solver.hpp). Without it every solve uses MUMPS.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_LIBRARIES ${IPOPT_LINK_LIBRARIES})
check_cxx_source_compiles("extern \"C\" void LSL_setMA27(void*, void*, void*, void*);
int main() { LSL_setMA27(nullptr, nullptr, nullptr, nullptr); }" ZEPH_IPOPT_SOLVER_LOADER)
unset(CMAKE_REQUIRED_LIBRARIES)

# zeph_ipopt and zeph_clp: the archives for a target whose ZEPH_ARCHIVES
# property is set, the shared objects for every other.
foreach(lib ipopt clp)
  string(TOUPPER ${lib} pkg)
  add_library(zeph_${lib} INTERFACE)
  target_include_directories(zeph_${lib} SYSTEM INTERFACE ${${pkg}_INCLUDE_DIRS})
  target_compile_options(zeph_${lib} INTERFACE ${${pkg}_CFLAGS_OTHER})
  if(zeph_${lib}_archives)
    set(archives "$<BOOL:$<TARGET_PROPERTY:ZEPH_ARCHIVES>>")
    target_link_libraries(zeph_${lib} INTERFACE "$<${archives}:${zeph_${lib}_archives}>"
                                                "$<$<NOT:${archives}>:PkgConfig::${pkg}>")
  else()
    target_link_libraries(zeph_${lib} INTERFACE PkgConfig::${pkg})
  endif()
endforeach()
if(ZEPH_IPOPT_SOLVER_LOADER)
  target_compile_definitions(zeph_ipopt INTERFACE ZEPH_IPOPT_SOLVER_LOADER)
endif()

# target links the archives where they were found. Where the sanitizers are
# on, the C++ runtime stays shared: a copy of operator new in the program
# would hide its allocations from the sanitizer's own.
function(zeph_link_numerical_archives target)
  if(NOT zeph_ipopt_archives)
    return()
  endif()
  set_target_properties(${target} PROPERTIES ZEPH_ARCHIVES ON)
  if(NOT ZEPH_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
