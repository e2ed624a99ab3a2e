// The stage being played: 0 at program start, set by the stage select before it makes a battle;
// 1 to 10 are the ten stages, any other value is the extra stage.
#pragma once

extern int stagelv;
