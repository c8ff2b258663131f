#pragma once

#include "frame_loop.hpp"

namespace cloudhop {

// The game side of the frame loop: which screen gets events, what advances
// and what is drawn.
class Screens : public GamePoints {
public:
    Result<> Startup(SDL_Renderer* renderer) override;
    Result<> Event(const SDL_Event& event) override;
    bool Update(float delta) override;
    Result<> Draw() override;
    void Release() override;

private:
    SDL_Renderer* renderer_ = nullptr;
};

}  // namespace cloudhop
