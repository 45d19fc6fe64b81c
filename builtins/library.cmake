# The built-in table, its dispatch, the built-ins that compute on values, and the file and
# INI built-ins. Included by this folder's CMakeLists.txt after ini.cmake; the source paths
# do not depend on the including folder.
add_library(vesk_builtins STATIC
  ${CMAKE_CURRENT_LIST_DIR}/builtin_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_text_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conversion_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_table_for_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ini_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/locale_mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_builtins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_builtins.cpp
)
target_link_libraries(vesk_builtins PUBLIC vesk_language vesk_values vesk_platform_api PRIVATE vesk_ini)
# FileTable::ForHost uses the folder listing of the platform this build is for.
if(VESK_WIN32)
  target_link_libraries(vesk_builtins PRIVATE vesk_platform_win32)
else()
  target_link_libraries(vesk_builtins PRIVATE vesk_platform_headless)
endif()
