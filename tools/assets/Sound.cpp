/*
 * Synthesises the game's sounds as mono float buffers and writes them as 16-bit WAV files. Small
 * voices combine oscillators, seeded noise and filters under an envelope; mixIn places them in
 * time and normalise sets the final loudness. renderSound picks the recipe by catalogue name, and
 * writeWav stores the result. Noise comes from generators with fixed seeds, created inside each
 * call, so rendering shares no changing state between threads and repeats exactly.
 */
#include "Sound.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "Rng.h"
#include "sounds/SoundCatalogue.h"

namespace nimbrel::assets {

namespace {

// Phases below are counted in cycles and multiplied by this only when a sine is taken.
constexpr double kTau = 2 * M_PI;
constexpr double kDt = 1.0 / kSampleRate;

// A fraction of a sample is dropped.
int len(double seconds) {
    return static_cast<int>(seconds * kSampleRate);
}

// RBJ biquad filter, band-pass (constant peak gain) or low-pass.
class Biquad final {
  public:
    static Biquad bandPass(double f, double q) { return Biquad(f, q, true); }
    static Biquad lowPass(double f, double q) { return Biquad(f, q, false); }
    // The output depends on the last two inputs and outputs, so call it once per sample in order
    // and give each voice its own filter. The older value must be shifted before the newer one is
    // overwritten.
    float step(float x) {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return static_cast<float>(y);
    }

