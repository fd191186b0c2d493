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
