/*
 * Gives sources that keep no file times the answer 0, unknown.
 */
#include "Utils/Storage/IStorage.h"

namespace Storage
{

int64_t IStorage::GetFileTime(const char*)
{
    return 0;
}

} // namespace Storage
