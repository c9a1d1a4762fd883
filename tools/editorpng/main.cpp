// Writes pictures of the plug-in window without a display: one per keyboard model (and per model
// again in Chinese and Japanese), one with an advanced page of the panel, and one of the About
// page and one of the open preset browser (one preset auditioned, then cancelled) per interface
// language, at a chosen window width.
//
//   vdr_editorpng --output <folder> [--width 1000]
//
// The window is drawn exactly as a host would show it (same component tree, same paint code);
// the language is switched without saving, so the user's setting is left alone.

#include "core/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "support/ToolFiles.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
bool writePng (VelnoraDravoKeysPluginEditor& editor, const juce::File& file)
{
    return vdr::tools::writePng (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), file);
}

juce::String fileNameFor (const juce::String& text)
{
    return text.toLowerCase().replaceCharacter (' ', '-').retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789-");
}

void settle()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (120);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::File output;
    int width = 1000;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]), value (argv[i + 1]);
        if (option == "--output")
            output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--width")
            width = juce::jlimit (500, 2000, value.getIntValue());
    }

    if (output == juce::File() || ! output.createDirectory())
    {
        std::cerr << "usage: vdr_editorpng --output <folder> [--width 500..2000]\n";
        return 2;
    }

    VelnoraDravoKeysAudioProcessor processor;
    settle();

    auto editor = std::make_unique<VelnoraDravoKeysPluginEditor> (processor);
    editor->setSize (width, juce::roundToInt (width * 0.66));
    editor->setUiLanguage (vdr::UiLanguage::English, false);
    settle();

    bool ok = true;
    const auto numCategories = static_cast<int> (editor->getPresetCategories().size());
    for (int i = 0; i < juce::jmax (1, numCategories); ++i)
    {
        editor->tick (juce::Time::getMillisecondCounterHiRes());
        ok = writePng (*editor, output.getChildFile ("window-" + fileNameFor (editor->getCurrentModelName()) + ".png")) && ok;
        editor->stepModel (1);
        settle();
    }

    // Every model again in Chinese and Japanese, where the model and preset names are longest.
    for (const auto& [language, code] : { std::pair { vdr::UiLanguage::Chinese, "zh" }, std::pair { vdr::UiLanguage::Japanese, "ja" } })
    {
        editor->setUiLanguage (language, false);
        for (int i = 0; i < juce::jmax (1, numCategories); ++i)
        {
            editor->tick (juce::Time::getMillisecondCounterHiRes());
            const auto name = "window-" + fileNameFor (editor->getCurrentModelName()) + "-" + code + ".png";
            ok = writePng (*editor, output.getChildFile (name)) && ok;
            editor->stepModel (1);
            settle();
        }
    }
    editor->setUiLanguage (vdr::UiLanguage::English, false);

    // An advanced page, once the panel has risen and the keyboard shrunk.
    editor->getControlPanel().setPage (1);
    editor->tick (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    ok = writePng (*editor, output.getChildFile ("window-advanced-page.png")) && ok;
    editor->getControlPanel().setPage (0);
    editor->tick (juce::Time::getMillisecondCounterHiRes() + 1000.0);

    editor->setAboutPageVisible (true);
    const std::pair<vdr::UiLanguage, const char*> languages[] = {
        { vdr::UiLanguage::English, "en" }, { vdr::UiLanguage::Chinese, "zh" }, { vdr::UiLanguage::Japanese, "ja" } };
    for (const auto& [language, code] : languages)
    {
        editor->setUiLanguage (language, false);
        ok = writePng (*editor, output.getChildFile (juce::String ("about-") + code + ".png")) && ok;
    }

    editor->setAboutPageVisible (false);
    for (const auto& [language, code] : languages)
    {
        editor->setUiLanguage (language, false);
        editor->openPresetBrowser();
        editor->getPresetBrowser().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        settle();
        editor->tick (juce::Time::getMillisecondCounterHiRes());
        ok = writePng (*editor, output.getChildFile (juce::String ("preset-browser-") + code + ".png")) && ok;
        editor->getPresetBrowser().cancel();
        settle();
    }

    editor.reset();
    return ok ? 0 : 1;
}
