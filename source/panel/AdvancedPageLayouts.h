#pragma once

#include "panel/CurveDisplay.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace vdr
{
/** How an advanced-page control shows its parameter. */
enum class AdvancedControlStyle : int
{
    Readout = 0, ///< caption, rule and editable value text
    Knob = 1,    ///< a framed rotary knob
    Choice = 2,  ///< a selector box with its menu
    Toggle = 3   ///< an on/off dot with its caption painted by the page
};

/** One control of an advanced page; an empty caption draws nothing. */
struct AdvancedControlSpec
{
    const char* paramId;
    const char* caption;
    AdvancedControlStyle style;
};

/** Where a control stands in one section, in design units (a page 1000 wide, top edge at y 280). */
struct AdvancedPlacement
{
    const char* paramId;
    juce::Rectangle<float> bounds;
};

struct AdvancedCurvePlacement
{
    CurveDisplay::Kind kind;
    juce::Rectangle<float> bounds;
};

/** A text the page paints, at its design position (x, vertical centre y). */
struct AdvancedPageText
{
    const char* text;
    float x, y, size;
    juce::uint32 colour;
};

/** What one section shows: its controls, at most one curve, its texts and divider, and on the
    output page the speaker distance slider. */
struct AdvancedSectionLayout
{
    std::vector<AdvancedPlacement> controls;
    std::optional<AdvancedCurvePlacement> curve;
    std::vector<AdvancedPageText> texts;
    std::optional<float> dividerX;
    std::optional<juce::Rectangle<float>> distanceSlider;
};

/** The whole fixed layout of one advanced page. A page without section names has one section. */
struct AdvancedPageLayout
{
    std::vector<AdvancedControlSpec> controls;
    std::vector<const char*> sectionNames;
    float tabAreaX, tabAreaWidth;
    std::vector<AdvancedSectionLayout> sections;
};

/** The layout of advanced page 1 (amplitude and voice), 2 (filter), 3 (LFO) or 4 (effects and
    output); page numbers outside 1..4 give page 4's. Built once, read on the message thread. */
const AdvancedPageLayout& advancedPageLayout (int pageNumber);

/** The design-space geometry shared by the pages: a page is 1000 units wide, starts at design
    y 280 and its dividers are 1 unit wide, 260 high from y 343. */
namespace advancedDesign
{
inline constexpr float width = 1000.0f;
inline constexpr float top = 280.0f;
inline constexpr float dividerTop = 343.0f;
inline constexpr float dividerHeight = 260.0f;
} // namespace advancedDesign
} // namespace vdr
