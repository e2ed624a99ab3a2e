// The stage global shared by the stage select and the battle.
#include "app/stagelv.h"

int stagelv = 0;