  private:
    // Dividing by a0 here saves step() from doing it. The low-pass passes a constant signal at
    // full level; the band-pass coefficients sum to zero, so it removes one. q must not be zero.
    Biquad(double f, double q, bool band) {
        const double w = kTau * f / kSampleRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha;
        if (band) {
            b0_ = alpha / a0;
            b1_ = 0;
            b2_ = -alpha / a0;
        } else {
            b0_ = (1 - c) / 2 / a0;
            b1_ = (1 - c) / a0;
            b2_ = (1 - c) / 2 / a0;
        }
        a1_ = -2 * c / a0;
        a2_ = (1 - alpha) / a0;
    }
    double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double env(double t, double attack, double hold, double release) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    if (t < attack + hold) return 1;
    const double r = (t - attack - hold) / release;
    return r >= 1 ? 0 : std::pow(1 - r, 2);
}

// Takes a phase in cycles and returns -1 to 1: 0.25 gives 0.5, 0.5 jumps to -1, and 0.75 gives
// -0.5.
double saw(double phase) {
    return 2 * (phase - std::floor(phase + 0.5));
}

// Scales up as well as down until the loudest sample equals peak, so gains used earlier only set
// the balance between parts. An empty or silent buffer is left alone, which avoids a division by
// zero.
void normalise(Samples& s, double peak) {
    float m = 0;
    for (float v : s)
        m = std::max(m, std::fabs(v));
    if (m > 0) {
        for (float& v : s)
            v = static_cast<float>(v / m * peak);
    }
}

// Add `src` into `dst` at time t.
void mixIn(Samples& dst, const Samples& src, double t, double gain = 1) {
    // t must not be negative, since it becomes an index. The buffer grows with silence when
    // needed, and overlapping sounds simply add, so the sum may pass 1 until the caller normalises
    // it.
    const int o = len(t);
    if (dst.size() < o + src.size()) dst.resize(o + src.size(), 0);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[o + i] += static_cast<float>(src[i] * gain);
}

// A raven's caw: a harsh, buzzy voice gliding down, one to three calls.
Samples caw(int index) {
    Rng rng(100 + index);
    // The index alone varies the voice: caw 1 has two calls at a base of 484 Hz lasting 0.27 s
    // each, while caw 3 has one call of 0.37 s.
    const int calls = 1 + index % 3;
    const double base = 330 + 22 * ((index * 7) % 11);
    const double callLen = 0.22 + 0.05 * (index % 4);
    Samples out;
    for (int c = 0; c < calls; ++c) {
        Samples s(len(callLen));
        // New filters for each call keep the ringing of one call out of the next.
        Biquad f1 = Biquad::bandPass(1100 + 90 * (index % 5), 3),
               f2 = Biquad::bandPass(2300 + 70 * (index % 3), 4);
        double ph = 0;
        for (int i = 0; i < static_cast<int>(s.size()); ++i) {
            const double t = i * kDt, u = t / callLen;
            // The pitch slides from 1.15 to 0.80 of the base, with a 2% wobble seven times a
            // second. For caw 1 that is about 557 down to 387 Hz.
            const double f = base * (1.15 - 0.35 * u) * (1 + 0.02 * std::sin(kTau * 7 * t));
            // Adding up the phase keeps the wave continuous while the pitch moves; multiplying the
            // current pitch by the time would distort the glide.
            ph += f * kDt;
            // A fast swing in loudness between 0.5 and 1.5 gives the rasp; caw 1 swings 73 times a
            // second.
            const double rough = 1 + 0.5 * std::sin(kTau * (70 + index * 3) * t);
            const double x = (saw(ph) * 0.8 + (rng.uniform() - 0.5) * 0.5) * rough;
            s[i] = static_cast<float>(
                (f1.step(static_cast<float>(x)) * 1.2 + f2.step(static_cast<float>(x)) * 0.6) *
                env(t, 0.015, callLen * 0.5, callLen * 0.45));
        }
        // Leaves 0.08 s of silence between calls, so the second call of caw 1 starts at 0.35 s.
        mixIn(out, s, c * (callLen + 0.08));
    }
    normalise(out, 0.85);
    return out;
}

// Attack, hold and release add up to exactly the given length, so attack must stay below 0.8 of
// it. The cat's pounce, 0.45 s with attack 0.01, holds for 0.09 s and fades for 0.35 s.
Samples noiseBurst(double seconds, double fHi, double attack, std::uint64_t seed) {
    Rng rng(seed);
    Samples s(len(seconds));
    Biquad lp = Biquad::lowPass(fHi, 0.7);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        s[i] = static_cast<float>(lp.step(static_cast<float>(rng.uniform() - 0.5)) *
                                  env(t, attack, seconds * 0.2, seconds * 0.8 - attack));
    }
    normalise(s, 0.8);
    return s;
}

// A soft thud with a knock of noise: impacts.
Samples thud(double f0, double seconds, std::uint64_t seed) {
    Rng rng(seed);
    Samples s(len(seconds));
    double ph = 0;
    Biquad lp = Biquad::lowPass(1800, 0.8);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        // The pitch falls from 1.4 towards 0.4 times f0: for Hit1, from 168 Hz towards 48 Hz.
        ph += f0 * std::exp(-t * 9) * kDt + f0 * 0.4 * kDt;
        const double knock = lp.step(static_cast<float>(rng.uniform() - 0.5)) * std::exp(-t * 40);
        // The knock fades at rate 40 and the tone at 11, so the noise is heard only at the strike.
        s[i] = static_cast<float>(std::sin(kTau * ph) * std::exp(-t * 11) + knock * 1.5);
    }
    normalise(s, 0.9);
    return s;
}

// glide is the relative pitch change reached at the end: 880 Hz with 0.2 ends at 1056 Hz. harmonic
// is the level of the octave above. The result peaks at 0.7, which callers' mixing gains then
// scale.
Samples blip(double f, double seconds, double glide, double harmonic) {
    Samples s(len(seconds));
    double ph = 0;
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        ph += f * (1 + glide * t / seconds) * kDt;
        s[i] = static_cast<float>((std::sin(kTau * ph) + harmonic * std::sin(kTau * 2 * ph)) *
                                  env(t, 0.004, seconds * 0.15, seconds * 0.8));
    }
    normalise(s, 0.7);
    return s;
}

