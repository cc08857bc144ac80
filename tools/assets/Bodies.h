// The body-outline library as the generator reads it (content/Bodies.xml).
//
// File format (documented at the top of the file as well):
//   <bodies>
//     <body name="tree_01" atlas="ObstacleXML" texture="tree/tree_01_trunk">
//       <polygon>x,y x,y ...</polygon>          one convex piece, art pixels, y down
//       <circle x="57" y="46" radius="44.1"/>   or one circle
//     </body>
//   </bodies>
// The generator uses the outlines to size and place art, so that every outline lies
// over what is drawn, and copies the file unchanged to <assets>/Bodies.xml.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Canvas.h"

namespace nimbrel::assets {

struct Circle {
    double x = 0, y = 0, radius = 0;
};

struct BodyOutline {
    std::string name, atlas, texture;
    std::vector<Poly> polygons;
    std::vector<Circle> circles;

    // Area-weighted centroid of all pieces (the body's anchor), as engine::centroidOf gives it.
    Pt anchor() const;
    // Smallest rectangle holding every vertex (a circle counts by its bounding box).
    void extent(double& x0, double& y0, double& x1, double& y1) const;
};

class BodyLibrary final {
  public:
    // Reads and checks the file; throws std::runtime_error with the reason on bad input.
    static BodyLibrary load(const std::filesystem::path& file);

    const BodyOutline& get(const std::string& name) const;
    const std::map<std::string, BodyOutline>& all() const { return bodies_; }

  private:
    std::map<std::string, BodyOutline> bodies_;
};

}  // namespace nimbrel::assets
