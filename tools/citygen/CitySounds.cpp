#include "citygen/CitySounds.h"

#include "Core/CarSoundSettings.h"
#include "World/Vehicle.h"
#include "content/DataTableWriter.h"
#include "content/OggWriter.h"
#include "content/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>

namespace citygen
{

namespace
{

const double kPi = 3.14159265358979323846;
const int kRate = CITY_SOUND_RATE;

// Deterministic noise: every sound seeds its own generator from its id, so
// the files come out the same on every run.
class Noise
{
public:
    explicit Noise(unsigned seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    //! -1 to 1.
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return static_cast<double>(m_state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t m_state;
};

// Samples as doubles, -1 to 1, turned into 16-bit once the sound is made.
typedef std::vector<double> Wave;

int frames(double seconds)
{
    return static_cast<int>(seconds * kRate + 0.5);
}

// A sine note added into w from start, with a short attack and an
// exponential decay (decay seconds to fall to 1/e; 0 holds the level).
void addNote(Wave& w, double start, double seconds, double freq, double level, double decay = 0.0,
             int harmonics = 1)
{
    const int first = frames(start);
    const int count = frames(seconds);
    if (first + count > static_cast<int>(w.size()))
        w.resize(static_cast<size_t>(first + count), 0.0);
    const double attack = 0.005 * kRate;
    const double release = std::min(0.02 * kRate, count / 4.0);
    for (int i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        double env = level;
        if (i < attack)
            env *= i / attack;
        if (count - i < release)
            env *= (count - i) / release;
        if (decay > 0.0)
            env *= std::exp(-t / decay);
        double s = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            s += std::sin(2.0 * kPi * freq * h * t) / h;
        w[static_cast<size_t>(first + i)] += env * s;
    }
}

// Noise with an exponential decay, smoothed by a one-pole low-pass whose
// coefficient (0 to 1) sets how dull it is.
void addNoise(Wave& w, Noise& noise, double start, double seconds, double level, double decay, double smooth)
{
    const int first = frames(start);
    const int count = frames(seconds);
    if (first + count > static_cast<int>(w.size()))
        w.resize(static_cast<size_t>(first + count), 0.0);
    double low = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        low += (1.0 - smooth) * (noise.next() - low);
        const double fade = std::min(1.0, (count - i) / (0.01 * kRate));
        w[static_cast<size_t>(first + i)] += level * std::exp(-t / decay) * fade * low;
    }
}

// A thump: a sine whose pitch falls fast, with a click of noise on top.
void addThump(Wave& w, Noise& noise, double start, double seconds, double freq, double level, double click)
{
    const int first = frames(start);
    const int count = frames(seconds);
    if (first + count > static_cast<int>(w.size()))
        w.resize(static_cast<size_t>(first + count), 0.0);
    double phase = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double f = freq * (0.5 + 0.5 * std::exp(-t / 0.03));
        phase += 2.0 * kPi * f / kRate;
        const double env = std::exp(-t / (seconds / 4.0));
        const double fade = std::min(1.0, (count - i) / (0.005 * kRate));
        w[static_cast<size_t>(first + i)] += fade * (level * env * std::sin(phase) +
                                                     click * std::exp(-t / 0.008) * noise.next());
    }
}

// Makes the end of w run into its start: the last `overlap` seconds are
// faded into the first ones and dropped, so the sound loops without a seam.
void makeLoop(Wave& w, double overlap)
{
    const int n = frames(overlap);
    if (n <= 0 || static_cast<int>(w.size()) <= 2 * n)
        return;
    const size_t keep = w.size() - static_cast<size_t>(n);
    for (int i = 0; i < n; ++i)
    {
        const double a = static_cast<double>(i) / n;
        w[static_cast<size_t>(i)] = a * w[static_cast<size_t>(i)] + (1.0 - a) * w[keep + static_cast<size_t>(i)];
    }
    w.resize(keep);
}

// Scales the loudest sample to peak (0 to 1).
void normalise(Wave& w, double peak)
{
    double top = 0.0;
    for (double s : w)
        top = std::max(top, std::fabs(s));
    if (top <= 0.0)
        return;
    for (double& s : w)
        s *= peak / top;
}

std::vector<std::int16_t> toPcm(const Wave& w)
{
    std::vector<std::int16_t> out(w.size());
    for (size_t i = 0; i < w.size(); ++i)
    {
        const double s = std::max(-1.0, std::min(1.0, w[i]));
        out[i] = static_cast<std::int16_t>(std::lround(s * 32767.0));
    }
    return out;
}

double midi(int note)
{
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// ---- effects by kind ----

Wave click(int id)
{
    // Each menu sound its own pitch, a short blip.
    Wave w;
    addNote(w, 0.0, 0.09, 600.0 + (id % 13) * 70.0, 1.0, 0.03, 2);
    return w;
}

Wave twoNotes(bool rising, int id)
{
    Wave w;
    const int base = 72 + id % 5;
    const int a = rising ? base : base + 7, b = rising ? base + 7 : base - 5;
    addNote(w, 0.0, 0.1, midi(a), 0.8, 0.08, rising ? 2 : 4);
    addNote(w, 0.09, 0.16, midi(b), 0.8, 0.08, rising ? 2 : 4);
    return w;
}

Wave reward(int id)
{
    Wave w;
    const int base = 67 + id % 7;
    const int steps[4] = {0, 4, 7, 12};
    for (int i = 0; i < 4; ++i)
        addNote(w, i * 0.07, 0.2, midi(base + steps[i]), 0.6, 0.1, 2);
    return w;
}

Wave beep(bool start)
{
    Wave w;
    addNote(w, 0.0, start ? 0.45 : 0.18, start ? 1046.5 : 523.25, 0.8, 0.0, 3);
    return w;
}

Wave stinger(int id)
{
    // Rising for a start or a pass, falling minor for a failure.
    const bool happy = id == 7 || id == 15;
    const int up[6] = {60, 64, 67, 72, 67, 72};
    const int down[6] = {67, 63, 60, 55, 54, 48};
    const int* notes = happy ? up : down;
    Wave w;
    for (int i = 0; i < 6; ++i)
    {
        const double at = i * 0.22;
        const double len = i == 5 ? 0.8 : 0.24;
        addNote(w, at, len, midi(notes[i]), 0.5, 0.0, 3);
        addNote(w, at, len, midi(notes[i] - 12), 0.3, 0.0, 1);
    }
    return w;
}

Wave gunshot(int id, Noise& noise)
{
    // Heavier guns ring longer and lower.
    double decay = 0.04, smooth = 0.3, body = 120.0, seconds = 0.3;
    switch (id)
    {
    case 221: decay = 0.09; smooth = 0.55; body = 80.0; seconds = 0.5; break;  // shotgun
    case 229: decay = 0.07; smooth = 0.2; body = 100.0; seconds = 0.45; break;  // sniper rifle
    case 242: decay = 0.12; smooth = 0.7; body = 60.0; seconds = 0.5; break;    // launcher
    case 222: case 241: decay = 0.05; smooth = 0.35; break;                     // rifle
    case 226: case 238: decay = 0.03; smooth = 0.25; seconds = 0.2; break;      // submachine gun
    default: break;
    }
    Wave w;
    addNoise(w, noise, 0.0, seconds, 1.0, decay, smooth);
    addThump(w, noise, 0.0, seconds, body, 0.6, 0.0);
    return w;
}

Wave explosion(Noise& noise)
{
    Wave w;
    addNoise(w, noise, 0.0, 1.4, 1.0, 0.35, 0.93);
    addThump(w, noise, 0.0, 1.2, 55.0, 0.8, 0.4);
    return w;
}

Wave mechanism(int id, Noise& noise)
{
    Wave w;
    int clicks = 2;
    double gap = 0.12;
    if (id == 231 || id == 232)
        clicks = 1; // the dry trigger, the shutter
    else if (id == 196)
    {
        clicks = 6; // the repair's ratchet
        gap = 0.08;
    }
    for (int i = 0; i < clicks; ++i)
        addThump(w, noise, i * gap, 0.06, 1800.0 + (id % 7) * 150.0 - i * 200.0, 0.4, 0.7);
    if (id == 232)
        addNoise(w, noise, 0.03, 0.05, 0.5, 0.02, 0.1);
    return w;
}

Wave thump(int id, Noise& noise)
{
    Wave w;
    static const int hard[3] = {85, 78, 94}, medium[3] = {88, 91, 75};
    if (std::find(hard, hard + 3, id) != hard + 3 || std::find(medium, medium + 3, id) != medium + 3 ||
        id == 90 || id == 82 || id == 81)
    {
        // A car's impact: a crunch of metal over the thump, harder ones longer.
        const bool isHard = std::find(hard, hard + 3, id) != hard + 3;
        const bool isMedium = std::find(medium, medium + 3, id) != medium + 3;
        const double seconds = isHard ? 0.5 : isMedium ? 0.35 : 0.2;
        addThump(w, noise, 0.0, seconds, 70.0 + (id % 5) * 8.0, 0.8, 0.5);
        addNoise(w, noise, 0.0, seconds, isHard ? 0.6 : 0.35, seconds / 3.0, 0.15);
        return w;
    }
    if (id == 86 || id == 95)
    {
        // Doors: closing is a low thud, opening a click and a lighter knock.
        if (id == 86)
            addThump(w, noise, 0.0, 0.25, 90.0, 0.9, 0.3);
        else
        {
            addThump(w, noise, 0.0, 0.05, 1500.0, 0.3, 0.6);
            addThump(w, noise, 0.05, 0.18, 160.0, 0.5, 0.2);
        }
        return w;
    }
    // Punches.
    addThump(w, noise, 0.0, 0.18, 110.0 + (id % 4) * 15.0, 0.9, 0.5);
    return w;
}

Wave whoosh(int id, Noise& noise)
{
    Wave w(static_cast<size_t>(frames(0.22)), 0.0);
    double low = 0.0, band = 0.0;
    const int n = static_cast<int>(w.size());
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double>(i) / n;
        const double env = std::sin(kPi * x);
        const double cut = 0.05 + 0.3 * env + (id % 3) * 0.03;
        low += cut * (noise.next() - low);
        band += 0.5 * (low - band);
        w[static_cast<size_t>(i)] = env * (low - band);
    }
    return w;
}

Wave voice(int id)
{
    // A buzz through a vowel-like resonance, its pitch rising (a shout) or
    // falling (a grunt, a cry of pain), its voice low or high by id.
    const bool high = (id * 7) % 3 == 0;
    const double f0 = high ? 210.0 + (id % 5) * 12.0 : 115.0 + (id % 5) * 10.0;
    const bool rising = id % 2 == 0;
    const double seconds = 0.3 + (id % 4) * 0.05;
    const int n = frames(seconds);
    Wave w(static_cast<size_t>(n), 0.0);
    double phase = 0.0, y1 = 0.0, y2 = 0.0;
    // A resonance near a vowel's first formant.
    const double formant = 500.0 + (id % 6) * 80.0;
    const double r = 0.97;
    const double c = 2.0 * r * std::cos(2.0 * kPi * formant / kRate);
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double>(i) / n;
        const double f = f0 * (rising ? 0.85 + 0.35 * x : 1.2 - 0.45 * x);
        phase += f / kRate;
        phase -= std::floor(phase);
        const double saw = 2.0 * phase - 1.0;
        const double y = saw + c * y1 - r * r * y2;
        y2 = y1;
        y1 = y;
        const double env = std::min(1.0, x * 20.0) * std::min(1.0, (1.0 - x) * 6.0);
        w[static_cast<size_t>(i)] = env * (0.3 * saw + 0.05 * y);
    }
    return w;
}

Wave horn(int id)
{
    // Two detuned square tones; the drivers' horns differ in pitch.
    const double f = 380.0 + (id % 4) * 30.0;
    const int n = frames(0.5);
    Wave w(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double a = std::sin(2.0 * kPi * f * t) > 0 ? 1.0 : -1.0;
        const double b = std::sin(2.0 * kPi * f * 1.26 * t) > 0 ? 1.0 : -1.0;
        const double env = std::min(1.0, i / (0.01 * kRate)) * std::min(1.0, (n - i) / (0.03 * kRate));
        w[static_cast<size_t>(i)] = 0.35 * env * (a + b);
    }
    return w;
}

// A loop of `seconds` holding a whole number of cycles of freq.
double loopFrequency(double freq, double seconds)
{
    return std::max(1.0, std::round(freq * seconds)) / seconds;
}

Wave engine(const CitySound& s, bool onLoad)
{
    // The firing frequency: every cylinder fires once in two turns.
    const double seconds = 0.5;
    const double f = loopFrequency(s.rpm / 60.0 * s.cylinders / 2.0, seconds);
    const int n = frames(seconds);
    Wave w(static_cast<size_t>(n), 0.0);
    // Under load the engine is rougher: more and stronger harmonics.
    const int harmonics = onLoad ? 8 : 5;
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h)
            v += std::sin(2.0 * kPi * f * h * t + h * 0.7) / (onLoad ? std::sqrt(h) : h);
        // A half-rate throb keeps it from sounding like an organ.
        v += 0.4 * std::sin(2.0 * kPi * f * 0.5 * t);
        w[static_cast<size_t>(i)] = v;
    }
    return w;
}