// step is the time between note starts and each is the length of a note, so notes overlap when
// each is larger. GameOver uses 0.22 and 0.5, and its four notes last 1.16 s.
Samples notes(const std::vector<double>& freqs, double step, double each, double harmonic) {
    Samples out;
    for (std::size_t k = 0; k < freqs.size(); ++k)
        mixIn(out, blip(freqs[k], each, 0, harmonic), k * step);
    normalise(out, 0.8);
    return out;
}

// Note 69 is 440 Hz and twelve steps double the pitch, so 60 gives about 261.6 Hz.
double midi(double n) {
    return 440.0 * std::pow(2.0, (n - 69) / 12.0);
}

// The looping background tune: 64 s at 90 beats per minute, a warm I-vi-IV-V in C
// with a soft bass, pads, a plucked pentatonic melody and a light shaker.
Samples backgroundTune() {
    // A beat is 2/3 s and a bar 2.667 s, so 24 bars make 64 s. The four chords repeat six times,
    // which lets the loop end on a full round.
    const double beat = 60.0 / 90, bar = 4 * beat;
    const int bars = 24;
    Samples out(len(bars * bar), 0);
    const int chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const int roots[4] = {48, 45, 41, 43};
    Rng rng(7);
    const int scale[10] = {60, 62, 64, 67, 69, 72, 74, 76, 79, 81};
    for (int b = 0; b < bars; ++b) {
        const int c = b % 4;
        const double t0 = b * bar;
        // pad: three soft detuned sines per chord tone
        Samples pad(len(bar));
        for (int i = 0; i < static_cast<int>(pad.size()); ++i) {
            const double t = i * kDt;
            double v = 0;
            for (int n : chords[c]) {
                const double f = midi(n);
                // The copy tuned 0.3% higher drifts against the first and makes a slow swell,
                // about 0.8 times a second at middle C.
                v += std::sin(kTau * f * t) + 0.5 * std::sin(kTau * f * 1.003 * t) +
                     0.25 * std::sin(kTau * 2 * f * t);
            }
            // The envelope's parts add up to exactly one bar, so each chord has faded out when the
            // next begins.
            pad[i] = static_cast<float>(v * env(t, 0.35, bar - 0.7, 0.35) * 0.05);
        }
        mixIn(out, pad, t0);
        for (int k = 0; k < 4; ++k) {
            Samples bass(len(beat * 0.95));
            for (int i = 0; i < static_cast<int>(bass.size()); ++i) {
                // The third beat plays a fifth above the root: 48, 48, 55, 48 in the first bar.
                const double t = i * kDt, f = midi(roots[c] + (k == 2 ? 7 : 0));
                bass[i] = static_cast<float>((std::sin(kTau * f * t) + 0.3 * std::sin(kTau * 2 * f * t)) *
                                             env(t, 0.01, 0.1, beat * 0.8) * 0.22);
            }
            mixIn(out, bass, t0 + k * beat);
            // shaker on the off-beats
            Samples sh = noiseBurst(0.08, 9000, 0.005, 50 + b * 4 + k);
            // The burst already peaks at 0.8, so this gain brings it down to 0.04. Its seed
            // changes with bar and beat, so no two shakes are identical.
            mixIn(out, sh, t0 + (k + 0.5) * beat, 0.05);
        }
        // melody: eighth notes, some rests, phrases that answer each other
        const bool lastBar = b == bars - 1;
        for (int e = 0; e < 8; ++e) {
            // The last bar allows only its first slot, and that note is fixed to C, so the tune
            // comes to rest before it loops.
            if (lastBar && e > 0) break;
            // Off-beat slots rest more often, 45% against 20%. The number and order of random
            // draws shape the melody, so adding or removing one changes every later note.
            if (rng.uniform() < (e % 2 ? 0.45 : 0.2)) continue;
            const int degree = lastBar ? 0 : rng.below(10);
            const double f = midi(scale[degree]);
            const double d = beat * (rng.uniform() < 0.3 ? 1.0 : 0.5);
            Samples pl(len(d + 0.3));
            for (int i = 0; i < static_cast<int>(pl.size()); ++i) {
                const double t = i * kDt;
                // The 5 ms ramp softens the start of the pluck, which would otherwise click; the
                // exponential does the fading.
                pl[i] = static_cast<float>((std::sin(kTau * f * t) + 0.35 * std::sin(kTau * 2 * f * t) +
                                            0.12 * std::sin(kTau * 3 * f * t)) *
                                           std::exp(-t * 5) * std::min(1.0, t / 0.005) * 0.16);
            }
            mixIn(out, pl, t0 + e * beat / 2);
        }
    }
    // mixIn may have lengthened the buffer, so it is cut back to whole bars to keep the loop in
    // time.
    out.resize(len(bars * bar));
    // fade the last 20 ms and the first 5 ms so the loop joins without a click
    for (int i = 0; i < len(0.02); ++i)
        out[out.size() - 1 - i] *= static_cast<float>(i / (0.02 * kSampleRate));
    for (int i = 0; i < len(0.005); ++i)
        out[i] *= static_cast<float>(i / (0.005 * kSampleRate));
    normalise(out, 0.7);
    return out;
}

