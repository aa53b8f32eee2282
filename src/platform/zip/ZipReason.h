#pragma once
// A libzip error as the user reads it (ZipErrorText), from the library's
// own error record: its code and, for a failed system call, the errno.
#include "platform/FileNames.h"

#include <zip.h>

namespace vnk {

inline QString zipReason(const zip_error_t* error)
{
    if (!error)
        return {};
    const int system = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
    return ZipErrorText(zip_error_code_zip(error), system);
}

inline QString zipReason(zip_t* archive)
{
    return zipReason(zip_get_error(archive));
}

inline QString zipReason(zip_file_t* member)
{
    return zipReason(zip_file_get_error(member));
}

} // namespace vnk
