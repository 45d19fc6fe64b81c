# The program's settings file and its hotkey tables.
add_library(vesk_settings ${CMAKE_CURRENT_LIST_DIR}/settings_file.cpp)
target_link_libraries(vesk_settings PUBLIC vesk_ini vesk_platform_api PRIVATE vesk_values)
