/*
 * Keeps one VectorDesign for each keyboard model, each built at construction from that model's
 * design resource and note offset, and hands them out by model. The const get chooses the design;
 * the non-const get calls it and removes const from the result, so the two overloads always return
 * the same object for a model.
 */
#include "editor/KeyboardModelDesigns.h"

#include <utility>

namespace vdr
{
KeyboardModelDesigns::KeyboardModelDesigns()
    : modelXDesign (getKeyboardModelInfo (KeyboardModel::modelX).designResource,
                    getKeyboardModelInfo (KeyboardModel::modelX).noteOffset),
      modelX2Design (getKeyboardModelInfo (KeyboardModel::modelX2).designResource,
                     getKeyboardModelInfo (KeyboardModel::modelX2).noteOffset),
      modelBDesign (getKeyboardModelInfo (KeyboardModel::modelB).designResource,
                    getKeyboardModelInfo (KeyboardModel::modelB).noteOffset),
      classicRackPianoDesign (getKeyboardModelInfo (KeyboardModel::classicRackPiano).designResource,
                              getKeyboardModelInfo (KeyboardModel::classicRackPiano).noteOffset)
{
}

const VectorDesign& KeyboardModelDesigns::get (KeyboardModel model) const
{
    switch (model)
    {
        case KeyboardModel::modelX2: return modelX2Design;
        case KeyboardModel::modelB: return modelBDesign;
        case KeyboardModel::classicRackPiano: return classicRackPianoDesign;
        // modelX, like any value not listed above, falls through to the modelX design.
        case KeyboardModel::modelX: break;
    }
    return modelXDesign;
}

VectorDesign& KeyboardModelDesigns::get (KeyboardModel model)
{
    // Going through the const overload keeps the model-to-design mapping in one place.
    return const_cast<VectorDesign&> (std::as_const (*this).get (model));
}
} // namespace vdr
