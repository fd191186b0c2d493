# Warnings and definitions: every target of the project links tuvo_options PRIVATE.
option(TUVO_WERROR "Treat compiler warnings as errors" OFF)

add_library(tuvo_options INTERFACE)
target_compile_options(tuvo_options INTERFACE -Wall -Wextra -Wno-unused-parameter $<$<BOOL:${TUVO_WERROR}>:-Werror>)
# Log calls carry no file, line or function: the message pattern prints an empty function and line 0.
target_compile_definitions(tuvo_options INTERFACE QT_NO_MESSAGELOGCONTEXT QT_DEPRECATED_WARNINGS)

# The sanitizers are a mode of the whole build, not a usage requirement: every object and every link
# must have them, including targets that forget tuvo_options.
if(TUVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tuvo_check_options(): every compiled target must link tuvo_options, or it builds without the
# project's warnings and definitions. Called once at the end of the top CMakeLists.
function(tuvo_check_options)
  set(pending ${CMAKE_SOURCE_DIR})
  set(missing "")
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        get_target_property(links ${target} LINK_LIBRARIES)
        if(NOT "tuvo_options" IN_LIST links)
          list(APPEND missing ${target})
        endif()
      endif()
    endforeach()
  endwhile()
  if(missing)
    set(mode WARNING)
    if(TUVO_WERROR)
      set(mode SEND_ERROR)
    endif()
    message(${mode} "Targets that do not link tuvo_options: ${missing}")
  endif()
endfunction()
