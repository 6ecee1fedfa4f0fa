// Bonus pyramid hand-over at the finish line.
#include "bonus/BonusRunnersParent.h"

void BonusRunnersParent::OnEnable() { currentStairBonusIndex = 0; }
