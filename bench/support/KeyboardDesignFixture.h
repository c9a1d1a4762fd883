#pragma once

#include <string>

namespace vdr::bench
{
/** A keyboard design shaped like the instrument's model designs, as VDRUI JSON: a 1000 x 660
    design with a moulded case (gradients, strokes), a speaker grille of small ellipses, a panel
    of buttons with legends, a lamp, a knob, a slider and 61 path keys (48 to 108) with their
    front faces, in one key group over a key bed. */
std::string makeKeyboardDesignJson();
} // namespace vdr::bench
