/*
 * Builds the plugin's full parameter set in host order and gives each float and int parameter host
 * text conversions that follow the panel's own value formatting. Small makers wrap the framework's
 * parameter classes: ranges come from linear, stepped or centre-skewed helpers, and every display
 * string is decoded as UTF-8. The float and int makers pair each parameter with a shared slot. The
 * text-reading lambda is built first, the parameter second, and filled then stores the parameter's
 * address in the slot, so reading host text works only after that step. Bool and choice parameters
 * keep the framework's default texts.
 */
#include "parameters/ParameterLayout.h"

#include "parameters/ParameterText.h"

#include <cmath>
#include <initializer_list>
#include <type_traits>

namespace vdr
{
namespace
{
// Display names, labels and choice texts are UTF-8 (most are Chinese); juce::String's plain
// const char* constructor would take them for ASCII.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::NormalisableRange<float> linearRange (float start, float end)
{
    // No interval is set, so the range is continuous and a wheel step is never raised to an
    // interval.
    return { start, end };
}

juce::NormalisableRange<float> steppedRange (float start, float end, float step)
{
    // The step becomes the range's interval, so snapping and wheel steps never go finer than it.
    return { start, end, step };
}

// The skew is derived here (single-precision logarithms) so the centre value always sits at
// the middle of the knob's travel, whatever the range.
juce::NormalisableRange<float> centredRange (float start, float end, float centre)
{
    juce::NormalisableRange<float> range { start, end };
    range.setSkewForCentre (centre);
    return range;
}

// Hosts show and read a parameter's value the way the panel does ("1.5 ms", "440 Hz").
// Text that cannot be read leaves the value where it is: the reader needs the parameter it
// belongs to, which exists only after its attributes were made, so it reaches it through a slot
// filled in right after construction (before any host can call).
using ParameterSlot = std::shared_ptr<const juce::RangedAudioParameter*>;

juce::String limitedLength (const juce::String& text, int maximumLength)
{
    // A maximum of 0 or less means no limit. For example, "1200 cent" with a maximum of 4 gives
    // "1200".
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}

float readHostText (const juce::String& paramId, const juce::String& text, const ParameterSlot& slot)
{
    // The slot is dereferenced without a check, so this relies on filled having stored the
    // parameter's address.
    const auto& parameter = **slot;
    const auto& range = parameter.getNormalisableRange();
    // The range's ends are handed to the parser along with the id. The fallback converts the
    // stored normalised value back to the parameter's present real value.
    return parseValueText (paramId, text, range.start, range.end)
        .value_or (parameter.convertFrom0to1 (parameter.getValue()));
}

// Number is the parameter's value type: float, or int for whole-number parameters. The unit
// label is given here, because the host prints it after the value text.
template <typename Attributes, typename Number>
Attributes hostTexts (const char* id, const ParameterSlot& slot, const juce::String& label)
{
    // This one flag picks both the integer formatting passed to hostValueText and the rounding
    // when text is read back.
    constexpr auto wholeNumbers = std::is_integral_v<Number>;
    const juce::String paramId (id);
    // The formatted text passes through withoutUnitShownByLabel with the label, then is cut to the
    // host's maximum length.
    return Attributes()
        .withStringFromValueFunction ([paramId, label] (Number value, int maximumLength)
                                      { return limitedLength (withoutUnitShownByLabel (hostValueText (paramId, value, wholeNumbers), label), maximumLength); })
        .withValueFromStringFunction ([paramId, slot] (const juce::String& text)
                                      {
                                          const auto value = readHostText (paramId, text, slot);
                                          // For an int parameter a parsed 23.6 becomes 24, while a
                                          // float parameter keeps the fraction.
                                          return static_cast<Number> (wholeNumbers ? std::round (value) : value);
                                      });
}

// The slot holds only a plain pointer back to the parameter that owns the lambda holding the slot,
// so no ownership cycle forms. The address stays valid when the unique_ptr later moves into the
// layout, because the object itself never moves.
template <typename Parameter>
std::unique_ptr<Parameter> filled (std::unique_ptr<Parameter> parameter, const ParameterSlot& slot)
{
    *slot = parameter.get();
    return parameter;
}

std::unique_ptr<juce::AudioParameterFloat> makeRangedFloatParameter (const char* id, const juce::String& name,
                                                                     juce::NormalisableRange<float> range,
                                                                     float defaultValue, const juce::String& label = {})
{
    // Each parameter gets its own slot, empty until filled runs, and it is shared only with that
    // parameter's text-reading lambda.
    auto slot = std::make_shared<const juce::RangedAudioParameter*> (nullptr);
    // withLabel is applied after hostTexts, so the host shows the same label the string function
    // was given.
    return filled (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, parameterVersion }, name,
                                                                range, defaultValue,
                                                                hostTexts<juce::AudioParameterFloatAttributes, float> (id, slot, label).withLabel (label)),
                   slot);
}

