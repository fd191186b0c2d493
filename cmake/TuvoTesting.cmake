# tuvo_add_qtest(NAME SOURCES ... [LIBS ...] [LABELS core|gui|browser] [TIMEOUT s] [SCREEN WxHxD])
#   core:    needs no display
#   gui:     needs a display, starts no browser engine
#   browser: starts Chromium (left out of the sanitizer run)
set(TUVO_WITH_DISPLAY ${CMAKE_SOURCE_DIR}/scripts/with-display)
# What a widget test runs under, after the display: the sanitizer build's widget tests unwind
# allocation stacks slowly (tests/support/slow-unwind says why).
set(TUVO_GUI_TEST_WRAPPER "")
if(TUVO_SANITIZE)
  set(TUVO_GUI_TEST_WRAPPER ${CMAKE_SOURCE_DIR}/tests/support/slow-unwind)
endif()

function(tuvo_add_qtest name)
  cmake_parse_arguments(T "" "TIMEOUT;SCREEN" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS core)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE tuvo_options tuvo_testsupport Qt5::Test ${T_LIBS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  if(T_LABELS MATCHES "gui|browser")
    # Each on a display of its own: tests run side by side on one display take the activation
    # from each other, and pop-ups that close when their window loses it close under the test.
    if(NOT T_SCREEN)
      set(T_SCREEN 1920x1080x24)
    endif()
    add_test(NAME ${name} COMMAND ${TUVO_WITH_DISPLAY} --screen ${T_SCREEN} ${TUVO_GUI_TEST_WRAPPER}
                                  $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND $<TARGET_FILE:${name}>)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
endfunction()
