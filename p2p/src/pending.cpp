// Default definitions for the relay-node role, which lives in its own module. They are weak
// symbols: the module's own definitions replace them at link time. Until then the role is never
// enabled, so a server's request to run it is ignored.
#include "session.h"

#define QV_WEAK __attribute__((weak))

QV_WEAK void KORD_StartSuperDevice(int h)
{
    (void)h;
}

QV_WEAK void KORD_StopSuperDevice()
{
}
