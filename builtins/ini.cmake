# INI files with the program's encoding and retry rules.
add_library(vesk_ini ${CMAKE_CURRENT_LIST_DIR}/ini_file.cpp)
target_link_libraries(vesk_ini PUBLIC vesk_platform_api PRIVATE vesk_values)
