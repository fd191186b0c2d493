# Compiled-in configuration. Defaults are placeholders, never real secrets; builds for the local
# service or a real deployment set these cache variables.
set(TUVO_API_BASE "https://api.tuvo.invalid" CACHE STRING "Service API base address")
set(TUVO_WEB_BASE "https://www.tuvo.invalid" CACHE STRING "Service web site base address, no trailing slash")
set(TUVO_UPLOAD_HOST "https://upload.tuvo.invalid" CACHE STRING "Object storage upload host")
set(TUVO_CLIENT_SERIAL "00000000000000000000000000000000" CACHE STRING "Client serial sent as x-sn (32 lower-case hex digits)")
set(TUVO_BELL_ADDRESS_KEY "0000000000000000" CACHE STRING "Key that decrypts ringtone addresses")
set(TUVO_OAUTH_DEVICE_ID "00000000-0000-0000-0000-000000000000" CACHE STRING "Device identifier in the WeChat / Weibo login user agent")
set(TUVO_INSTALLER_CA_FILE "" CACHE STRING "CA certificate file that signs update installers")
set(TUVO_INSTALLER_LEAF_SHA256 "" CACHE STRING "SHA-256 of the pinned installer signing certificate")

set(TUVO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/config/TuvoBuildConfig.h.in ${TUVO_GENERATED_DIR}/TuvoBuildConfig.h @ONLY)

# Only the code that reads the compiled-in configuration links this.
add_library(tuvo_buildconfig INTERFACE)
target_include_directories(tuvo_buildconfig INTERFACE ${TUVO_GENERATED_DIR})
