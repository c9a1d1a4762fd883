/*
 * Implements a pop-up choice list that is added to the opener's top-level component, grows upward
 * from just above the opener and fades in, driven by a timer that recomputes progress from elapsed
 * clock time. showFor measures the opener and starts the opening animation. A choice, Escape or a
 * focus loss leads to the closing animation, whose last step hides the menu and posts onDismissed
 * to the message thread. Painting and hit testing both place the rows against the bottom edge of
 * the current bounds, so rows slide into view as the height grows. progress, closing,
 * startProgress and startTime are shared by the animation steps and the input handlers, and the
 * click guard in mouseUp reads progress.
 */
#include "panel/AnimatedChoiceMenu.h"

#include "ui/TextFit.h"
#include "ui/UiLanguage.h"
#include "panel/KeyModifiers.h"
#include "panel/PanelColours.h"

#include <cmath>

namespace vdr
{
namespace
{
// Palette used only by paint: panel fill, its outline, the hovered row's fill, and the text of the
// selected row and of the other rows.
const juce::Colour background { 0xF514181D };
const juce::Colour border { 0xFF454C55 };
const juce::Colour hoverFill { 0xFF282E35 };
const juce::Colour selectedText { 0xFFF3F1EC };
const juce::Colour otherText { 0xFFAEB5BD };
} // namespace

// Only stores its arguments; row height, menu height, width and anchor keep their defaults until
// showFor measures the opener, and selectedRow is kept without a range check.
AnimatedChoiceMenu::AnimatedChoiceMenu (VdrLookAndFeel& lookAndFeelToUse,
                                        juce::StringArray itemsToShow,
                                        int selectedRow,
                                        std::function<void (int)> chosen,
                                        std::function<void()> dismissed,
                                        Clock clockToUse)
    : lookAndFeel (lookAndFeelToUse),
      items (std::move (itemsToShow)),
      selectedIndex (selectedRow),
      onChosen (std::move (chosen)),
      onDismissed (std::move (dismissed)),
      clock (std::move (clockToUse))
{
    setComponentID ("vdr-custom-choice-menu");
    // Focus is what routes Escape, the arrows and Return to keyPressed, and losing it closes the
    // menu through focusLost.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

AnimatedChoiceMenu::~AnimatedChoiceMenu()
{
    stopTimer();
}

double AnimatedChoiceMenu::now() const
{
    // A supplied clock takes precedence, so the animation can be stepped deterministically;
    // without one the high-resolution millisecond counter is used.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void AnimatedChoiceMenu::showFor (juce::Component& owner)
{
    auto* top = owner.getTopLevelComponent();
    // The opener's rectangle is converted into top-level coordinates because the menu becomes a
    // child of that component.
    anchorBounds = top->getLocalArea (&owner, owner.getLocalBounds());

    // Rows take the opener's height but at least 27 px, an empty list still reserves one row, and
    // 8 px of padding is added; example: a 31 px opener with 3 items gives rowHeight 31 and
    // menuHeight 3*31+8 = 101, width at least 118.
    rowHeight = std::max (owner.getHeight(), 27);
    menuHeight = std::max (items.size(), 1) * rowHeight + 8;
    menuWidth = std::max (anchorBounds.getWidth(), 118);

    // addChildComponent does not change visibility, so the menu is made visible first; the check
    // keeps the menu from being added as a child of itself.
    setVisible (true);
    if (top != this)
        top->addChildComponent (this, -1);
    toFront (false);

    // Opening always starts from zero progress, so a reopened menu unrolls again from a 1 px
    // strip.
    progress = 0.0f;
    startAnimation (false);
    // Focus is taken last, after the menu is in the hierarchy, so any later loss of it closes the
    // menu.
    grabKeyboardFocus();
}

void AnimatedChoiceMenu::close()
{
    // Repeated Escape or focus loss while closing is ignored, so it does not restart the 150 ms
    // timing from the current progress.
    if (! closing)
        startAnimation (true);
}

void AnimatedChoiceMenu::startAnimation (bool shouldClose)
{
    // Starting from the current progress rather than 0 or 1 lets a close during opening reverse
    // smoothly from where the menu stood.
    startProgress = progress;
    closing = shouldClose;
    startTime = now();
    startTimer (frameIntervalMs);
    // The immediate first step sets bounds and alpha at once instead of waiting 16 ms for the
    // first tick.
    advanceAnimation();
}

void AnimatedChoiceMenu::advanceAnimation()
{
    // t is the elapsed fraction of animationMs, eased with 1-(1-t)^3; at t = 0.5 (75 ms) eased is
    // 0.875, so most of the travel happens early.
    const auto t = juce::jlimit (0.0, 1.0, (now() - startTime) / animationMs);
    const auto eased = 1.0 - std::pow (1.0 - t, 3.0);
    const auto target = closing ? 0.0f : 1.0f;
    progress = startProgress + (target - startProgress) * static_cast<float> (eased);

    // Height follows progress but never drops below 1 px, and the bottom edge stays 4 px above the
    // opener, so the menu grows upward; example: menuHeight 101 at progress 0.5 gives h =
    // lround(50.5) = 51 and top = anchor top - 55, with alpha 0.725.
    const auto h = std::max (static_cast<int> (std::lround (static_cast<float> (menuHeight) * progress)), 1);
    setBounds (anchorBounds.getX(), anchorBounds.getY() - h - 4, menuWidth, h);
    setAlpha (0.45f + 0.55f * progress);
    repaint();

    // Only the final step stops the timer; a finished close hides the menu and posts a copy of
    // onDismissed, so its owner can delete the menu from that callback rather than inside this
    // timer call.
    if (t >= 1.0)
    {
        stopTimer();

        if (closing)
        {
            setVisible (false);
            if (auto dismissed = onDismissed)
                juce::MessageManager::callAsync (std::move (dismissed));
        }
    }
}

int AnimatedChoiceMenu::rowAt (int y) const
{
    // Content starts getHeight()-menuHeight above 0 while unrolling, plus 4 px padding; example
    // with full height 101 and 31 px rows: y = 40 gives r = 36, row 1, while y < 4 or a y in the
    // bottom padding gives -1.
    const auto r = y - (getHeight() - menuHeight) - 4;
    if (r < 0)
        return -1;

    const auto row = r / std::max (rowHeight, 1);
    return row < items.size() ? row : -1;
}

void AnimatedChoiceMenu::choose (int row)
{
    // selectedIndex changes first so the closing frames already paint the chosen row as selected.
    selectedIndex = row;
    // onChosen may delete this menu, for instance by reopening or resetting its holder; the
    // SafePointer detects that so close() is not called on a deleted object.
    juce::Component::SafePointer<AnimatedChoiceMenu> self (this);

    if (onChosen)
        onChosen (row);

    if (self != nullptr)
        close();
}

void AnimatedChoiceMenu::mouseMove (const juce::MouseEvent& e)
{
    // Repaints only when the hovered row actually changes, not on every mouse move.
    const auto row = rowAt (e.y);
    if (row != hoveredIndex)
    {
        hoveredIndex = row;
        repaint();
    }
}

void AnimatedChoiceMenu::mouseExit (const juce::MouseEvent&)
{
    hoveredIndex = -1;
    repaint();
}

void AnimatedChoiceMenu::mouseUp (const juce::MouseEvent& e)
{
    // A click that lands while the menu is still unrolling is taken for the click that opened it.
    if (progress < clickableProgress)
        return;

    // Clicks on the padding give -1 and leave the menu open.
    const auto row = rowAt (e.y);
    if (row >= 0)
        choose (row);
}

bool AnimatedChoiceMenu::keyPressed (const juce::KeyPress& key)
{
    // Only unmodified keys act; any modifier makes the handler return false and leave the key to
    // others.
    const auto plain = hasNoModifiers (key.getModifiers());
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::escapeKey && plain)
    {
        close();
        return true;
    }

    if ((code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) && plain)
    {
        // An empty menu has no row to move to.
        if (items.isEmpty())
            return true;

        // Navigation continues from the hovered row, else from the selected row, and clamps at
        // both ends; example with 4 items, nothing hovered and selected row 3: Down gives 4,
        // clamped to 3.
        const auto from = hoveredIndex >= 0 ? hoveredIndex : selectedIndex;
        hoveredIndex = juce::jlimit (0, items.size() - 1, from + (code == juce::KeyPress::upKey ? -1 : 1));
        repaint();
        return true;
    }

    // Return needs a hovered row within the list; otherwise the key is not consumed.
    if (code == juce::KeyPress::returnKey && plain && juce::isPositiveAndBelow (hoveredIndex, items.size()))
    {
        choose (hoveredIndex);
        return true;
    }

    return false;
}

void AnimatedChoiceMenu::focusLost (FocusChangeType)
{
    close();
}

void AnimatedChoiceMenu::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth());
    // y0 is negative while the menu is shorter than menuHeight, so the list is drawn
    // bottom-aligned and its upper rows lie above the bounds.
    const auto y0 = static_cast<float> (getHeight() - menuHeight);
    const auto rowH = static_cast<float> (rowHeight);
    const juce::Rectangle<float> box { 0.5f, y0 + 0.5f, width - 1.0f, static_cast<float> (menuHeight) - 1.0f };

