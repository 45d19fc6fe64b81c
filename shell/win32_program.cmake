# The Windows program vesk.exe: a GUI-subsystem executable (wWinMain) over the shared shell.
# Included from this folder's CMakeLists.txt in the Windows build.
enable_language(RC)
add_executable(vesk WIN32 ${CMAKE_CURRENT_LIST_DIR}/main_win32.cpp ${CMAKE_CURRENT_LIST_DIR}/vesk.rc)
target_link_options(vesk PRIVATE -municode)
target_link_libraries(vesk PRIVATE vesk_shell vesk_platform_win32 vesk_win32_allocator)
