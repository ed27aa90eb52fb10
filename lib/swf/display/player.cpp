#include "display/player.h"

namespace swf
{

player::player() {}

player::~player() {}

} // namespace swf
