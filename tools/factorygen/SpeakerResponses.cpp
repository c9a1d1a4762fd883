#include "SpeakerResponses.h"

#include "Prng.h"

#include <cmath>

namespace vdr::factory
{
namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.141592653589793238462643383279;

struct Mode
{
    double hz;
    double q;
    double gain;
};

struct Reflection
{
    double milliseconds;
    double gain;
};

/** What one channel of a response is made of. */
struct SpeakerModel
{
    int frames = 0;
    double highPassHz = 200.0;
    double lowPassHz = 6000.0;
    std::vector<Mode> modes;
    double directGain = 1.0;
    double delayMilliseconds = 0.0;
    std::vector<Reflection> reflections;
    double reflectionSmoothing = 0.5;
    double diffusionMilliseconds = 1.5;
    double tailGain = 0.0;
    double tailSeconds = 0.02;
    double tailSmoothing = 0.6;
    double levelDb = 0.0; ///< passband level of the response
    std::uint64_t seed = 1;
};

/** Audio-EQ-cookbook biquad run in place over a buffer, in double precision. */
void runBiquad (std::vector<double>& x, double hz, double q, bool highPass)
{
    const double w = 2.0 * pi * hz / rate;
    const double alpha = std::sin (w) / (2.0 * q);
    const double c = std::cos (w);
    const double a0 = 1.0 + alpha;
    const double b0 = (highPass ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0) / a0;
    const double b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
    const double b2 = b0;
    const double a1 = -2.0 * c / a0;
    const double a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto& v : x)
    {
        const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

std::vector<double> renderChannel (const SpeakerModel& model)
{
    std::vector<double> direct ((std::size_t) model.frames, 0.0);
    const double offset = model.delayMilliseconds * 0.001 * rate;

    // The driver's direct sound arrives at once: the stage mixes the response with the dry
    // signal, and any delay between the two would comb the mix (a notch near 3 kHz for a
    // delay of a sixth of a millisecond). The band limits below shape it.
    const auto arrival = static_cast<int> (std::round (offset));
    if (arrival < model.frames)
        direct[(std::size_t) arrival] += 1.0;

    // Resonances of the cone and the plastic housing, each a damped sine.
    for (const auto& mode : model.modes)
        for (int n = 0; n < model.frames; ++n)
        {
            const double t = (n - offset) / rate;
            if (t < 0.0)
                continue;
            direct[(std::size_t) n] += mode.gain * 2.0 * pi * mode.hz / rate * std::exp (-pi * mode.hz * t / mode.q)
                                       * std::sin (2.0 * pi * mode.hz * t);
        }

    runBiquad (direct, model.highPassHz, 0.8, true);
    runBiquad (direct, model.lowPassHz, 0.7, false);

    std::vector<double> out ((std::size_t) model.frames, 0.0);
    for (int n = 0; n < model.frames; ++n)
        out[(std::size_t) n] = model.directGain * direct[(std::size_t) n];

    // Early reflections: darker, later copies of the direct sound, each smeared over a millisecond
    // or two by the uneven wall it comes from. A clean copy would comb the response into deep
    // notches; a diffused one colours it only gently and still reads as a room.
    Prng diffusion (model.seed ^ 0x5eed0f00dULL);
    for (const auto& reflection : model.reflections)
    {
        const auto delay = static_cast<int> (std::round (reflection.milliseconds * 0.001 * rate));
        std::vector<double> smear ((std::size_t) (model.diffusionMilliseconds * 0.001 * rate) + 1);
        double smearEnergy = 0.0;
        for (std::size_t k = 0; k < smear.size(); ++k)
        {
            smear[k] = diffusion.bipolar() * std::exp (-3.0 * (double) k / (double) smear.size());
            smearEnergy += smear[k] * smear[k];
        }
        for (auto& v : smear)
            v /= std::sqrt (smearEnergy);

        double state = 0.0;
        for (int n = 0; n + delay < model.frames; ++n)
        {
            state += (1.0 - model.reflectionSmoothing) * (direct[(std::size_t) n] - state);
            for (std::size_t k = 0; k < smear.size() && n + delay + (int) k < model.frames; ++k)
                out[(std::size_t) (n + delay) + k] += reflection.gain * smear[k] * state;
        }
    }

    // The diffuse room and cabinet tail: decaying filtered noise that fades in after a few ms.
    if (model.tailGain > 0.0)
    {
        Prng random (model.seed);
        double state = 0.0;
        for (int n = 0; n < model.frames; ++n)
        {
            state += (1.0 - model.tailSmoothing) * (random.bipolar() - state);
            const double t = n / rate;
            const double onset = std::min (1.0, t / 0.004);
            out[(std::size_t) n] += model.tailGain * onset * std::exp (-t / model.tailSeconds) * state;
        }
    }

    // Taper the last fifth so the response ends in silence.
    const int taper = model.frames / 5;
    for (int i = 0; i < taper; ++i)
        out[(std::size_t) (model.frames - 1 - i)] *= 0.5 * (1.0 - std::cos (pi * i / taper));

    return out;
}

/** The geometric mean of the response's magnitude at 16 frequencies spread evenly on a log scale
    from 250 Hz to 4 kHz: how loud the speaker plays the band where melodies live. */
double passbandGain (const std::vector<double>& response)
{
    double logSum = 0.0;
    constexpr int points = 16;
    for (int i = 0; i < points; ++i)
    {
        const double hz = 250.0 * std::pow (16.0, i / (points - 1.0));
        double re = 0.0, im = 0.0;
        for (std::size_t n = 0; n < response.size(); ++n)
        {
            const double w = 2.0 * pi * hz * (double) n / rate;
            re += response[n] * std::cos (w);
            im -= response[n] * std::sin (w);
        }
        logSum += std::log (std::max (1.0e-9, std::sqrt (re * re + im * im)));
    }
    return std::exp (logSum / points);
}

ProjectImpulseResponse makeResponse (const char* id, const char* name, const std::vector<SpeakerModel>& channels)
{
    ProjectImpulseResponse response;
    response.id = id;
    response.displayName = name;
    response.sampleRate = rate;
    response.samples.setSize ((int) channels.size(), channels.front().frames);

    // Every channel is scaled by one factor so that the band between 250 Hz and 4 kHz passes at
    // the model's level on average: switching the speaker on colours the sound without making it
    // much louder, and the stereo balance stays as modelled.
    std::vector<std::vector<double>> rendered;
    double gainSum = 0.0;
    for (const auto& model : channels)
    {
        rendered.push_back (renderChannel (model));
        gainSum += passbandGain (rendered.back());
    }
    const double scale = std::pow (10.0, channels.front().levelDb / 20.0) * (double) channels.size() / gainSum;

    for (int c = 0; c < (int) rendered.size(); ++c)
        for (int n = 0; n < (int) rendered[(std::size_t) c].size(); ++n)
            response.samples.setSample (c, n, static_cast<float> (rendered[(std::size_t) c][(std::size_t) n] * scale));
    return response;
}

/** The small oval speaker in the plastic case of the Model X family. */
SpeakerModel smallSpeaker()
{
    SpeakerModel m;
    m.frames = 1492;
    m.highPassHz = 240.0;
    m.lowPassHz = 6500.0;
    // Broad bumps of the cone and the case: sharp modes would make single keys jump out.
    m.modes = { { 450.0, 1.2, 0.45 }, { 1200.0, 1.4, 0.15 }, { 2700.0, 1.5, 0.3 }, { 4400.0, 1.8, 0.12 } };
    return m;
}

/** The pair of round speakers behind the grilles of the Model B. */
SpeakerModel pairSpeaker (bool right)
{
    SpeakerModel m;
    m.frames = 7200; // the cabinet's ring has died away by 150 ms
    m.highPassHz = 150.0;
    m.lowPassHz = 8000.0;
    // Two speakers of one make, side by side: the same cone and the same box. Any difference
    // in their resonances or their timing would cancel keys in mono; the pair differs only in
    // the cabinet's own late ring.
    m.modes = { { 210.0, 1.1, 0.45 }, { 900.0, 1.4, 0.15 }, { 3100.0, 1.6, 0.3 }, { 5200.0, 1.8, 0.12 } };
    m.tailGain = 0.004;
    m.tailSeconds = 0.04;
    m.tailSmoothing = 0.5;
    m.seed = right ? 0x2b0f11ULL : 0x2a0f11ULL;
    return m;
}
} // namespace

std::vector<ProjectImpulseResponse> makeSpeakerResponses()
{
    std::vector<ProjectImpulseResponse> responses;

    responses.push_back (makeResponse ("ir.1.5b5492f3f5b39ae471a20462b6605b7a", "1", { smallSpeaker() }));

    auto farSmall = smallSpeaker();
    farSmall.frames = 2903;
    farSmall.directGain = 1.0;
    farSmall.reflections = { { 2.9, 0.22 }, { 5.3, 0.18 }, { 8.1, 0.16 }, { 11.7, 0.13 }, { 17.3, 0.11 }, { 23.9, 0.08 } };
    farSmall.reflectionSmoothing = 0.55;
    farSmall.tailGain = 0.016;
    farSmall.tailSeconds = 0.025;
    farSmall.tailSmoothing = 0.7;
    farSmall.levelDb = -2.0;
    farSmall.seed = 0x1f0f11ULL;
    responses.push_back (makeResponse ("ir.1f.20fb3fc3ff60b0d46b7e5d73a061dac3", "1f", { farSmall }));

    responses.push_back (makeResponse ("ir.2.d5f817e14eb02cfc3a0160cacdd5b402", "2", { pairSpeaker (false), pairSpeaker (true) }));

    std::vector<SpeakerModel> farPair;
    for (bool right : { false, true })
    {
        auto m = pairSpeaker (right);
        m.frames = 12000; // 250 ms: the room has decayed by some 30 dB where the taper begins
        m.directGain = 1.0;
        m.reflections = right ? std::vector<Reflection> { { 3.7, 0.2 }, { 7.9, 0.17 }, { 12.2, 0.14 }, { 19.6, 0.11 }, { 31.0, 0.08 } }
                              : std::vector<Reflection> { { 4.4, 0.2 }, { 6.8, 0.16 }, { 13.9, 0.14 }, { 21.3, 0.1 }, { 28.7, 0.08 } };
        m.reflectionSmoothing = 0.6;
        m.tailGain = 0.018;
        m.tailSeconds = 0.07;
        m.tailSmoothing = 0.75;
        m.levelDb = -2.0;
        m.seed = right ? 0x2ffb11ULL : 0x2ffa11ULL;
        farPair.push_back (m);
    }
    responses.push_back (makeResponse ("ir.2f.c674a6edde96a943346caebcc82c1fd2", "2f", farPair));
    return responses;
}
} // namespace vdr::factory