// The framework's (minimum, maximum, default) form: a linear range in steps of 0.01.
std::unique_ptr<juce::AudioParameterFloat> makeLinearFloatParameter (const char* id, const juce::String& name,
                                                                     float minimum, float maximum, float defaultValue)
{
    // An interval of 0.01 means wheelStep never moves these parameters by less than 0.01.
    return makeRangedFloatParameter (id, name, { minimum, maximum, 0.01f }, defaultValue);
}

std::unique_ptr<juce::AudioParameterInt> makeIntParameter (const char* id, const juce::String& name,
                                                           int minimum, int maximum, int defaultValue,
                                                           const juce::String& label = {})
{
    auto slot = std::make_shared<const juce::RangedAudioParameter*> (nullptr);
    return filled (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, parameterVersion }, name,
                                                              minimum, maximum, defaultValue,
                                                              hostTexts<juce::AudioParameterIntAttributes, int> (id, slot, label).withLabel (label)),
                   slot);
}

// Bool and choice parameters get no text functions here, so the framework's own formatting applies
// to them.
std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const char* id, const juce::String& name,
                                                             bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, parameterVersion }, name,
                                                       defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeChoiceParameter (const char* id, const juce::String& name,
                                                                 std::initializer_list<const char*> choices,
                                                                 int defaultIndex)
{
    // List order sets each choice's index, so a default index counts from the first entry; for
    // filterType, index 1 is the second text.
    juce::StringArray texts;
    for (const auto* choice : choices)
        texts.add (utf8 (choice));
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, parameterVersion }, name,
                                                         texts, defaultIndex);
}
} // namespace

// The exported form of makeRangedFloatParameter, for use outside this file.
std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id,
                                                               const juce::String& name,
                                                               juce::NormalisableRange<float> range,
                                                               float defaultValue,
                                                               const juce::String& label)
{
    return makeRangedFloatParameter (id, name, range, defaultValue, label);
}