Samples windLoop() {
    Rng rng(11);
    const double seconds = 4.0;
    Samples s(len(seconds));
    Biquad lp = Biquad::lowPass(700, 0.9);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        // The two sines make one and three whole turns in 4 s, so the loudness at the end matches
        // the start.
        const double swell = 0.6 + 0.4 * std::sin(kTau * t / seconds) * std::sin(kTau * 3 * t / seconds);
        s[i] = static_cast<float>(lp.step(static_cast<float>(rng.uniform() - 0.5)) * swell);
    }
    // The noise itself does not match at the ends, so both are faded to zero over 50 ms to avoid a
    // click at the loop point.
    for (int i = 0; i < len(0.05); ++i) {
        const float a = static_cast<float>(i / (0.05 * kSampleRate));
        s[i] *= a;
        s[s.size() - 1 - i] *= a;
    }
    normalise(s, 0.6);
    return s;
}

// gap runs from start to start, not from end to start: a 0.14 s croak with a gap of 0.18 leaves
// 0.04 s of silence.
Samples repeated(const Samples& one, int times, double gap) {
    Samples out;
    for (int k = 0; k < times; ++k)
        mixIn(out, one, k * gap);
    normalise(out, 0.8);
    return out;
}

Samples meow() {
    Samples s(len(0.7));
    double ph = 0;
    Biquad f1 = Biquad::bandPass(900, 4);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt, u = t / 0.7;
        // The pitch rises from 520 Hz to 740 halfway through and drops to 400 at the end.
        const double f = 520 + 280 * std::sin(u * M_PI) - 120 * u;
        ph += f * kDt;
        s[i] = static_cast<float>((saw(ph) * 0.4 + std::sin(kTau * ph)) * env(t, 0.05, 0.3, 0.35) +
                                  f1.step(static_cast<float>(saw(ph))) * 0.5);
    }
    normalise(s, 0.8);
    return s;
}

Samples growl(double seconds, std::uint64_t seed) {
    Rng rng(seed);
    Samples s(len(seconds));
    double ph = 0;
    Biquad lp = Biquad::lowPass(900, 1.5);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        // The pitch wavers between 90 and 130 Hz; the 33 Hz swing in loudness on the next line
        // adds the rattle.
        ph += (110 + 20 * std::sin(kTau * 5 * t)) * kDt;
        const double x = saw(ph) * (1 + 0.6 * std::sin(kTau * 33 * t)) + (rng.uniform() - 0.5) * 0.6;
        s[i] =
            static_cast<float>(lp.step(static_cast<float>(x)) * env(t, 0.03, seconds * 0.5, seconds * 0.45));
    }
    normalise(s, 0.85);
    return s;
}