Wave engineStart(const CitySound& s, Noise& noise)
{
    // The starter cranks, the engine catches and settles at idle.
    Wave w;
    for (int i = 0; i < 5; ++i)
        addThump(w, noise, i * 0.09, 0.08, 70.0, 0.5, 0.3);
    const double idle = s.rpm / 60.0 * s.cylinders / 2.0;
    for (int h = 1; h <= 5; ++h)
        addNote(w, 0.45, 0.6, idle * h, 0.5 / h, 0.0, 1);
    return w;
}

Wave siren()
{
    // Two tones, half a second each, every half a whole number of cycles.
    Wave w;
    const double half = 0.5;
    const double lowTone = loopFrequency(650.0, half), highTone = loopFrequency(900.0, half);
    const int n = frames(half);
    for (int part = 0; part < 2; ++part)
        for (int i = 0; i < n; ++i)
        {
            const double t = static_cast<double>(i) / kRate;
            const double f = part == 0 ? lowTone : highTone;
            w.push_back(0.5 * std::sin(2.0 * kPi * f * t) + 0.2 * std::sin(2.0 * kPi * 2.0 * f * t));
        }
    return w;
}

Wave squeal(int id, Noise& noise)
{
    // Brakes squeal on one wavering tone; a skid is mostly rubber's hiss.
    const bool brake = id == 79;
    const double seconds = 1.0;
    const int n = frames(seconds + 0.1);
    Wave w(static_cast<size_t>(n), 0.0);
    double low = 0.0, phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        const double f = (brake ? 2200.0 : 1400.0) + 60.0 * std::sin(2.0 * kPi * 4.0 * t);
        phase += 2.0 * kPi * f / kRate;
        low += 0.5 * (noise.next() - low);
        w[static_cast<size_t>(i)] = (brake ? 0.6 : 0.25) * std::sin(phase) + (brake ? 0.15 : 0.6) * low;
    }
    makeLoop(w, 0.1);
    return w;
}

