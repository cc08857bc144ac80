/*
 * Turns an XML particle description into a ParticleConfig. load reads a file and hands its text to
 * parse, which looks up the settings among the root's children through value, vec and color. These
 * take the field's current value as the fallback in nearly all cases, so what the description
 * omits keeps the struct's default. Descriptions that cannot be used end in a std::runtime_error,
 * to which load adds the file name.
 */
#include "engine/particles/ParticleConfig.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

// Element names in the format are not consistently capitalised between tools.
pugi::xml_node find(const pugi::xml_node& root, std::string_view name) {
    // The first matching child wins when an element is repeated.
    for (pugi::xml_node n : root.children()) {
        const std::string_view nn = n.name();
        // The sizes are compared first because std::equal takes its length from nn alone and would
        // read past a shorter name.
        if (nn.size() == name.size() && std::equal(nn.begin(), nn.end(), name.begin(), [](char a, char b) {
                // The casts matter: std::tolower is undefined for negative char values other than
                // EOF.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return n;
    }
    // An empty node tests false, which is how the callers notice a missing element.
    return {};
}

double value(const pugi::xml_node& root, std::string_view name, double fallback) {
    const pugi::xml_node n = find(root, name);
    // The fallback serves both a missing element and a missing attribute.
    return n ? n.attribute("value").as_double(fallback) : fallback;
}

// x and y are both input and output: an element with only a y attribute leaves x as it was.
void vec(const pugi::xml_node& root, std::string_view name, double& x, double& y) {
    if (const pugi::xml_node n = find(root, name)) {
        x = n.attribute("x").as_double(x);
        y = n.attribute("y").as_double(y);
    }
}

// Components are replaced one by one, so a colour without an alpha attribute keeps the alpha
// already in c.
void color(const pugi::xml_node& root, std::string_view name, ParticleColor& c) {
    if (const pugi::xml_node n = find(root, name)) {
        c.r = n.attribute("red").as_double(c.r);
        c.g = n.attribute("green").as_double(c.g);
        c.b = n.attribute("blue").as_double(c.b);
        c.a = n.attribute("alpha").as_double(c.a);
    }
}

}  // namespace

ParticleConfig ParticleConfig::parse(std::string_view xml) {
    pugi::xml_document doc;
    // pugixml parses a copy of the buffer, so the caller's text stays unchanged.
    const auto ok = doc.load_buffer(xml.data(), xml.size());
    if (!ok) throw std::runtime_error(std::string("particle description: ") + ok.description());
    // Unlike the elements below it, the root is matched with exact case.
    const pugi::xml_node root = doc.child("particleEmitterConfig");
    if (!root) throw std::runtime_error("particle description: no particleEmitterConfig element");
    ParticleConfig c;
    c.emitterType = value(root, "emitterType", 0) == 1 ? Emitter::Radial : Emitter::Gravity;
    // Compared as a number before it becomes one: NaN and counts no emitter could hold are refused.
    const double count = value(root, "maxParticles", c.maxParticles);
    // The negated form is what catches NaN: NaN <= kMaxParticles is false, while a plain `count >
    // kMaxParticles` would let it through to the cast.
    if (!(count <= kMaxParticles))
        throw std::runtime_error("particle description: maxParticles must be a number of at most " +
                                 std::to_string(kMaxParticles));
    // Negative counts become 0 and fractions are cut off: 12.7 gives 12.
    c.maxParticles = count > 0 ? static_cast<int>(count) : 0;
    c.lifespan = value(root, "particleLifeSpan", c.lifespan);
    c.lifespanVariance = value(root, "particleLifespanVariance", c.lifespanVariance);
    vec(root, "sourcePositionVariance", c.sourceVarianceX, c.sourceVarianceY);
    c.angle = value(root, "angle", c.angle);
    c.angleVariance = value(root, "angleVariance", c.angleVariance);
    c.speed = value(root, "speed", c.speed);
    c.speedVariance = value(root, "speedVariance", c.speedVariance);
    vec(root, "gravity", c.gravityX, c.gravityY);
    c.radialAcceleration = value(root, "radialAcceleration", c.radialAcceleration);
    // The variance elements say Accel where the plain ones say Acceleration. find forgives only
    // case, so these spellings must stay as they are.
    c.radialAccelerationVariance = value(root, "radialAccelVariance", c.radialAccelerationVariance);
    c.tangentialAcceleration = value(root, "tangentialAcceleration", c.tangentialAcceleration);
    c.tangentialAccelerationVariance =
        value(root, "tangentialAccelVariance", c.tangentialAccelerationVariance);
    c.maxRadius = value(root, "maxRadius", c.maxRadius);
    c.maxRadiusVariance = value(root, "maxRadiusVariance", c.maxRadiusVariance);
    c.minRadius = value(root, "minRadius", c.minRadius);
    c.rotatePerSecond = value(root, "rotatePerSecond", c.rotatePerSecond);
    c.rotatePerSecondVariance = value(root, "rotatePerSecondVariance", c.rotatePerSecondVariance);
    c.startSize = value(root, "startParticleSize", c.startSize);
    c.startSizeVariance = value(root, "startParticleSizeVariance", c.startSizeVariance);
    c.finishSize = value(root, "finishParticleSize", c.finishSize);
    c.finishSizeVariance = value(root, "finishParticleSizeVariance", c.finishSizeVariance);
    c.rotationStart = value(root, "rotationStart", c.rotationStart);
    c.rotationStartVariance = value(root, "rotationStartVariance", c.rotationStartVariance);
    c.rotationEnd = value(root, "rotationEnd", c.rotationEnd);
    c.rotationEndVariance = value(root, "rotationEndVariance", c.rotationEndVariance);
    color(root, "startColor", c.startColor);
    color(root, "startColorVariance", c.startColorVariance);
    color(root, "finishColor", c.finishColor);
    color(root, "finishColorVariance", c.finishColorVariance);
    c.duration = value(root, "duration", c.duration);
    // GL blend factors: a destination of ONE (1) adds light.
    const double dst = value(root, "blendFuncDestination", 771);
    // A missing destination falls outside this range and gives Normal.
    c.blend = dst >= 1 && dst < 2 ? BlendMode::Add : BlendMode::Normal;
    // Tests the sum, so a lifespan of 0 with a variance of 0.5 passes while 0 with 0 is refused.
    // The negated form refuses NaN too.
    if (!(c.lifespan + c.lifespanVariance > 0))
        throw std::runtime_error("particle description: particles never live (particleLifeSpan)");
    return c;
}

ParticleConfig ParticleConfig::load(const std::filesystem::path& file) {
    // Binary mode hands the bytes to the parser without newline translation.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open particle description " + file.string());
    std::ostringstream s;
    s << in.rdbuf();
    try {
        return parse(s.str());
    } catch (const std::runtime_error& e) {
        // parse knows only the text, so the path is put in front of its message here.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

}  // namespace engine
