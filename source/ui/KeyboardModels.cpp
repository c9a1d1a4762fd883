/*
 * Holds the table of keyboard models and helpers that pick a model, its artwork bounds and the
 * category to show. Models are indexed by the value of the KeyboardModel enum. Preset categories
 * name their model through their artwork text or, failing that, their name.
 */
#include "ui/KeyboardModels.h"

#include <algorithm>
#include <array>

namespace vdr
{
namespace
{
const std::array<KeyboardModelInfo, 4> models { {
    { "Model X", "ModelX1.vdrui", -12, { 255.0f, 150.0f, 490.0f, 180.0f } },
    { "Model X2", "ModelX2.vdrui", -12, { 255.0f, 150.0f, 490.0f, 180.0f } },
    { "Model B", "ModelB.vdrui", 0, { 260.0f, 142.0f, 480.0f, 192.0f } },
    { "Classic Rack Piano", "ClassicRackPiano.vdrui", 0, { 193.0f, 184.0f, 614.0f, 113.0f } },
} };
} // namespace

const KeyboardModelInfo& getKeyboardModelInfo (KeyboardModel model) noexcept
{
    return models[static_cast<size_t> (model)];
}

KeyboardModel keyboardModelForName (const juce::String& modelName) noexcept
{
    for (size_t i = 0; i < models.size(); ++i)
        if (modelName == models[i].name)
            return static_cast<KeyboardModel> (i);
    // An unrecognised name falls back to modelX.
    return KeyboardModel::modelX;
}

juce::Rectangle<float> getModelArtworkBoundsAt (KeyboardModel model, float layoutValue) noexcept
{
    const auto r = getKeyboardModelInfo (model).artwork;
    const float v = layoutValue;
    const float w = r.getWidth(), h = r.getHeight();
    // At layoutValue 0 these are the model's own artwork bounds. At 1 they shrink to 90% and are
    // centred on (500, 169), since x = 500 − 0.45w with width 0.9w. Values in between interpolate
    // linearly.
    return { r.getX() + (500.0f - 0.45f * w - r.getX()) * v,
             r.getY() + (169.0f - 0.45f * h - r.getY()) * v,
             w + (0.9f * w - w) * v,
             h + (0.9f * h - h) * v };
}

juce::String getCategoryModelName (const std::vector<PresetCategory>& categories, int selectedCategory)
{
    if (categories.empty())
        return models[0].name;

    // An out-of-range selection clamps to the nearest category.
    const auto index = std::clamp (selectedCategory, 0, static_cast<int> (categories.size()) - 1);
    const auto& category = categories[static_cast<size_t> (index)];
    return category.artwork.isNotEmpty() ? category.artwork : category.name;
}

int stepCategoryIndex (int selectedCategory, int direction, int numCategories) noexcept
{
    if (numCategories <= 0)
        return selectedCategory;
    // Adding numCategories before the modulo lets the step wrap backwards. For example, with 3
    // categories, index 0 steps back to 2 and index 2 steps forward to 0.
    return direction < 0 ? (selectedCategory - 1 + numCategories) % numCategories
                         : (selectedCategory + 1) % numCategories;
}
} // namespace vdr
