// The three particle descriptions and their texture.
#include <cairo.h>
#include <gtest/gtest.h>

#include "AssetFiles.h"

namespace nimbrel::assets::test {
namespace {

// Checks that settings are present, mostly without judging their values, so a setting of 0 passes
// where a left-out one fails. pugixml returns an empty attribute for a missing element, which lets
// one expression catch both a missing element and a missing attribute.
TEST(Particles, EachDescriptionCarriesEveryEmitterSetting) {
    const char* valued[] = {"speed",
                            "speedVariance",
                            "particleLifeSpan",
                            "particleLifespanVariance",
                            "angle",
                            "angleVariance",
                            "radialAcceleration",
                            "tangentialAcceleration",
                            "maxParticles",
                            "startParticleSize",
                            "startParticleSizeVariance",
                            "finishParticleSize",
                            "duration",
                            "emitterType",
                            "maxRadius",
                            "maxRadiusVariance",
                            "minRadius",
                            "rotatePerSecond",
                            "rotatePerSecondVariance",
                            "rotationStart",
                            "rotationEnd",
                            "blendFuncSource",
                            "blendFuncDestination"};
    // These settings hold a pair, so both x and y must be there; one alone fails.
    const char* points[] = {"sourcePositionVariance", "gravity"};
    // Every colour needs all four channels, which makes 16 checks for each description.
    const char* colors[] = {"startColor", "startColorVariance", "finishColor", "finishColorVariance"};
    for (const char* file : {"ParticleXML.pex", "HighScoreParticleXML.pex", "ExcessParticle.pex"}) {
        SCOPED_TRACE(file);
        pugi::xml_document doc;
        // Stops the whole test when a description does not load, so the descriptions after it are
        // not looked at in that run.
        ASSERT_TRUE(doc.load_file((assetDir() / "particles" / file).c_str()));
        const auto root = doc.child("particleEmitterConfig");
        ASSERT_TRUE(root);
        for (const char* v : valued)
            EXPECT_TRUE(root.child(v).attribute("value")) << v;
        for (const char* p : points)
            EXPECT_TRUE(root.child(p).attribute("x") && root.child(p).attribute("y")) << p;
        for (const char* c : colors) {
            for (const char* ch : {"red", "green", "blue", "alpha"})
                EXPECT_TRUE(root.child(c).attribute(ch)) << c << "." << ch;
        }
        // The two values that may not be zero, since no particle would ever be seen. Text that is
        // not a number reads as 0 here and fails too.
        EXPECT_GT(root.child("maxParticles").attribute("value").as_int(), 0);
        EXPECT_GT(root.child("particleLifeSpan").attribute("value").as_double(), 0);
    }
    // Cairo returns a surface object even when the PNG cannot be read, so the status is what
    // tells. The surface is released in both cases.
    cairo_surface_t* s =
        cairo_image_surface_create_from_png((assetDir() / "particles" / "ParticleTexture.png").c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
}

}  // namespace
}  // namespace nimbrel::assets::test
