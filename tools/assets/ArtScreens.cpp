// The screen atlas: menu screens, the confirmation dialog, pause and game-over
// panels and the tutorial buttons. Labels that no text field replaces (button
// captions, headings, the setting names) are part of the art.
#include <cmath>
#include <optional>
#include <utility>

#include "Art.h"
#include "Bird.h"
#include "Widgets.h"

namespace nimbrel::assets {

namespace {

const Rgba kInk = hex(0x2a2f4a);
const Rgba kPaper = hex(0xfff8ea);
const Rgba kBoard = hex(0x647f99);

// The menu backdrop: sky, hills and clouds, with an optional panel spanning x0..x1 (centred on
// what the screen puts on it) and a title centred over the panel.
struct PanelSpan {
    double x0 = 0, x1 = 0;
    double centre() const { return (x0 + x1) / 2; }
};

Image backdrop(const std::string& title, std::optional<PanelSpan> span) {
    Image img(1024, 768);
    Pen pen(img);
    pen.rect(0, 0, 1024, 768);
    pen.fillV(hex(0x7cc4f0), hex(0xd8f0c8), 0, 768);
    for (int i = 0; i < 9; ++i) {
        pen.circle(60 + i * 120, 740 + 30 * std::sin(i * 1.3), 110);
        pen.fill(hex(0x8fce6a, 0.8));
    }
    for (int i = 0; i < 5; ++i) {
        pen.ellipse(120 + i * 220, 90 + 40 * std::sin(i * 2.1), 90, 26);
        pen.fill(hex(0xffffff, 0.7));
    }
    if (span) panel(pen, span->x0, 100, span->x1 - span->x0, 590, kPaper);
    if (!title.empty())
        pen.text(title, span ? span->centre() : 512, 160, 52, hex(0xffffff), "Comfortaa", true, 8, kInk);
    return img;
}

// A slate board inset in a panel: dark enough for white text, light enough for black text
// (both better than 4:1), for screens whose texts come in either colour.
void board(Pen& pen, double x, double y, double w, double h) {
    pen.roundRect(x, y + 3, w, h, 18);
    pen.fill(hex(0xffffff, 0.55));
    pen.roundRect(x, y, w, h, 18);
    pen.fill(kBoard);
    pen.roundRect(x, y, w, h, 18);
    pen.stroke(kBoard.darker(0.3), 3);
    pen.roundRect(x + 8, y + 6, w - 16, 22, 11);
    pen.fill(hex(0xffffff, 0.08));
}

Image heading(int w, int h, const std::string& text, double size, const Rgba& fill = hex(0xffffff)) {
    Image img(w, h);
    Pen pen(img);
    pen.text(text, w / 2.0, h / 2.0, size, fill, "Comfortaa", true, 7, kInk);
    return img;
}

Image toggle(bool on, bool hover) {
    Image img(130, 64);
    Pen pen(img);
    const Rgba track = on ? hex(0x3fa860) : hex(0xb0b4bc);
    const Rgba c = hover ? track.lighter(0.2) : track;
    pen.roundRect(4, 8, 122, 50, 25);
    pen.fill(c.darker(0.45));
    pen.roundRect(4, 4, 122, 50, 25);
    pen.shape(c, 3);
    pen.text(on ? "ON" : "OFF", on ? 48 : 84, 30, 18, hex(0xffffff), "Comfortaa", true);
    pen.circle(on ? 98 : 32, 29, 20);
    pen.shape(hex(0xffffff), 3);
    return img;
}

void addHover(Atlas& atlas, const std::string& base, int w, int h, const std::string& label, const Rgba& c,
              double size = 0) {
    atlas.add(base + " 01", pillButton(w, h, label, c, ButtonState::Normal, size));
    atlas.add(base + " 02", pillButton(w, h, label, c, ButtonState::Hover, size));
    atlas.add(base + " 03", pillButton(w, h, label, c, ButtonState::Pressed, size));
}

void addRound(Atlas& atlas, const std::string& base, const std::string& sep, int size, const Rgba& c,
              void (*icon)(Pen&, double, const Rgba&)) {
    atlas.add(base + sep + "1", roundButton(size, c, ButtonState::Normal, icon));
    atlas.add(base + sep + "2", roundButton(size, c, ButtonState::Hover, icon));
    atlas.add(base + sep + "3", roundButton(size, c, ButtonState::Pressed, icon));
}

Image dimmedPanel(double x, double y, double w, double h, const std::string& title, double titleY) {
    Image img(1024, 768);
    Pen pen(img);
    pen.rect(0, 0, 1024, 768);
    pen.fill(hex(0x101522, 0.55));
    panel(pen, x, y, w, h, kPaper);
    if (!title.empty()) pen.text(title, x + w / 2, titleY, 44, hex(0xffffff), "Comfortaa", true, 8, kInk);
    return img;
}

}  // namespace

Atlas buildScreenAtlas() {
    Atlas atlas("ScreenImage", "ScreenXML");
    atlas.add("replaytutorial",
              pillButton(320, 46, "REPLAY TUTORIAL", hex(0x2f8fd8), ButtonState::Normal, 20));
    atlas.add("skipytutorial", pillButton(320, 46, "SKIP TUTORIAL", hex(0xf0782a), ButtonState::Normal, 20));

    // About, credits and high scores share one background: the panel is centred on the
    // headings, the texts and the score lines (x 512 to 525) and still holds the scroll bar
    // (to x 875); the texts stand on a board that both black lines and the player's white
    // line read on.
    {
        Image bg = backdrop("", PanelSpan{136, 904});
        Pen pen(bg);
        board(pen, 278, 220, 490, 412);
        atlas.add("about screen/BCG", std::move(bg));
    }
    atlas.add("about screen/About", heading(330, 76, "ABOUT", 50));
    atlas.add("about screen/credits", heading(340, 76, "CREDITS", 50));
    {
        Image track(22, 292);
        Pen pen(track);
        pen.roundRect(4, 2, 14, 288, 7);
        pen.shape(hex(0xd8cfbc), 2);
        atlas.add("about screen/01_mobile", std::move(track));
        Image thumb(22, 52);
        Pen tp(thumb);
        tp.roundRect(1, 1, 20, 50, 10);
        tp.shape(hex(0x2f8fd8), 2.5);
        atlas.add("about screen/scrollbar_mobile0001", std::move(thumb));
    }
    addRound(atlas, "about screen/Back", " 0", 96, hex(0xe8584a), iconBack);

    // Options.
    {
        // The toggles (x 550 to 680) and the buttons (centred on 520) fix the middle; the names
        // end 30 points before their toggles.
        Image bg = backdrop("OPTIONS", PanelSpan{215, 825});
        Pen pen(bg);
        const char* names[3] = {"MUSIC", "SOUND", "TUTORIAL"};
        for (int i = 0; i < 3; ++i) {
            const double y = 262 + i * 80;
            const double w = pen.textWidth(names[i], 30);
            pen.text(names[i], 520 - w / 2, y, 30, kInk, "Comfortaa", true);
        }
        atlas.add("option screen/BCG", std::move(bg));
    }
    atlas.add("option screen/ON 01", toggle(true, false));
    atlas.add("option screen/OFF 01", toggle(false, false));
    atlas.add("option screen/ON 02", toggle(true, true));
    atlas.add("option screen/OFF 02", toggle(false, true));
    addHover(atlas, "option screen/Credits", 270, 62, "CREDITS", hex(0x2f8fd8), 26);
    addHover(atlas, "option screen/Reset game", 340, 62, "RESET GAME", hex(0xf0782a), 26);
    addRound(atlas, "option screen/Back", " 0", 96, hex(0xe8584a), iconBack);

    // Confirmation dialog.
    {
        // Centred on the two buttons (x 385 to 665).
        Image bg = dimmedPanel(310, 200, 430, 260, "", 0);
        Pen pen(bg);
        pen.text("Reset all settings?", 525, 262, 30, kInk, "Comfortaa", true);
        pen.text("Music, sounds and the tutorial", 525, 305, 19, kInk.lighter(0.25), "Comfortaa", true);
        pen.text("will all be switched on again.", 525, 332, 19, kInk.lighter(0.25), "Comfortaa", true);
        atlas.add("confirmation window/BCG", std::move(bg));
    }
    addHover(atlas, "confirmation window/Confirm", 135, 58, "YES", hex(0x3fa860), 24);
    addHover(atlas, "confirmation window/Cancel", 135, 58, "NO", hex(0xe8584a), 24);

    // Pause screen.
    {
        // The buttons are centred on 512 and the toggles stand at x 550 to 680: each setting's
        // row starts with an icon as far left of 512 as the toggle ends right of it.
        Image bg = dimmedPanel(262, 70, 500, 560, "PAUSED", 150);
        Pen pen(bg);
        const char* names[2] = {"MUSIC", "SOUND"};
        for (int i = 0; i < 2; ++i) {
            const double y = 352 + i * 90;
            const double w = pen.textWidth(names[i], 30);
            pen.text(names[i], 520 - w / 2, y, 30, kInk, "Comfortaa", true);
            pen.save();
            pen.translate(362, y);
            (i == 0 ? iconNote : iconSpeaker)(pen, 18, kInk);
            pen.restore();
        }
        atlas.add("pause screen/BCG", std::move(bg));
    }
    addRound(atlas, "pause screen/Pause", " ", 72, hex(0x2f8fd8), iconPause);
    addRound(atlas, "pause screen/Play", " ", 110, hex(0x3fa860), iconPlay);

    // Game over.
    // The panel starts just above the title's lettering, which stands low in its texture
    // (placed at y 150) so that the score heading follows it closely.
    atlas.add("game over screen/bg", dimmedPanel(212, 205, 600, 405, "", 0));
    // Game over places its buttons at x 400 and 500, a pair centred on 496, and the pause
    // screen centres the Levels button on the stage. Each round button therefore stands in a
    // wider texture: Levels in the middle of 124 points (centred on the stage when centred,
    // on 462 at x 400), Restart 62 points into its own (on 562 at x 500), so the pair is
    // centred on the panel (512) with 16 points between the two.
    {
        const std::pair<const char*, ButtonState> states[3] = {
            {" 01", ButtonState::Normal}, {" 02", ButtonState::Hover}, {" 03", ButtonState::Pressed}};
        for (const auto& [suffix, state] : states) {
            Image levels(124, 84);
            blit(levels, roundButton(84, hex(0xe8584a), state, iconMenu), 20, 0);
            atlas.add(std::string("game over screen/Levels") + suffix, std::move(levels));
            Image restart(104, 84);
            blit(restart, roundButton(84, hex(0x3fa860), state, iconRestart), 20, 0);
            atlas.add(std::string("game over screen/Restart") + suffix, std::move(restart));
            Image pauseRestart(124, 92);
            blit(pauseRestart, roundButton(92, hex(0x2f8fd8), state, iconRestart), 16, 0);
            atlas.add(std::string("pause screen/Restart") + suffix, std::move(pauseRestart));
        }
    }
    {
        Image title(460, 150);
        Pen pen(title);
        pen.text("GAME OVER", 230, 118, 60, hex(0xffffff), "Comfortaa", true, 7, kInk);
        atlas.add("game over screen/GameOverText", std::move(title));
    }
    atlas.add("game over screen/score", heading(190, 46, "SCORE", 30, hex(0xffd24a)));
    atlas.add("game over screen/highScore", heading(480, 54, "NEW HIGHSCORE!", 34, hex(0xffd24a)));
    {
        Image mate(80, 70);
        Pen pen(mate);
        BirdPose q;
        q.cx = 34;
        q.cy = 38;
        q.fold = 1;
        q.wing = 30;
        pen.scale(0.42, 0.42);
        pen.translate(40, 10);
        drawBird(pen, BirdPose{q.cx * 2, q.cy * 2, 0, 30, 1, true, 0, 0, 0, 0, false, 0, 0}, mateColors());
        atlas.add("game over screen/mate", std::move(mate));
    }
    return atlas;
}

}  // namespace nimbrel::assets