// The envelope takes 0.1 s to rise and 0.3 s to fall, with the hold filling the rest, so seconds
// should be at least 0.4.
Samples buzz(double seconds) {
    Samples s(len(seconds));
    double ph = 0;
    Biquad bp = Biquad::bandPass(1200, 2);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        ph += (190 + 25 * std::sin(kTau * 6 * t) + 12 * std::sin(kTau * 1.3 * t)) * kDt;
        const double amp = 0.6 + 0.4 * std::sin(kTau * 0.9 * t);
        s[i] =
            static_cast<float>(bp.step(static_cast<float>(saw(ph))) * amp * env(t, 0.1, seconds - 0.4, 0.3));
    }
    normalise(s, 0.6);
    return s;
}

Samples ribbit() {
    Samples one(len(0.14));
    double ph = 0;
    Biquad bp = Biquad::bandPass(600, 3);
    for (int i = 0; i < static_cast<int>(one.size()); ++i) {
        const double t = i * kDt;
        ph += 240 * kDt;
        // Switching between full and one-fifth level 45 times a second gives about six pulses in
        // each croak.
        const double pulse = std::sin(kTau * 45 * t) > 0 ? 1 : 0.2;
        one[i] = static_cast<float>(bp.step(static_cast<float>(saw(ph) * pulse)) * env(t, 0.01, 0.06, 0.07));
    }
    return repeated(one, 2, 0.18);
}

Samples squeak() {
    Samples one = blip(2600, 0.07, 0.5, 0.2);
    return repeated(one, 3, 0.11);
}

// A higher k gives more notes and a steeper drop in pitch. k = 0 sings 2400 and 2700 Hz; k = 2
// sings 3000, 2400, 2700 and 3000.
Samples chirp(int k) {
    std::vector<double> f;
    for (int i = 0; i < 2 + k; ++i)
        f.push_back(2400 + 300 * ((i + k) % 3));
    Samples out;
    for (std::size_t i = 0; i < f.size(); ++i)
        mixIn(out, blip(f[i], 0.09, -0.3 - 0.1 * k, 0.1), i * 0.13);
    normalise(out, 0.7);
    return out;
}

Samples flap() {
    Rng rng(3);
    Samples s(len(0.22));
    Biquad lp = Biquad::lowPass(900, 0.8);
    for (int i = 0; i < static_cast<int>(s.size()); ++i) {
        const double t = i * kDt;
        s[i] = static_cast<float>(lp.step(static_cast<float>(rng.uniform() - 0.5)) *
                                  env(t, 0.03, 0.03, 0.15) * (1 + 0.5 * std::sin(kTau * 30 * t)));
    }
    normalise(s, 0.8);
    return s;
}

Samples pecks(double seconds, double rate, std::uint64_t seed) {
    Samples out(len(seconds), 0);
    // Stopping 0.06 s before the end leaves room for each 0.05 s tap, so the length stays as
    // asked. One second at rate 7 gives seven taps, each with its own seed. rate must be above
    // zero.
    for (double t = 0.02; t < seconds - 0.06; t += 1.0 / rate)
        mixIn(out, thud(900, 0.05, seed++), t, 0.6);
    normalise(out, 0.7);
    return out;
}

}  // namespace

// Built once on first use from the catalogue, and the reference stays valid afterwards. A name
// added there also needs a branch in renderSound, which otherwise throws.
const std::vector<std::string>& soundNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& e : content::kSoundCatalogue)
            n.emplace_back(e.catalogueName);
        return n;
    }();
    return names;
}

