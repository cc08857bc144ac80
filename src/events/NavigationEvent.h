#pragma once
// A request to change screens, sent by buttons and panels and handled by Game. It bubbles, so a
// request from anywhere inside Game reaches it.

#include <cstdint>
#include <string_view>

#include "engine/display/Event.h"

namespace nimbrel {

class NavigationEvent final : public engine::Event {
public:
    static constexpr std::string_view CHANGE_SCREEN = "changeScreen";

    struct Params {
        std::uint32_t id = 0;     // a navigation request of GameConstants
        bool isGameOver = false;  // given by the requests that leave a game
    };

    explicit NavigationEvent(Params params) : Event(std::string(CHANGE_SCREEN), true), params_(params) {}
    const Params& params() const { return params_; }

private:
    Params params_;
};

}  // namespace nimbrel