Wave fire(Noise& noise)
{
    const int n = frames(1.6);
    Wave w(static_cast<size_t>(n), 0.0);
    double low = 0.0;
    for (int i = 0; i < n; ++i)
    {
        low += 0.08 * (noise.next() - low);
        w[static_cast<size_t>(i)] = 1.5 * low;
    }
    // Crackles.
    for (int k = 0; k < 14; ++k)
        addThump(w, noise, (noise.next() * 0.5 + 0.5) * 1.4, 0.04, 900.0, 0.1, 0.5);
    makeLoop(w, 0.1);
    return w;
}

Wave ambient(int id, Noise& noise)
{
    // The street (74) a dull roar of traffic, the prison yard (73) a thin
    // hum of air with a low drone.
    const int n = frames(2.1);
    Wave w(static_cast<size_t>(n), 0.0);
    double a = 0.0, b = 0.0;
    const double cut = id == 74 ? 0.04 : 0.015;
    for (int i = 0; i < n; ++i)
    {
        const double t = static_cast<double>(i) / kRate;
        a += cut * (noise.next() - a);
        b += cut * (a - b);
        const double swell = 1.0 + 0.3 * std::sin(2.0 * kPi * t / 2.0);
        w[static_cast<size_t>(i)] = swell * b * 6.0 + (id == 73 ? 0.05 * std::sin(2.0 * kPi * 60.0 * t) : 0.0);
    }
    makeLoop(w, 0.1);
    return w;
}

