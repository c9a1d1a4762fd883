// vdr_panelshots: renders every page and section of the control panel in each interface language
// to PNG files for review.
//
//   vdr_panelshots <folder> [scale]
//
// Writes panel-<language>-<page>[-<section>].png at the given scale (default 1.5), the panel as wide
// as the 1000-unit window, as high as the window makes it for that page. The live curves show a
// chord: voices in attack, decay, sustain and release.

#include "core/PluginProcessor.h"
#include "ui/VdrLookAndFeel.h"
#include "panel/ParameterPage.h"
#include "panel/ProductControlPanel.h"
#include "support/ToolFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Publishes one telemetry frame of five voices for the panel's live curves, stamped 1e9 ms ahead
// of the current time. Each voice gets the same state in its amplitude and its filter envelope,
// with progress 0, 0.2, 0.4, 0.6 and 0.8, and LFO phases that step by 0.17. Only the voice in
// state 4 is flagged releasing.
void publishChord (vdr::VoiceTelemetry& telemetry)
{
    telemetry.publish (juce::Time::getMillisecondCounterHiRes() + 1.0e9, [] (vdr::VoiceTraceFrame& frame)
    {
        const std::uint32_t states[] = { 1, 2, 3, 3, 4 };
        for (int i = 0; i < 5; ++i)
        {
            // Traces are appended by bumping count, so the frame must start empty and hold at
            // least five traces.
            auto& trace = frame.traces[static_cast<size_t> (frame.count++)];
            for (auto* envelope : { &trace.ampEnvelope, &trace.filterEnvelope })
            {
                envelope->state = states[i];
                envelope->releasing = states[i] == 4;
                envelope->segmentProgress = 0.2f * static_cast<float> (i);
                envelope->segmentLengthMs = 100.0f;
            }
            trace.filterActive = true;
            trace.lfoActive = true;
            trace.lfoPhase = 0.17f * static_cast<float> (i);
        }
    });
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vdr_panelshots <folder> [scale]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Without a second argument the scale is 1.5.
    const float scale = argc > 2 ? static_cast<float> (std::atof (argv[2])) : 1.5f;

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    VelnoraDravoKeysAudioProcessor processor;
    // The LFO is switched on so that its curve has something to draw.
    processor.parameters.getParameter ("lfoEnabled")->setValueNotifyingHost (1.0f);
    vdr::VdrLookAndFeel lookAndFeel;
    vdr::VoiceTelemetry telemetry;
    vdr::ProductControlPanel panel (processor.parameters, lookAndFeel, telemetry, [] { return std::array<int, 4> { 1, 2, 3, 4 }; });
    panel.setVisible (true);

    const std::pair<vdr::UiLanguage, const char*> languages[] = {
        { vdr::UiLanguage::English, "en" }, { vdr::UiLanguage::Chinese, "zh" }, { vdr::UiLanguage::Japanese, "ja" }
    };

    int written = 0;
    for (const auto& [language, code] : languages)
    {
        // Setting the language on the look-and-feel changes no text by itself; the recursive
        // refresh below re-reads the labels on each page.
        lookAndFeel.uiLanguage = language;

        for (int page = 0; page < vdr::ProductControlPanel::numPages; ++page)
        {
            panel.setSize (1000, page == 0 ? 230 : 380); // the window's panel band on each kind of page
            panel.setPage (page);
            for (auto* child : panel.getChildren())
                vdr::refreshTextsRecursively (*child);

            auto* advanced = dynamic_cast<vdr::ProductControlPanel::ParameterPage*> (&panel.getPage (page));
            // A page that is not a parameter page, or that has no sections, is captured once.
            const auto sections = advanced != nullptr ? std::max (1, advanced->getNumSections()) : 1;

            for (int section = 0; section < sections; ++section)
            {
                if (advanced != nullptr && advanced->getNumSections() > 0)
                    advanced->setCurrentSection (section);

                publishChord (telemetry);
                // The panel's timer callback is called directly so that the chord just published
                // reaches the curves before the snapshot. refreshFromParameters then brings the
                // page's controls up to the parameter values.
                panel.timerCallback();
                panel.getPage (page).refreshFromParameters();

                juce::String name = juce::String ("panel-") + code + "-" + juce::String (page);
                // Only pages that have sections get the section number in the file name, for
                // example panel-en-2-1.png.
                if (advanced != nullptr && advanced->getNumSections() > 0)
                    name << "-" << section;

                const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, scale);
                // The first failed write ends the run with status 1, and the pictures written
                // before it stay on disk.
                if (! vdr::tools::writePng (image, folder.getChildFile (name + ".png")))
                    return 1;
                ++written;
            }
        }
    }

    std::cout << written << " pictures in " << folder.getFullPathName() << "\n";
    return 0;
}
