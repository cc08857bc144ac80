/*
 * Keeps three switches the same in memory and in the local store: load fills both on a first run
 * and later copies the store into memory, while each setter changes memory first and then saves
 * through write.
 */
#include "src/PlayerSettings.h"

#include "src/Data.h"

namespace nimbrel {

bool PlayerSettings::load() {
    // This one key stands for all four: once it exists, load writes nothing, and a switch that
    // yields no bool falls back to true.
    if (!store_.has("isMusicOn")) {
        data_.isMusicOn = data_.isSFXOn = data_.isTutOn = true;
        data_.currentHighScore = 0;
        store_.set("isMusicOn", true);
        store_.set("isSFXOn", true);
        store_.set("isTutOn", true);
        store_.set("bestScore", 0.0);
        store_.flush();
        return true;
    }
    // A key of the wrong type reads as the first-run value: on.
    data_.isMusicOn = store_.getBool("isMusicOn").value_or(true);
    data_.isSFXOn = store_.getBool("isSFXOn").value_or(true);
    data_.isTutOn = store_.getBool("isTutOn").value_or(true);
    return false;
}

void PlayerSettings::write(std::string_view key, bool value) {
    store_.set(std::string(key), value);
    store_.flush();
}

void PlayerSettings::setMusicOn(bool on) {
    data_.isMusicOn = on;
    write("isMusicOn", on);
}

void PlayerSettings::setSFXOn(bool on) {
    data_.isSFXOn = on;
    write("isSFXOn", on);
}

void PlayerSettings::setTutOn(bool on) {
    data_.isTutOn = on;
    write("isTutOn", on);
}

void PlayerSettings::resetAll() {
    // Goes to the store directly, since write would flush after every key.
    store_.set("bestScore", std::string("0"));
    data_.isMusicOn = data_.isSFXOn = data_.isTutOn = true;
    store_.set("isMusicOn", true);
    store_.set("isSFXOn", true);
    store_.set("isTutOn", true);
    store_.flush();
}

}  // namespace nimbrel
