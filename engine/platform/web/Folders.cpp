#include "engine/platform/Folders.h"

namespace engine {

// The page's script mounts /data and packs /assets before main runs (web/page.js).
Folders platformFolders() {
    return Folders{"/assets", "/data", "/"};
}

}  // namespace engine