// Returns a fresh layout on each call, and every parameter id carries parameterVersion.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Creation order is the host's order; keep it in step with parameterIds.
    layout.add (makeFloatParameter ("masterGainDb", utf8 (u8"主音量"), linearRange (-36.0f, 12.0f), -6.0f, utf8 (u8"dB")));
    // The int range has an interval of 1, so a wheel step on polyphony is never below one voice.
    layout.add (makeIntParameter ("polyphony", utf8 (u8"最大复音数"), 1, 64, 24));
    layout.add (makeChoiceParameter ("standardPitchInputMode", utf8 (u8"整体标准音输入模式"), { u8"音分（± cent）", u8"A4 频率（Hz）", u8"晶振频率（kHz）" }, 0));
    layout.add (makeFloatParameter ("standardPitchCents", utf8 (u8"整体标准音偏移"), steppedRange (-1200.0f, 1200.0f, 1.0f), 0.0f, utf8 (u8"cent")));
    // The interval 0.01 equals this id's wheel step, so one tick moves 0.01 Hz, and shift's 0.001
    // is raised back to 0.01.
    layout.add (makeFloatParameter ("standardPitchA4Hz", utf8 (u8"整体标准音 A4"), steppedRange (220.0f, 880.0f, 0.01f), 440.0f, utf8 (u8"Hz")));
    // The default of 32000 sits at normalised 1/3. There one float ulp, about 3e-8, is larger than
    // one interval of 0.001, which is about 2.1e-8 in normalised terms; this is where wheelStep's
    // one-ulp nudge applies.
    layout.add (makeFloatParameter ("standardPitchCrystalKHz", utf8 (u8"整体标准音晶振（32000 kHz = 32 MHz）"), steppedRange (16000.0f, 64000.0f, 0.001f), 32000.0f, utf8 (u8"kHz")));
    // Normalised 0.5 maps to 50 ms, so the 5 ms default sits well below the middle of the knob's
    // travel.
    layout.add (makeFloatParameter ("attackMs", utf8 (u8"包络起音时间"), centredRange (0.1f, 5000.0f, 50.0f), 5.0f, utf8 (u8"ms")));
    // With start 0, end 20000 and centre 500, the skew is log 0.5 / log 0.025, which is about
    // 0.19.
    layout.add (makeFloatParameter ("decayMs", utf8 (u8"包络衰减时间"), centredRange (0.0f, 20000.0f, 500.0f), 120.0f, utf8 (u8"ms")));
    layout.add (makeLinearFloatParameter ("sustain", utf8 (u8"包络保持电平"), 0.0f, 1.0f, 0.8f));
    layout.add (makeFloatParameter ("releaseMs", utf8 (u8"包络释音时间"), centredRange (1.0f, 10000.0f, 500.0f), 250.0f, utf8 (u8"ms")));
    layout.add (makeChoiceParameter ("envelopeCurve", utf8 (u8"包络起音曲线"), { u8"线性", u8"指数" }, 1));
    layout.add (makeChoiceParameter ("envelopeDecayCurve", utf8 (u8"包络衰减曲线"), { u8"线性", u8"指数" }, 1));
    layout.add (makeChoiceParameter ("envelopeReleaseCurve", utf8 (u8"包络释音曲线"), { u8"线性", u8"指数" }, 1));
    layout.add (makeLinearFloatParameter ("envelopeReleaseMinimumLevel", utf8 (u8"释音最小电平"), 0.0f, 1.0f, 0.0f));
    // An int range from 0 to 256; the default is 0.
    layout.add (makeIntParameter ("envelopeQuantizationLevels", utf8 (u8"包络音量量化级数（0 = 连续）"), 0, 256, 0));
    layout.add (makeBoolParameter ("retriggerCutoffEnabled", utf8 (u8"启用重复音截断"), false));
    // With centre 100 over 0..20000, the skew is log 0.5 / log 0.005, which is about 0.13.
    // triggerDelayMs uses the same range.
    layout.add (makeFloatParameter ("retriggerCutoffMs", utf8 (u8"重复音截断时间"), centredRange (0.0f, 20000.0f, 100.0f), 0.0f, utf8 (u8"ms")));
    layout.add (makeFloatParameter ("triggerDelayMs", utf8 (u8"延迟触发时间"), centredRange (0.0f, 20000.0f, 100.0f), 0.0f, utf8 (u8"ms")));
    layout.add (makeBoolParameter ("lfoEnabled", utf8 (u8"启用 LFO"), true));
    layout.add (makeChoiceParameter ("lfoWaveform", utf8 (u8"LFO 波形"), { u8"正弦波", u8"三角波" }, 0));
    layout.add (makeIntParameter ("lfoPitchQuantizationCents", utf8 (u8"LFO 音高量化步进（0 = 连续）"), 0, 1200, 0, utf8 (u8"音分")));
    // The range is continuous, so this id's wheel step of 0.1 Hz applies unchanged, and shift
    // gives 0.01 Hz.
    layout.add (makeFloatParameter ("lfoRateHz", utf8 (u8"LFO 速度"), centredRange (0.01f, 30.0f, 5.0f), 5.0f, utf8 (u8"Hz")));
    layout.add (makeFloatParameter ("lfoDelayMs", utf8 (u8"LFO 延迟"), linearRange (0.0f, 10000.0f), 0.0f, utf8 (u8"ms")));
    layout.add (makeFloatParameter ("lfoPmdCents", utf8 (u8"LFO PMD（音高调制深度）"), linearRange (0.0f, 2400.0f), 0.0f, utf8 (u8"音分")));
    layout.add (makeFloatParameter ("lfoAmd", utf8 (u8"LFO AMD（振幅调制深度）"), linearRange (0.0f, 1.0f), 0.0f, utf8 (u8"深度")));
    layout.add (makeBoolParameter ("filterEnabled", utf8 (u8"启用滤波器"), true));
    layout.add (makeChoiceParameter ("filterType", utf8 (u8"TVF 类型"), { u8"旁路", u8"低通", u8"高通", u8"带通" }, 1));
    // The centre of 2000 Hz sits at mid-travel, so the 9000 Hz default lies above it. The wheel
    // moves this parameter 10 Hz per tick.
    layout.add (makeFloatParameter ("filterCutoffHz", utf8 (u8"TVF 截止频率"), centredRange (40.0f, 20000.0f, 2000.0f), 9000.0f, utf8 (u8"Hz")));
    layout.add (makeFloatParameter ("filterVelocityMinimumPercent", utf8 (u8"滤波器跟随力度（最低力度响应比例）"), steppedRange (0.0f, 100.0f, 1.0f), 100.0f, utf8 (u8"%")));
    layout.add (makeChoiceParameter ("filterVelocityMode", utf8 (u8"滤波器力度映射模式"), { u8"线性", u8"对数" }, 0));
    // This one is made directly, without a label, so its host text carries no unit; the 0.7
    // default sits just below the 0.8 centre.
    layout.add (makeRangedFloatParameter ("filterQ", utf8 (u8"TVF 共振（Q）"), centredRange (0.2f, 12.0f, 0.8f), 0.7f));
    // The range is linear and symmetric, so the 0 default sits exactly at mid-travel.
    layout.add (makeFloatParameter ("filterEnvelopeAmountOctaves", utf8 (u8"TVF 截止频率包络量"), linearRange (-10.0f, 10.0f), 0.0f, utf8 (u8"八度")));
    layout.add (makeFloatParameter ("filterEnvelopeAttackMs", utf8 (u8"TVF 包络起音时间"), centredRange (0.0f, 20000.0f, 500.0f), 5.0f, utf8 (u8"ms")));
    layout.add (makeFloatParameter ("filterEnvelopeDecayMs", utf8 (u8"TVF 包络衰减时间"), centredRange (0.0f, 20000.0f, 500.0f), 120.0f, utf8 (u8"ms")));
    layout.add (makeLinearFloatParameter ("filterEnvelopeSustain", utf8 (u8"TVF 包络保持电平"), 0.0f, 1.0f, 0.0f));
    layout.add (makeFloatParameter ("filterEnvelopeReleaseMs", utf8 (u8"TVF 包络释音时间"), centredRange (0.0f, 20000.0f, 500.0f), 250.0f, utf8 (u8"ms")));
    layout.add (makeChoiceParameter ("filterEnvelopeCurve", utf8 (u8"TVF 包络起音曲线"), { u8"线性", u8"指数" }, 1));
    layout.add (makeChoiceParameter ("filterEnvelopeDecayCurve", utf8 (u8"TVF 包络衰减曲线"), { u8"线性", u8"指数" }, 1));
    layout.add (makeChoiceParameter ("filterEnvelopeReleaseCurve", utf8 (u8"TVF 包络释音曲线"), { u8"线性", u8"指数" }, 1));
    layout.add (makeChoiceParameter ("velocityCurve", utf8 (u8"力度曲线"), { u8"线性", u8"柔和", u8"强硬", u8"固定" }, 0));
    layout.add (makeLinearFloatParameter ("velocitySensitivity", utf8 (u8"力度灵敏度"), 0.0f, 1.0f, 0.75f));
    layout.add (makeBoolParameter ("reverbEnabled", utf8 (u8"启用混响"), false));
    layout.add (makeLinearFloatParameter ("reverbDryWet", utf8 (u8"混响干湿比"), 0.0f, 1.0f, 0.25f));
    layout.add (makeLinearFloatParameter ("reverbRoomSize", utf8 (u8"混响房间大小"), 0.0f, 1.0f, 0.5f));
    layout.add (makeLinearFloatParameter ("reverbDamping", utf8 (u8"混响高频阻尼"), 0.0f, 1.0f, 0.5f));
    layout.add (makeLinearFloatParameter ("reverbWidth", utf8 (u8"混响立体声宽度"), 0.0f, 1.0f, 1.0f));
    layout.add (makeBoolParameter ("reverbFreeze", utf8 (u8"混响冻结（无限延音）"), false));
    // A value of 0 means no response is chosen yet. syncSpeakerPairDefaults writes only while both
    // irIndex and farIrIndex are 0, and writeSpeakerPair accepts positions from 1, here up to 15.
    layout.add (makeIntParameter ("irIndex", utf8 (u8"近场扬声器 IR 索引"), 0, 15, 0));
    layout.add (makeIntParameter ("farIrIndex", utf8 (u8"远场扬声器 IR 索引"), 0, 15, 0));
    layout.add (makeLinearFloatParameter ("irDistanceMix", utf8 (u8"IR 距离（近 ← → 远）"), 0.0f, 1.0f, 0.0f));
    layout.add (makeLinearFloatParameter ("irWet", utf8 (u8"扬声器 IR 湿声比例"), 0.0f, 1.0f, 0.35f));
    layout.add (makeBoolParameter ("irEnabled", utf8 (u8"启用 IR"), true));
    layout.add (makeIntParameter ("sampleBitDepth", utf8 (u8"原采样位深"), 4, 16, 16, utf8 (u8"bit")));
    layout.add (makeChoiceParameter ("sampleInterpolationMode", utf8 (u8"原采样过渡"), { u8"零阶保持", u8"线性 / FIR", u8"平滑（带限）", u8"保持 + 一阶低通" }, 1));
    layout.add (makeIntParameter ("sampleFirOrder", utf8 (u8"原采样 FIR 阶数"), 0, 32, 0, utf8 (u8"阶")));
    layout.add (makeBoolParameter ("reducerEnabled", utf8 (u8"启用 DAC 降质"), true));
    // An int parameter whose wheel step is 100 Hz, 1000 with ctrl and 10 with shift; none of these
    // is below the interval of 1.
    layout.add (makeIntParameter ("reducerSampleRateHz", utf8 (u8"DAC 输出采样率"), 4000, 192000, 24000, utf8 (u8"Hz")));
    layout.add (makeIntParameter ("reducerBitDepth", utf8 (u8"DAC 输出位深"), 4, 16, 10));
    layout.add (makeChoiceParameter ("reducerMode", utf8 (u8"DAC 采样率过渡"), { u8"零阶保持", u8"线性", u8"平滑（带限）" }, 0));
    layout.add (makeBoolParameter ("reducerPostFilterEnabled", utf8 (u8"启用 DAC 奈奎斯特后高切"), false));
    layout.add (makeFloatParameter ("reducerPostFilterCutoffPercent", utf8 (u8"DAC 高切起点（奈奎斯特比例）"), steppedRange (100.0f, 400.0f, 1.0f), 100.0f, utf8 (u8"%")));
    layout.add (makeChoiceParameter ("reducerPostFilterSlope", utf8 (u8"DAC 高切斜率"), { u8"6 dB/倍频程", u8"12 dB/倍频程", u8"18 dB/倍频程", u8"24 dB/倍频程" }, 1));
    layout.add (makeBoolParameter ("saturationEnabled", utf8 (u8"启用饱和"), true));
    // The id ends in "Db", so the wheel steps it by 0.1 dB, as it does masterGainDb and
    // saturationOutputDb.
    layout.add (makeFloatParameter ("saturationDriveDb", utf8 (u8"饱和驱动"), linearRange (0.0f, 30.0f), 6.0f, utf8 (u8"dB")));
    layout.add (makeLinearFloatParameter ("saturationMix", utf8 (u8"饱和混合比例"), 0.0f, 1.0f, 0.5f));
    layout.add (makeFloatParameter ("saturationOutputDb", utf8 (u8"饱和输出"), linearRange (-24.0f, 6.0f), -3.0f, utf8 (u8"dB")));

    // The layout now holds every parameter, each filled slot pointing at its own parameter.
    return layout;
}
} // namespace vdr
