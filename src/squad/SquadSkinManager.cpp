// Kept as a pair with its header: the squad object carries this component by name.
#include "squad/SquadSkinManager.h"
