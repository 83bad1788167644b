/*
 * Finds the directory holding the running program by reading the /proc/self/exe link and cutting
 * off its last path component.
 */
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/files.h"

std::string ExecutableDirectory() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    *slash = '\0';
    return path[0] ? path : "/";
}
