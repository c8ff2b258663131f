#include "screens.hpp"

namespace cloudhop {

Result<> Screens::Startup(SDL_Renderer* renderer) {
    renderer_ = renderer;
    return {};
}

Result<> Screens::Event(const SDL_Event&) { return {}; }

bool Screens::Update(float) { return true; }

Result<> Screens::Draw() { return {}; }

void Screens::Release() {}

}  // namespace cloudhop
