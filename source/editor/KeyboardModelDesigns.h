#pragma once

#include "ui/KeyboardModels.h"
#include "ui/VectorDesign.h"

namespace vdr
{
/** The artwork of every keyboard model the window can switch between, each loaded once with its
    note offset, so switching models never loads or parses a design.

    Threading: message thread only, like the window that owns it.
*/
class KeyboardModelDesigns
{
public:
    KeyboardModelDesigns();

    const VectorDesign& get (KeyboardModel model) const;
    VectorDesign& get (KeyboardModel model);

private:
    VectorDesign modelXDesign, modelX2Design, modelBDesign, classicRackPianoDesign;
};
} // namespace vdr
