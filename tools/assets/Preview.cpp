/*
 * Composes two check pictures from the finished atlases. A Scene couples a 1024 x 768 frame with
 * lookups by atlas descriptor and texture name, and places a picture either by its top-left corner
 * or by its body's anchor. writeScenePreview paints a game frame from back to front, so the order
 * of its calls decides what covers what, then lays out the tree and house parts on a second sheet.
 * It returns the combined size of both PNG files.
 */
#include "Preview.h"

#include <stdexcept>

namespace nimbrel::assets {

namespace {

class Scene final {
  public:
    // Only references to the atlas map and the bodies are kept, so both must outlive the Scene.
    Scene(const std::map<std::string, const Atlas*>& atlases, const BodyLibrary& bodies)
        : atlases_(atlases), bodies_(bodies), frame_(1024, 768) {}

    // A missing atlas or texture throws with its name, so a renamed picture stops the preview
    // instead of leaving a hole. The returned image still belongs to the atlas.
    const Image& tex(const std::string& atlas, const std::string& name) const {
        const auto it = atlases_.find(atlas);
        if (it == atlases_.end()) throw std::runtime_error("preview: no atlas " + atlas);
        const auto t = it->second->textures().find(name);
        if (t == it->second->textures().end()) throw std::runtime_error("preview: no texture " + name);
        return t->second;
    }
    void at(const std::string& atlas, const std::string& name, double x, double y, double alpha = 1) {
        blit(frame_, tex(atlas, name), x, y, 1.0, alpha);
    }
    // After the flip the picture grows leftwards from x, so x is its right edge: at 710, a picture
    // 100 wide would cover 610 to 710.
    void mirrored(const std::string& atlas, const std::string& name, double x, double y) {
        Pen pen(frame_);
        pen.translate(x, y);
        pen.scale(-1, 1);
        cairo_set_source_surface(pen.cr(), tex(atlas, name).surface(), 0, 0);
        cairo_paint(pen.cr());
    }
    // A body's graphic placed as the game places it: its centroid at (cx, cy).
    void body(const std::string& bodyName, const std::string& atlas, const std::string& name, double cx,
              double cy) {
        // The anchor is subtracted to get the top-left corner: with an anchor of (40, 60), a
        // centre of (300, 450) draws at (260, 390).
        const Pt a = bodies_.get(bodyName).anchor();
        at(atlas, name, cx - a.x, cy - a.y);
    }
    int heightOf(const std::string& atlas, const std::string& name) const {
        return tex(atlas, name).height();
    }
    Image& frame() { return frame_; }

