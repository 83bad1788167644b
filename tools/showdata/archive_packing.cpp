#include "archive_packing.h"

bool PackArchive(const std::string& /*path*/, const std::vector<DataFile>& /*files*/,
                 std::string* error) {
    if (error) *error = "no archive writer in this build";
    return false;
}
