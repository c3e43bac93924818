# ravk_embed_version(TARGET)
# Gives the program TARGET a version block, as a Windows program has in its resources, so that
# TVVersionInfo can read it from the running program. The block is made at compile time from
# cmake/VersionBlock.cpp.in and placed in the ELF section ".rsrc_version", where
# rtl::GetFileVersionInfo looks for it:
# - translation: Czech (0405), code page 1250 (04E2);
# - FileVersion and ProductVersion: the project version, also in the fixed part;
# - InternalName and OriginalFileName: TARGET; ProductName: "ravk".
# Call it once per program, after add_executable(TARGET ...).
function(ravk_embed_version target)
  set(RAVK_VERSION_TARGET ${target})
  foreach(part MAJOR MINOR PATCH TWEAK)
    set(RAVK_VERSION_${part} ${PROJECT_VERSION_${part}})
    if(RAVK_VERSION_${part} STREQUAL "")
      set(RAVK_VERSION_${part} 0)
    endif()
  endforeach()
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.cpp)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VersionBlock.cpp.in ${source} @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
