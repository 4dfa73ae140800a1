#pragma once
// The local account a user id belongs to, as the system's user database
// names it.
#include <sys/types.h>

#include <string>

// Empty when the id has no account.
std::string AccountName(uid_t uid);
