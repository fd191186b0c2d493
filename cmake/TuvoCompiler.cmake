# Warnings and sanitizers for every target of the project.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Log calls carry no file, line or function: the message pattern prints an empty function and line 0.
add_compile_definitions(QT_NO_MESSAGELOGCONTEXT QT_DEPRECATED_WARNINGS)

if(TUVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
