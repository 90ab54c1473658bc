/*
 * Compares the effective user id with 0, afresh at each call.
 */
#include "base/processuser.h"

#include <unistd.h>

namespace ProcessUser {

bool isRoot()
{
    return ::geteuid() == 0;
}

} // namespace ProcessUser
