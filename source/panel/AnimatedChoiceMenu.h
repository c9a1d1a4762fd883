#pragma once

#include "ui/VdrLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vdr
{
/** The pop-up list of the panel's choice widgets: an ordinary component placed in the editor's
    top-level component just above the widget that opened it, unrolling upward over 150 ms while
    it fades in. A row is chosen by a click (once the menu is nearly open) or by Return; Escape or
    a loss of focus closes it without a choice. onChosen runs at once; onDismissed is posted to the
    message thread after the closing animation, so that the owner may delete the menu from it.
    Timing comes from an injectable millisecond clock (the high-resolution counter by default).
    Message thread only. */
class AnimatedChoiceMenu : public juce::Component,
                           private juce::Timer
{
public:
    using Clock = std::function<double()>;

    static constexpr double animationMs = 150.0;
    static constexpr int frameIntervalMs = 16;
    static constexpr float clickableProgress = 0.92f;

    AnimatedChoiceMenu (VdrLookAndFeel& lookAndFeel,
                        juce::StringArray items,
                        int selectedRow,
                        std::function<void (int)> onChosen,
                        std::function<void()> onDismissed,
                        Clock clock = {});
    ~AnimatedChoiceMenu() override;

    /** Opens the menu above owner, in owner's topmost ancestor. */
    void showFor (juce::Component& owner);

    /** Starts the closing animation unless the menu is already closing. */
    void close();

    /** The row under y (menu coordinates), or -1. */
    int rowAt (int y) const;

    /** One animation step; the menu's own timer runs it every 16 ms while animating. */
    void advanceAnimation();

    float getProgress() const noexcept { return progress; }
    bool isClosing() const noexcept { return closing; }
    bool isAnimating() const { return isTimerRunning(); }
    int getHoveredRow() const noexcept { return hoveredIndex; }
    int getSelectedRow() const noexcept { return selectedIndex; }
    int getRowHeight() const noexcept { return rowHeight; }

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void focusLost (FocusChangeType) override;

private:
    void timerCallback() override { advanceAnimation(); }
    void startAnimation (bool shouldClose);
    void choose (int row);
    double now() const;

    VdrLookAndFeel& lookAndFeel;
    juce::StringArray items;
    int selectedIndex;
    int hoveredIndex = -1;
    int rowHeight = 29;
    int menuHeight = 1;
    int menuWidth = 118;
    juce::Rectangle<int> anchorBounds;
    float progress = 0.0f;
    float startProgress = 0.0f;
    double startTime = 0.0;
    bool closing = false;
    std::function<void (int)> onChosen;
    std::function<void()> onDismissed;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedChoiceMenu)
};
} // namespace vdr
