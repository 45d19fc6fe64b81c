// <windows.h> and the shell's declarations for this platform's sources, without the macros
// that would rename members of the platform interfaces (FileSystem::CreateDirectory,
// FileSystem::SetCurrentDirectory).
#pragma once

// clang-format off
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
// clang-format on

#undef CreateDirectory
#undef SetCurrentDirectory
