#pragma once
// The three player settings and their mirror in the local settings store "ravenHighScore"
// (keys isMusicOn, isSFXOn, isTutOn, bestScore). Every write is flushed at once; a flush that
// fails leaves the setting in memory as set.

#include <string_view>

#include "engine/store/LocalStore.h"

namespace nimbrel {

class Data;

class PlayerSettings {
  public:
    static constexpr std::string_view STORE_NAME = "ravenHighScore";

    // The settings live in `data` (isMusicOn, isSFXOn, isTutOn) and in `store`.
    PlayerSettings(engine::LocalStore& store, Data& data) : store_(store), data_(data) {}

    // Start-up: on the first run (no isMusicOn key) all three settings become true, the score
    // to beat becomes 0 and the store gets all four keys; on later runs the three settings are
    // read from the store. Returns true on the first run.
    bool load();

    void setMusicOn(bool on);
    void setSFXOn(bool on);
    void setTutOn(bool on);
    // The options screen's confirmed reset: bestScore the text "0", all three settings true.
    void resetAll();

  private:
    void write(std::string_view key, bool value);
    engine::LocalStore& store_;
    Data& data_;
};

}  // namespace nimbrel
