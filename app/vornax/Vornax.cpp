#include "app/vornax/Vornax.h"

// Placeholder until the listener lands.
int VornaxInstall(unsigned long, VornaxDeliverFn, void*) { return 0; }
void VornaxRemove(void) {}
