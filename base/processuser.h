#pragma once

// Who this process runs as.
namespace ProcessUser {

// The effective user is root (uid 0): what decides the rights of what the
// process, and the web engine inside it, does.
bool isRoot();

} // namespace ProcessUser
