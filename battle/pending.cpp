// Battle steps whose behaviour is still to be built. Each is an empty member for now; whoever
// builds a step deletes it here and defines it in the file the header names.
#include "battle/HelloWorld.h"
