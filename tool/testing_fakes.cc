// In the tests a fatal error is thrown where run control would report it and end the process,
// so that a test can catch it and look at what happened before.
#include "tool/fatal_error.h"

void raiseFatal(const FatalError& error) { throw error; }
