#include "output/damage_profile.h"

namespace morvex {

DamageProfile gDamage;

}  // namespace morvex
