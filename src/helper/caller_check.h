#pragma once
// Who may ask the helper for what. A caller with the helper's own user id
// crosses no privilege boundary; any other needs polkit's yes for the
// method's action, asked with the caller's bus name as the subject.
#include <gio/gio.h>

#include "helper/call_arguments.h"

// callerUid receives the caller's user id as the bus daemon knows it.
bool IsCallerAuthorized(GDBusConnection* bus, const char* sender, HelperMethod method, guint32& callerUid);
