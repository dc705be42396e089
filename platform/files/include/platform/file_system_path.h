// A Qt path as the standard library's file-system calls need it.
#pragma once

#include <QString>

#include <filesystem>

namespace torvane::platform {

// The path the system knows `path` by: the local 8-bit name on POSIX, UTF-16 on Windows (where
// a narrow string would be read in the ANSI code page, and "C:\Users\Jürgen" could be lost).
std::filesystem::path FileSystemPath(const QString& path);

} // namespace torvane::platform