  private:
    const std::map<std::string, const Atlas*>& atlases_;
    const BodyLibrary& bodies_;
    Image frame_;
};

}  // namespace

std::uintmax_t writeScenePreview(const std::map<std::string, const Atlas*>& atlases,
                                 const BodyLibrary& bodies, const std::filesystem::path& billboardDir,
                                 const std::filesystem::path& file) {
    Scene s(atlases, bodies);
    s.at("Layer2XML", "sky_background", 0, 0);
    s.at("Layer4XML", "sun", 680, -70);
    s.at("Layer4XML", "cloud_2-1", 380, 50);
    s.at("Layer3XML2", "01_city", 0, 0);
    // Tiles are 512 wide but step by 511, so neighbours overlap by one pixel and no seam shows.
    // The height of tile 01 sets the top edge for all four.
    for (int i = 0; i < 4; ++i) {
        s.at("Layer4XML", "grass field/0" + std::to_string(i + 1), i * 511,
             768 - s.heightOf("Layer4XML", "grass field/01"));
    }
    // The first tree of every game (variant 2, static), a house and a billboard with its mate.
    s.body("tree_02_branch", "ObstacleXML", "tree/tree_02_branch", 15, 445);
    s.body("tree_02", "ObstacleXML", "tree/tree_02_trunk", 50, 580);
    // The same placement as variant 1 in the roof and houseY tables below: landing 10 to the left
    // at 372, house at 530. Change them together.
    s.body("house_01_landing", "ObstacleXML", "house/house_01_landing", 560 - 10, 372);
    s.body("house_01", "ObstacleXML", "house/house_01_obstacle", 560, 530);
    s.body("Thermal", "Layer4XML", "Thermal_v1_R_00010001", 300, 450);
    s.body("billboad_landing", "ObstacleXML", "billboard/billboad_landing", 869, 362);
    // The board's centre is 845 minus its height, so a taller picture moves up; a height of 300
    // gives 545.
    const double bbH = s.heightOf("ObstacleXML", "billboard/billboad_obstacle");
    s.body("billboad_obstacle1", "ObstacleXML", "billboard/billboad_obstacle", 870, 845 - bbH);
    {
        // The poster starts from the board's own top-left corner, worked out as body() does, and
        // is then inset by 9 and 33.
        const Pt a = bodies.get("billboad_obstacle1").anchor();
        Image poster(1, 1);
        cairo_surface_t* p =
            cairo_image_surface_create_from_png((billboardDir / "billboad_poster12.png").c_str());
        // Cairo reports a failed load through the status of the surface, not a null pointer. A
        // poster that cannot be read is left out, and the surface is destroyed either way.
        if (cairo_surface_status(p) == CAIRO_STATUS_SUCCESS) {
            Pen pen(s.frame());
            cairo_set_source_surface(pen.cr(), p, 870 - a.x + 9, 845 - bbH - a.y + 33);
            cairo_paint(pen.cr());
        }
        cairo_surface_destroy(p);
    }
    // The body name only supplies the anchor; the texture is chosen separately, so the two names
    // may differ.
    s.body("raven_hop_v2_L_0001", "ObstacleXML", "mate_hop_v3_R_0001", 870, 340);
    s.body("bush_03", "ObstacleXML", "bush/bush_03", 330, 845 - 260 + 15);
    s.body("Cat", "RavenXML", "Stalk/CatStalk_v1_R_00010003", 420, 650);
    s.body("carrion_2", "ObstacleXML", "carrion_2", 700, 655);
    s.body("mousewalk01", "ObstacleXML", "mousewalk010001", 560, 652);
    s.body("ButterflyFlap_v1_R_001", "ObstacleXML", "ButterflyFlap_v1_R_0010001", 640, 300);
    // Five tiles, 256 wide and 255 apart, reach past the right edge, and 668 plus their height of
    // 100 meets the bottom. Drawn here, they cover the feet of anything lower than 668.
    for (int i = 0; i < 5; ++i)
        s.at("RavenXML", "grass_0" + std::to_string(i + 1), i * 255, 668);
    // HUD (the score layer sits 50 points up), wind gauge, controls and the raven.
    s.at("Layer4XML", "black/bcg", (1024 - 580) / 2.0, -30);
    s.at("Layer4XML", "black/energy_frame", 300, 40);
    s.at("Layer4XML", "black/energy_bar", 306, 45);
    s.at("Layer4XML", "black/label_energy", (1024 - 96) / 2.0 - 20, 50);
    s.at("Layer4XML", "Gage/text", 550, 15);
    s.at("Layer4XML", "Gage/Bar_0001", 560, 30);
    s.at("Layer4XML", "Gage/Needle", 610, 30);
    s.at("Layer4XML", "black/mate_icon", 410, 15);
    s.at("Layer4XML", "blue/wind_indicator", 330, 710);
    // Its right edge is at 710, facing the unflipped copy that starts at 330. The mask and frame
    // follow so that they lie over both.
    s.mirrored("Layer4XML", "blue/wind_indicator", 710, 710);
    s.at("Layer4XML", "blue/wind_mask", 332, 703);
    s.at("Layer4XML", "blue/wind_frame", 325, 700);
    s.at("Layer4XML", "blue/bcg", 955 - 65, 10);
    s.at("Layer4XML", "blue/bcg", 3, 10);
    s.at("Layer4XML", "ui/1_0001", -20, 0);
    s.at("Layer4XML", "ui/2_0001", 955 - 65, 10);
    s.at("Layer4XML", "ui/3_0004", 955 - 65, 210);
    s.at("Layer4XML", "ui/4_0002", 955 - 65, 430);
    s.at("ScreenXML", "pause screen/Pause 1", 25, 15);
    s.body("raven_fly_0001", "RavenXML", "FLIGHT/raven_fly_0011", 180, 360);
    s.frame().writePng(file);
    std::uintmax_t bytes = std::filesystem::file_size(file);

    // Every two-part obstacle assembled as the spawner places it, side by side.
    Scene parts(atlases, bodies);
    {
        Pen pen(parts.frame());
        pen.rect(0, 0, 1024, 768);
        pen.fillV(hex(0x9fd0f0), hex(0xe8f4fa), 0, 688);
    }
    // Offsets of each branch centre from its trunk centre. Variant 1 has its trunk at (170, 320),
    // so its branch goes to (235, 145).
    const double treeBranch[3][2] = {{65, -175}, {-15, -135}, {-40, -95}};
    for (int v = 1; v <= 3; ++v) {
        const double x = 40 + (v - 1) * 330.0, y = 260;
        const std::string n = "tree_0" + std::to_string(v);
        parts.body(n + "_branch", "ObstacleXML", "tree/" + n + "_branch", x + 130 + treeBranch[v - 1][0],
                   580 - y + treeBranch[v - 1][1]);
        parts.body(n, "ObstacleXML", "tree/" + n + "_trunk", x + 130, 580 - y);
    }
    const double houseY[5] = {530, 530, 570, 530, 580};
    // The first number is an offset from the house centre, but the second is an absolute height in
    // the frame, like houseY.
    const double roof[5][2] = {{-10, 372}, {-1, 351}, {0, 444}, {0, 386}, {-29, 461}};
    for (int v = 1; v <= 5; ++v) {
        const double x = 110 + (v - 1) * 200.0, scale = 0.45;
        Image one(1024, 768);
        // Each house is assembled at full size in its own transparent frame, so both parts shrink
        // together and neighbouring houses are not painted over.
        Scene single(atlases, bodies);
        const std::string n = "house_0" + std::to_string(v);
        single.body(n + "_landing", "ObstacleXML", "house/" + n + "_landing", 512 + roof[v - 1][0],
                    roof[v - 1][1]);
        single.body(n, "ObstacleXML", "house/" + n + "_obstacle", 512, houseY[v - 1]);
        // Subtracting 512 * 0.45 puts the house centre at x, which runs from 110 to 910. Row 688
        // of the small frame lands at 758, ten pixels above the bottom.
        blit(parts.frame(), single.frame(), x - 512 * scale, 768 - 688 * scale - 10, scale);
    }
    const auto partsFile = file.parent_path() / "Parts.png";
    parts.frame().writePng(partsFile);
    return bytes + std::filesystem::file_size(partsFile);
}

}  // namespace nimbrel::assets
