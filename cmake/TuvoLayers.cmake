# One static library per layer. A library's headers are reachable only through its own include root,
# ${CMAKE_BINARY_DIR}/include/<target>, made of links to them under their source paths, so
# "layer/File.h" resolves exactly for the targets that link the layer, and an include of a layer a
# target does not link fails to build.

# tuvo_publish_headers(TARGET): links every header among TARGET's sources into its include root and
# adds that root to its PUBLIC include folders. Call it after the target's last target_sources.
function(tuvo_publish_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Made afresh on each configure, so a header that moved or went away is no longer reachable here.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${path} ${root}/${relative} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${root}>)
endfunction()

# tuvo_add_layer(TARGET [OBJECT]): a library of the project with its moc and rcc, warnings and
# definitions. Sources, links and tuvo_publish_headers follow in the folder's CMakeLists.
function(tuvo_add_layer target)
  if(ARGN STREQUAL "OBJECT")
    add_library(${target} OBJECT)
  else()
    add_library(${target} STATIC)
  endif()
  target_link_libraries(${target} PRIVATE tuvo_options)
  set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
endfunction()