    g.setColour (background);
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (border);
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    // Text is 39% of the row height, never below 11 px.
    g.setFont (getUiFont (lookAndFeel, UiFontFace::Arimo, std::max (rowH * 0.39f, 11.0f), false, false));

    for (int i = 0; i < items.size(); ++i)
    {
        const auto top = y0 + static_cast<float> (i) * rowH;
        const auto selected = i == selectedIndex;

        if (i == hoveredIndex)
        {
            g.setColour (hoverFill);
            g.fillRoundedRectangle ({ 5.0f, top + 5.0f, std::max (width - 10.0f, 0.0f), std::max (rowH - 2.0f, 0.0f) }, 2.5f);
        }

        if (selected)
        {
            g.setColour (panelColours::accent);
            g.fillRoundedRectangle ({ 6.0f, top + 9.0f, 2.5f, rowH - 10.0f }, 1.2f);
        }

        g.setColour (selected ? selectedText : otherText);
        drawFittedText (g, lookAndFeel, translateUi (items[i], lookAndFeel.uiLanguage), g.getCurrentFont(),
                        juce::Rectangle<float> { 16.0f, top + 7.0f, std::max (width - 32.0f, 0.0f), std::max (rowH - 6.0f, 0.0f) },
                        juce::Justification::centredLeft);

        if (selected)
        {
            // Uses integer halving of rowHeight; for 31 px rows the accent dot's centre sits 4+15
            // = 19 px below the row's top.
            const auto centreY = top + 4.0f + static_cast<float> (rowHeight / 2);
            g.setColour (panelColours::accent);
            g.fillEllipse (width - 14.0f - 2.5f, centreY - 2.5f, 5.0f, 5.0f);
        }
    }
}
} // namespace vdr
