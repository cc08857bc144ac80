/*
 * Shows Confirm and Cancel over a background and lets their TRIGGERED events travel on to whoever
 * holds the dialog. It acts on neither press itself: activate and deactivate switch visibility and
 * the listening_ flag, and the constructor's listener reads that flag to pass a press on or stop
 * it.
 */
#include "src/screens/ConfirmationScreen.h"

#include <stdexcept>
#include <string>

#include "engine/display/Image.h"
#include "src/Assets.h"

namespace nimbrel {

namespace {
engine::Texture screenTexture(const std::string& name) {
    auto t = Assets::getScreenAtlas().texture(name);
    if (!t) throw std::runtime_error("screen atlas: no texture " + name);
    return *t;
}

// The stem is completed with 01, 03 and 02, in that order; if the atlas lacks one of them, the
// dialog's constructor throws.
std::shared_ptr<HoverButton> dialogButton(const std::string& stem, double x, double y) {
    auto b = std::make_shared<HoverButton>(screenTexture(stem + " 01"), "", screenTexture(stem + " 03"),
                                           screenTexture(stem + " 02"));
    b->setPosition(x, y);
    return b;
}
}  // namespace

ConfirmationScreen::ConfirmationScreen() {
    addChild(std::make_shared<engine::Image>(screenTexture("confirmation window/BCG")));
    confirm_ = dialogButton("confirmation window/Confirm", 385, 360);
    cancel_ = dialogButton("confirmation window/Cancel", 530, 360);
    addChild(confirm_);
    addChild(cancel_);
    // While not listening, a press goes no further than the dialog.
    addEventListener(engine::Event::TRIGGERED, [this](engine::Event& e) {
        if (!listening_) e.stopPropagation();
    });
    setVisible(false);
}

void ConfirmationScreen::activate() {
    setVisible(true);
    listening_ = true;
}

void ConfirmationScreen::deactivate() {
    setVisible(false);
    listening_ = false;
}

}  // namespace nimbrel