Wave tuning(Noise& noise)
{
    // Static with a whistle sweeping through it.
    const int n = frames(0.6);
    Wave w(static_cast<size_t>(n), 0.0);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double x = static_cast<double>(i) / n;
        phase += 2.0 * kPi * (300.0 + 2500.0 * x * x) / kRate;
        const double env = std::min(1.0, x * 30.0) * std::min(1.0, (1.0 - x) * 30.0);
        w[static_cast<size_t>(i)] = env * (0.5 * noise.next() + 0.25 * std::sin(phase));
    }
    return w;
}

// ---- music ----

struct Tune
{
    int bpm;
    int root;          // MIDI note of the key
    bool minor;
    int bars;          // four beats each
    int harmonics;     // the lead's timbre
    unsigned seed;     // chooses the melody
};

// A piece: a chord per bar from a fixed progression, a bass on the beats,
// a melody of eighth notes drawn from the chord, and a tick of noise on the
// off-beats. Its length is whole bars, so the menu's loop meets itself on
// the beat. A song (sixteen bars or more) has a form: eight-bar verses and
// choruses (A A B A B ...), each verse's melody the same and each chorus's,
// the chorus on a progression of its own, an octave up, with a kick on
// every beat, so that a listener hears a tune come round.
Wave compose(const Tune& tune)
{
    static const int majorScale[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minorScale[7] = {0, 2, 3, 5, 7, 8, 10};
    static const int verseProgression[4] = {0, 5, 3, 4}; // I vi IV V
    static const int chorusProgression[4] = {3, 4, 0, 0}; // IV V I I
    const int* scale = tune.minor ? minorScale : majorScale;
    const double beat = 60.0 / tune.bpm;
    const bool song = tune.bars >= 16;
    Noise noise(tune.seed);
    Wave w(static_cast<size_t>(frames(tune.bars * 4 * beat)), 0.0);
    for (int bar = 0; bar < tune.bars; ++bar)
    {
        // Sections of eight bars: verse, verse, chorus, verse, chorus ...
        const int section = bar / 8;
        const bool chorus = song && section >= 2 && section % 2 == 0;
        const int degree = chorus ? chorusProgression[bar % 4] : verseProgression[bar % 4];
        const int chord[3] = {degree, degree + 2, degree + 4};
        auto pitch = [&](int step, int octave) {
            return tune.root + 12 * (octave + step / 7) + scale[step % 7];
        };
        // A song's melody repeats with its section; a short piece runs on.
        Noise phrase(tune.seed * 977u + (chorus ? 131u : 17u) + static_cast<unsigned>(bar % 8));
        Noise& melody = song ? phrase : noise;
        const double barStart = bar * 4 * beat;
        for (int b = 0; b < 4; ++b)
        {
            addNote(w, barStart + b * beat, beat * 0.9, midi(pitch(chord[0], -2)), 0.35, beat, 2);
            addNoise(w, noise, barStart + (b + 0.5) * beat, 0.05, 0.08, 0.015, 0.0);
            if (chorus)
                addThump(w, noise, barStart + b * beat, 0.18, 60.0, 0.35, 0.2);
        }
        for (int e = 0; e < 8; ++e)
        {
            // Rests now and then keep the line from droning.
            if (melody.next() < -0.6)
                continue;
            const int step = chord[static_cast<int>((melody.next() * 0.5 + 0.5) * 2.999)];
            addNote(w, barStart + e * beat / 2, beat / 2, midi(pitch(step, chorus ? 1 : 0)), chorus ? 0.2 : 0.25,
                    beat / 2, tune.harmonics);
        }
        for (int c = 0; c < 3; ++c)
            addNote(w, barStart, 4 * beat, midi(pitch(chord[c], -1)), 0.08, 0.0, 1);
    }
    w.resize(static_cast<size_t>(frames(tune.bars * 4 * beat)));
    return w;
}

Wave adVoice(int ad)
{
    // An advertisement: a bright jingle, then a "voice" of buzzy syllables.
    Tune t{140, 67 + ad * 2, false, 1, 3, 700u + static_cast<unsigned>(ad)};
    Wave w = compose(t);
    for (int syllable = 0; syllable < 8; ++syllable)
    {
        Wave v = voice(300 + ad * 17 + syllable);
        v.resize(static_cast<size_t>(frames(0.2)));
        w.insert(w.end(), v.begin(), v.end());
    }
    return w;
}

// ---- the catalogue ----

struct Entry
{
    int id;
    CitySoundKind kind;
    const char* label;
};

// The effects the game names by id, with what they stand for.
const Entry kEffects[] = {
    {7, SOUND_STINGER, "mission_start"},
    {10, SOUND_STINGER, "wasted"},
    {12, SOUND_STINGER, "mission_failed"},
    {15, SOUND_STINGER, "mission_passed"},
    // Pedestrians' and policemen's lines, two voices each.
    {28, SOUND_VOICE, "ped_fear"},
    {29, SOUND_VOICE, "ped_angry"},
    {31, SOUND_VOICE, "ped_shout"},
    {34, SOUND_VOICE, "driver_dragged"},
    {37, SOUND_VOICE, "cop_stop"},
    {38, SOUND_VOICE, "ped_flee"},
    {41, SOUND_VOICE, "ped_hey"},
    {43, SOUND_VOICE, "pull_out_c"},
    {45, SOUND_VOICE, "ped_what"},
    {46, SOUND_VOICE, "ped_gasp"},
    {49, SOUND_VOICE, "ped_gasp_2"},
    {50, SOUND_VOICE, "player_taunt_cop"},
    {52, SOUND_VOICE, "cop_freeze"},
    {54, SOUND_VOICE, "pull_out_b"},
    {56, SOUND_VOICE, "player_taunt"},
    {57, SOUND_VOICE, "ped_angry_2"},
    {59, SOUND_VOICE, "ped_scared"},
    {60, SOUND_VOICE, "ped_shout_2"},
    {61, SOUND_VOICE, "ped_scared_2"},
    {62, SOUND_VOICE, "pull_out_a"},
    {63, SOUND_VOICE, "driver_dragged_2"},
    {64, SOUND_VOICE, "ped_flee_2"},
    {66, SOUND_VOICE, "player_laugh"},
    {69, SOUND_VOICE, "ped_insult"},
    {70, SOUND_VOICE, "cop_halt"},
    {73, SOUND_AMBIENT, "ambient_prison"},
    {74, SOUND_AMBIENT, "ambient_city"},
    // Car impacts (small 90 82 81, medium 88 91 75, hard 85 78 94), the
    // brakes, the skid and the doors: the residents the game preloads.
    {75, SOUND_THUMP, "impact_medium_c"},
    {78, SOUND_THUMP, "impact_hard_b"},
    {79, SOUND_SQUEAL, "brakes"},
    {81, SOUND_THUMP, "impact_small_c"},
    {82, SOUND_THUMP, "impact_small_b"},
    {83, SOUND_EXPLOSION, "car_explosion"},
    {85, SOUND_THUMP, "impact_hard_a"},
    {86, SOUND_THUMP, "door_closed"},
    {88, SOUND_THUMP, "impact_medium_a"},
    {89, SOUND_CONFIRM, "job_offer"},
    {90, SOUND_THUMP, "impact_small_a"},
    {91, SOUND_THUMP, "impact_medium_b"},
    {92, SOUND_FIRE, "car_fire"},
    {94, SOUND_THUMP, "impact_hard_c"},
    {95, SOUND_THUMP, "door_opened"},
    {96, SOUND_SQUEAL, "skid"},
    {97, SOUND_TUNING, "radio_tuning"},
    {100, SOUND_VOICE, "player_death"},
    {101, SOUND_THUMP, "punch_hit_b"},
    {102, SOUND_VOICE, "player_hurt"},
    {103, SOUND_REWARD, "pickup_health"},
    {111, SOUND_VOICE, "player_death_2"},
    {112, SOUND_THUMP, "punch_hit_c"},
    {116, SOUND_REWARD, "bought"},
    {118, SOUND_WHOOSH, "swing_a"},
    {119, SOUND_WHOOSH, "swing_b"},
    {120, SOUND_REWARD, "cash"},
    {123, SOUND_REWARD, "pickup_armour"},
    {124, SOUND_VOICE, "player_hurt_2"},
    {125, SOUND_THUMP, "punch_hit_a"},
    {127, SOUND_WHOOSH, "swing_c"},
    {129, SOUND_REWARD, "pickup_badge"},
    // The menus and the HUD.
    {183, SOUND_CLICK, "dialog_close"},
    {184, SOUND_REWARD, "checkpoint"},
    {185, SOUND_CLICK, "menu_open"},
    {186, SOUND_CLICK, "dialog_show"},
    {187, SOUND_CONFIRM, "accept"},
    {188, SOUND_REFUSE, "disabled"},
    {189, SOUND_CONFIRM, "message"},
    {190, SOUND_REWARD, "unlocked"},
    {191, SOUND_CLICK, "menu_close"},
    {192, SOUND_REFUSE, "refuse"},
    {193, SOUND_CLICK, "value"},
    {194, SOUND_BEEP, "race_countdown"},
    {195, SOUND_CLICK, "menu_switch"},
    {196, SOUND_MECHANISM, "repair"},
    {197, SOUND_BEEP, "race_start"},
    {198, SOUND_CLICK, "effects_sample"},
    // Horns (199 213 203 205) and drivers' shouts; 204 211 212 214 216 218
    // are people hit, 206 and 208 drivers thrown out.
    {199, SOUND_HORN, "horn_a"},
    {200, SOUND_VOICE, "driver_shout_b2"},
    {202, SOUND_VOICE, "driver_shout_a1"},
    {203, SOUND_HORN, "horn_c"},
    {204, SOUND_VOICE, "hit_a2"},
    {205, SOUND_HORN, "horn_d"},
    {206, SOUND_VOICE, "thrown_out_b"},
    {207, SOUND_VOICE, "driver_shout_b3"},
    {208, SOUND_VOICE, "thrown_out_a"},
    {209, SOUND_VOICE, "driver_shout_b1"},
    {210, SOUND_VOICE, "driver_shout_a2"},
    {211, SOUND_VOICE, "hit_b3"},
    {212, SOUND_VOICE, "hit_b2"},
    {213, SOUND_HORN, "horn_b"},
    {214, SOUND_VOICE, "hit_a3"},
    {215, SOUND_SIREN, "siren"},
    {216, SOUND_VOICE, "hit_b1"},
    {217, SOUND_VOICE, "driver_shout_a3"},
    {218, SOUND_VOICE, "hit_a1"},
    // Weapons: shots, reloads, the dry trigger, the rocket's blast.
    {221, SOUND_GUNSHOT, "shotgun"},
    {222, SOUND_GUNSHOT, "rifle_a"},
    {224, SOUND_MECHANISM, "reload_launcher"},
    {226, SOUND_GUNSHOT, "smg_a"},
    {227, SOUND_MECHANISM, "reload_pistol"},
    {229, SOUND_GUNSHOT, "sniper"},
    {230, SOUND_MECHANISM, "reload_rifle"},
    {231, SOUND_MECHANISM, "dry_fire"},
    {232, SOUND_MECHANISM, "camera_shutter"},
    {233, SOUND_EXPLOSION, "rocket_explosion"},
    {234, SOUND_MECHANISM, "reload_shotgun"},
    {237, SOUND_MECHANISM, "reload_smg"},
    {238, SOUND_GUNSHOT, "smg_b"},
    {241, SOUND_GUNSHOT, "rifle_b"},
    {242, SOUND_GUNSHOT, "launcher"},
    {243, SOUND_GUNSHOT, "pistol"},
    {245, SOUND_MECHANISM, "reload_sniper"},
};

// Music: the menu's at 17, the radio's after the effects.
enum
{
    MENU_MUSIC_ID = 17,
    FIRST_RADIO_ID = 250,
    RADIO_SONGS_PER_STATION = 2,
    RADIO_ADS = 3
};

const char* const kStationNames[CITY_RADIO_STATIONS] = {"pop", "rock", "lounge"};

// A radio id laid out from FIRST_RADIO_ID: per station its jingle and its
// songs, then the advertisements.
int radioJingleId(int station)
{
    return FIRST_RADIO_ID + station * (1 + RADIO_SONGS_PER_STATION);
}
int radioSongId(int station, int song)
{
    return radioJingleId(station) + 1 + song;
}
int radioAdId(int ad)
{
    return FIRST_RADIO_ID + CITY_RADIO_STATIONS * (1 + RADIO_SONGS_PER_STATION) + ad;
}
static_assert(FIRST_RADIO_ID + CITY_RADIO_STATIONS * (1 + RADIO_SONGS_PER_STATION) + RADIO_ADS == CITY_SOUND_ID_COUNT,
              "the radio's tracks end the index");

std::vector<CitySound> buildCatalogue()
{
    std::map<int, CitySound> byId;
    for (const Entry& e : kEffects)
        byId[e.id] = CitySound{e.id, e.kind, "sfx" + std::to_string(e.id) + "_" + e.label + ".wav", 0, 0};

    // The engines' recordings and start-ups, as the vehicles' engine
    // profiles name them, each at its recorded RPM.
    static const int cylinders[4] = {4, 6, 6, 8};
    static const char* const engineNames[4] = {"i4", "v6", "v6turbo", "v8"};
    for (int engineType = 0; engineType < 4; ++engineType)
    {
        CarSoundSettings s;
        if (!Vehicle::engineSoundSettings(engineType, 1, s))
            continue;
        const std::string base = std::string("engine_") + engineNames[engineType];
        for (int load = 0; load < 2; ++load)
        {
            const int count = load == 0 ? s.onCount : s.offCount;
            const int* ids = load == 0 ? s.onIds : s.offIds;
            const int* rpms = load == 0 ? s.onRpms : s.offRpms;
            for (int i = 0; i < count; ++i)
            {
                if (byId.count(ids[i]))
                    continue;
                const std::string name = base + (load == 0 ? "_on_" : "_off_") + std::to_string(rpms[i]);
                byId[ids[i]] = CitySound{ids[i], SOUND_ENGINE, "sfx" + std::to_string(ids[i]) + "_" + name + ".wav",
                                         rpms[i], cylinders[engineType], load == 0};
            }
        }
        if (s.startupOn && !byId.count(s.startupId))
            byId[s.startupId] = CitySound{s.startupId, SOUND_ENGINE_START,
                                          "sfx" + std::to_string(s.startupId) + "_" + base + "_start.wav",
                                          s.startRpm, cylinders[engineType]};
    }

    byId[MENU_MUSIC_ID] = CitySound{MENU_MUSIC_ID, SOUND_MUSIC, "m_menu.ogg", 0, 0};
    for (int station = 0; station < CITY_RADIO_STATIONS; ++station)
    {
        const std::string name = std::string("m_radio_") + kStationNames[station];
        byId[radioJingleId(station)] = CitySound{radioJingleId(station), SOUND_MUSIC, name + "_jingle.ogg", 0, 0};
        for (int song = 0; song < RADIO_SONGS_PER_STATION; ++song)
            byId[radioSongId(station, song)] =
                CitySound{radioSongId(station, song), SOUND_MUSIC, name + "_song" + std::to_string(song + 1) + ".ogg",
                          0, 0};
    }
    for (int ad = 0; ad < RADIO_ADS; ++ad)
        byId[radioAdId(ad)] =
            CitySound{radioAdId(ad), SOUND_MUSIC, "m_radio_ad" + std::to_string(ad + 1) + ".ogg", 0, 0};

    std::vector<CitySound> out;
    for (const auto& kv : byId)
        out.push_back(kv.second);
    return out;
}

// The samples of a music entry.
Wave musicSamples(const CitySound& s)
{
    if (s.id == MENU_MUSIC_ID)
        return compose(Tune{96, 57, true, 5, 3, 17u}); // 12.5 s, a minor key
    for (int station = 0; station < CITY_RADIO_STATIONS; ++station)
    {
        // Each station its own tempo, key and timbre.
        const int bpm[CITY_RADIO_STATIONS] = {124, 150, 84};
        const int root[CITY_RADIO_STATIONS] = {64, 57, 62};
        const int harmonics[CITY_RADIO_STATIONS] = {2, 6, 1};
        if (s.id == radioJingleId(station))
            return compose(Tune{bpm[station] + 20, root[station] + 5, false, 1, harmonics[station],
                                900u + static_cast<unsigned>(station)});
        for (int song = 0; song < RADIO_SONGS_PER_STATION; ++song)
            if (s.id == radioSongId(station, song))
            {
                // About a minute and a half a song, whole verses and
                // choruses (five sections and a bar to close).
                const int bars = std::max(41, (90 * bpm[station] / 240 / 8) * 8 + 1);
                return compose(Tune{bpm[station], root[station] + song * 2, station == 1 && song == 1, bars,
                                    harmonics[station], static_cast<unsigned>(station * 10 + song)});
            }
    }
    for (int ad = 0; ad < RADIO_ADS; ++ad)
        if (s.id == radioAdId(ad))
            return adVoice(ad);
    return Wave();
}

Wave effectSamples(const CitySound& s)
{
    Noise noise(static_cast<unsigned>(s.id));
    switch (s.kind)
    {
    case SOUND_CLICK: return click(s.id);
    case SOUND_CONFIRM: return twoNotes(true, s.id);
    case SOUND_REFUSE: return twoNotes(false, s.id);
    case SOUND_REWARD: return reward(s.id);
    case SOUND_BEEP: return beep(s.id == 197);
    case SOUND_STINGER: return stinger(s.id);
    case SOUND_GUNSHOT: return gunshot(s.id, noise);
    case SOUND_EXPLOSION: return explosion(noise);
    case SOUND_MECHANISM: return mechanism(s.id, noise);
    case SOUND_THUMP: return thump(s.id, noise);
    case SOUND_WHOOSH: return whoosh(s.id, noise);
    case SOUND_VOICE: return voice(s.id);
    case SOUND_HORN: return horn(s.id);
    case SOUND_ENGINE: return engine(s, s.onLoad);
    case SOUND_ENGINE_START: return engineStart(s, noise);
    case SOUND_SIREN: return siren();
    case SOUND_SQUEAL: return squeal(s.id, noise);
    case SOUND_FIRE: return fire(noise);
    case SOUND_AMBIENT: return ambient(s.id, noise);
    case SOUND_TUNING: return tuning(noise);
    case SOUND_MUSIC: break;
    }
    return Wave();
}

// The level each kind peaks at: music and the loops that run under play
// quieter than the effects that punctuate it.
double peakOf(CitySoundKind kind)
{
    switch (kind)
    {
    case SOUND_AMBIENT: return 0.3;
    case SOUND_ENGINE: return 0.5;
    case SOUND_MUSIC: return 0.6;
    case SOUND_FIRE:
    case SOUND_SQUEAL: return 0.5;
    default: return 0.8;
    }
}

bool putSoundFile(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

} // namespace

const std::vector<CitySound>& citySounds()
{
    static const std::vector<CitySound> sounds = buildCatalogue();
    return sounds;
}

const CitySound* citySound(int id)
{
    for (const CitySound& s : citySounds())
        if (s.id == id)
            return &s;
    return nullptr;
}

const char* citySilenceFile()
{
    return "silence.wav";
}

const std::vector<CityRadioStation>& cityRadioStations()
{
    static const std::vector<CityRadioStation> stations = [] {
        std::vector<CityRadioStation> out(CITY_RADIO_STATIONS);
        for (int station = 0; station < CITY_RADIO_STATIONS; ++station)
        {
            out[static_cast<size_t>(station)].jingles.push_back(radioJingleId(station));
            for (int song = 0; song < RADIO_SONGS_PER_STATION; ++song)
                out[static_cast<size_t>(station)].songs.push_back(radioSongId(station, song));
        }
        return out;
    }();
    return stations;
}

const std::vector<int>& cityRadioAds()
{
    static const std::vector<int> ads = [] {
        std::vector<int> out;
        for (int ad = 0; ad < RADIO_ADS; ++ad)
            out.push_back(radioAdId(ad));
        return out;
    }();
    return ads;
}

std::vector<std::int16_t> citySoundSamples(const CitySound& sound)
{
    if (sound.kind == SOUND_MUSIC)
        return std::vector<std::int16_t>();
    Wave w = effectSamples(sound);
    normalise(w, peakOf(sound.kind));
    return toPcm(w);
}

bool writeCitySounds(const std::string& folder)
{
    using content::DataTableWriter;
    std::vector<std::pair<std::string, std::string>> index;
    for (int id = 0; id < CITY_SOUND_ID_COUNT; ++id)
    {
        const CitySound* s = citySound(id);
        std::string file = s ? s->file : citySilenceFile();
        std::string shortName = file;
        for (char& c : shortName)
            if (c == '.')
                c = '_';
        index.push_back({file, shortName});
    }
    if (!putSoundFile(folder, "Res.array", DataTableWriter::resourceIndex(index)))
        return false;

    // A twentieth of a second of silence for the ids nothing plays.
    const std::vector<std::int16_t> silence(static_cast<size_t>(frames(0.05)), 0);
    if (!putSoundFile(folder, citySilenceFile(), content::WavWriter::pcm16(1, kRate, silence)))
        return false;

    for (const CitySound& s : citySounds())
    {
        std::string bytes;
        if (s.kind == SOUND_MUSIC)
        {
            Wave w = musicSamples(s);
            normalise(w, peakOf(s.kind));
            bytes = content::OggWriter::vorbis(1, kRate, toPcm(w));
        }
        else
        {
            bytes = content::WavWriter::pcm16(1, kRate, citySoundSamples(s));
        }
        if (bytes.empty() || !putSoundFile(folder, s.file, bytes))
            return false;
    }

    DataTableWriter stations;
    stations.count(static_cast<std::int32_t>(cityRadioStations().size()));
    for (const CityRadioStation& station : cityRadioStations())
    {
        stations.beginRecord().count(static_cast<std::int32_t>(station.jingles.size()));
        for (int id : station.jingles)
            stations.i32(id);
        stations.count(static_cast<std::int32_t>(station.songs.size()));
        for (int id : station.songs)
            stations.i32(id);
        stations.i32(0).endRecord();
    }
    return putSoundFile(folder, "RadioStation.gmap", stations.str()) &&
           putSoundFile(folder, "RadioAds.array", DataTableWriter::intArray(cityRadioAds()));
}

} // namespace citygen
