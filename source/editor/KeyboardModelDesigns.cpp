#include "editor/KeyboardModelDesigns.h"

#include <utility>

namespace vdr
{
KeyboardModelDesigns::KeyboardModelDesigns()
    : modelX (getKeyboardModelInfo (KeyboardModel::modelX).designResource,
              getKeyboardModelInfo (KeyboardModel::modelX).noteOffset),
      modelX2 (getKeyboardModelInfo (KeyboardModel::modelX2).designResource,
               getKeyboardModelInfo (KeyboardModel::modelX2).noteOffset),
      modelB (getKeyboardModelInfo (KeyboardModel::modelB).designResource,
              getKeyboardModelInfo (KeyboardModel::modelB).noteOffset),
      classicRackPiano (getKeyboardModelInfo (KeyboardModel::classicRackPiano).designResource,
                        getKeyboardModelInfo (KeyboardModel::classicRackPiano).noteOffset)
{
}

const VectorDesign& KeyboardModelDesigns::get (KeyboardModel model) const
{
    switch (model)
    {
        case KeyboardModel::modelX2: return modelX2;
        case KeyboardModel::modelB: return modelB;
        case KeyboardModel::classicRackPiano: return classicRackPiano;
        case KeyboardModel::modelX: break;
    }
    return modelX;
}

VectorDesign& KeyboardModelDesigns::get (KeyboardModel model)
{
    return const_cast<VectorDesign&> (std::as_const (*this).get (model));
}
} // namespace vdr
