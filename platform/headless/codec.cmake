# The ANSI codec of the headless build: glibc iconv. Included by this folder's
# CMakeLists.txt; the source path does not depend on the including folder.
add_library(vesk_platform_headless_codec STATIC ${CMAKE_CURRENT_LIST_DIR}/iconv_ansi_codec.cpp)
target_link_libraries(vesk_platform_headless_codec PUBLIC vesk_platform_api)
