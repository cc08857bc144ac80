/*
 * Walks a dotted path one name at a time, descending from this clip through child containers.
 */
#include "engine/overlay/OverlayClip.h"

namespace engine {

DisplayObject* OverlayClip::find(std::string_view path) const {
    const DisplayObjectContainer* at = this;
    DisplayObject* found = nullptr;
    while (true) {
        const std::size_t dot = path.find('.');
        const std::string_view name = path.substr(0, dot);
        // A part that is no container cannot have names after it; empty names, as in "a..b", find
        // nothing.
        if (!at || name.empty()) return nullptr;
        found = at->childByName(name);
        if (!found || dot == std::string_view::npos) return found;
        at = dynamic_cast<const DisplayObjectContainer*>(found);
        path.remove_prefix(dot + 1);
    }
}

}  // namespace engine