Samples renderSound(const std::string& name) {
    if (name == "BackGround") return backgroundTune();
    if (name == "GameOver") return notes({midi(67), midi(64), midi(60), midi(55)}, 0.22, 0.5, 0.3);
    if (name == "Flap") return flap();
    if (name == "BtnPress1") return blip(880, 0.09, 0.2, 0.2);
    if (name == "BtnPress2") return blip(1046, 0.09, 0.25, 0.2);
    if (name == "BtnPress3") return blip(1318, 0.08, 0.15, 0.2);
    if (name == "Hit1") return thud(120, 0.35, 21);
    if (name == "Hit2") return thud(90, 0.4, 22);
    if (name == "Hit3") return thud(150, 0.3, 23);
    if (name == "RavenEating") return pecks(1.0, 7, 31);
    if (name == "RavenEatingWhileFlying") {
        // Three taps with a falling blip mixed in at half gain; the sum is normalised again
        // because mixing changes its peak.
        Samples s = pecks(0.3, 12, 41);
        mixIn(s, blip(500, 0.15, -0.5, 0.3), 0.12, 0.5);
        normalise(s, 0.8);
        return s;
    }
    if (name == "RavenMating") {
        Samples out;
        // Alternates notes 72 and 75, each sliding 15% down.
        for (int i = 0; i < 4; ++i)
            mixIn(out, blip(midi(72 + (i % 2) * 3), 0.22, -0.15, 0.5), i * 0.25);
        normalise(out, 0.7);
        return out;
    }
    if (name == "Wind") return windLoop();
    if (name == "NewHighscore")
        return notes({midi(72), midi(76), midi(79), midi(84), midi(88)}, 0.1, 0.45, 0.4);
    if (name == "CatPounce") return noiseBurst(0.45, 6000, 0.01, 61);
    if (name == "CatAttack") return growl(0.6, 62);
    if (name == "CatMeow") return meow();
    if (name == "Frog") return ribbit();
    if (name == "Mouse") return squeak();
    if (name == "Flies") return buzz(1.5);
    if (name == "RavenNest1") return chirp(0);
    if (name == "RavenNest2") return chirp(1);
    if (name == "RavenNest3") return chirp(2);
    // A prefix test; the digits after the eight letters select the caw. Numbers outside 1 to 15
    // fall through to the throw at the end, and a suffix that is not a number makes stoi throw the
    // same exception type.
    if (name.rfind("RavenCaw", 0) == 0) {
        const int i = std::stoi(name.substr(8));
        if (i >= 1 && i <= 15) return caw(i);
    }
    if (name == "Score") {
        Samples tick = blip(1568, 0.04, 0, 0.1);
        // Twenty 0.04 s ticks, 75 ms apart, last 1.465 s.
        return repeated(tick, 20, 0.075);
    }
    throw std::invalid_argument("no sound named '" + name + "' in the catalogue");
}

Samples renderLoadingJingle() {
    Samples out;
    const double steps[6] = {60, 64, 67, 72, 76, 79};
    // Notes ring for 1.4 s but start 0.28 s apart, so they pile up into a chord. The sixth starts
    // at 1.4 s with gain 0.6, and the whole lasts 2.8 s.
    for (int k = 0; k < 6; ++k)
        mixIn(out, blip(midi(steps[k]), 1.4, 0, 0.35), k * 0.28, 1.0 - k * 0.08);
    normalise(out, 0.6);
    return out;
}

// The folder must already exist, because nothing here creates it.
std::uintmax_t writeWav(const Samples& s, const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    // Bytes go out lowest first, as WAV requires, whatever the byte order of the machine.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.put(static_cast<char>(v & 0xFF));
        out.put(static_cast<char>(v >> 8));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    out.write("RIFF", 4);
    // The size field leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kSampleRate);
    // Bytes per second, then bytes per sample frame, then bits per sample. These and dataBytes
    // must change together if the format ever does.
    u32(kSampleRate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (float v : s) {
        // Without the clamp a sample of 1.2 would become 39320, which does not fit in 16 bits and
        // would wrap to a loud negative value.
        const double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767))));
    }
    // Closing first flushes the buffer, so the check below catches a late write error as well as a
    // failed open.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return std::filesystem::file_size(path);
}

}  // namespace nimbrel::assets
