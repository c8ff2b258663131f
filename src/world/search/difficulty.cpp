#include "world/search/difficulty.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "world/base/commons.hpp"
#include "world/search/softlock_search.hpp"

namespace cloudhop {
namespace {

// The neighbouring timings tried: the change of keys this many steps
// earlier or later, and (separately) the keys held this many steps longer
// or shorter.
constexpr int Shift = 8;
constexpr int Hold = 4;
// Runs with random late keys per move, each change up to LateSteps late.
constexpr int Trials = 24;
constexpr int LateSteps = 2;
// A run may take this much longer than the route to land.
constexpr int LandingSlack = 60;
// After landing the player must live this long: spikes on a narrow
// landing kill a step or two after touching down.
constexpr int LiveAfterLanding = 8;
// A drop without a jump shorter than this is a step down, not a move.
constexpr int ShortestDrop = 8;
// A move's risk is the share of its tries that fail, timing room and late
// keys counted alike. The risks add up over the route: a player who fails a
// move one time in RiskScale for each unit of risk meets the level's
// hardest stretch as often as its tight moves come.
constexpr double RiskScale = 6;
// The hardest move counts this many times over: one pixel-perfect jump
// makes a level hard however easy the rest is.
constexpr double HardestWeight = 3;

bool Supported(const Player& player) { return player.Body.OnGround || player.IsClimbing(); }

std::int64_t FeetRow(const PhysicsBody& p) { return TruncToInt64(std::floor((double{p.Y} + p.H - 1) / TileSize)); }
float CentreX(const PhysicsBody& p) { return p.X + p.W / 2; }

// A move of the route: the steps of its key change, take-off and landing
// (indices into the route's inputs), and where it lands.
struct Move {
    size_t change = 0;   // the last change of keys at or before the take-off
    size_t release = 0;  // the next change after it (or the route's end)
    size_t takeOff = 0;  // the first step that ends in the air
    size_t landing = 0;  // the first step after it that ends supported, or wins
    std::int64_t row = 0;
    GridCell from;
};

// Whether a run from `world` with `inputs` (from index 0 on) comes down
// as well as the move did, or reaches the exit: it must first stand, then
// leave the ground, then land no lower than the move's landing and stay
// alive a little, all before `deadline`. Landing shorter or further on the
// same floor is no failure: the player walks on from there.
bool Lands(World world, const std::vector<PlayerInput>& inputs, size_t deadline, const Move& move) {
    const float bottom = world.Tiles().BottomBound();
    int phase = Supported(world.player()) ? 1 : 0;
    int alive = -1;  // steps lived since landing where it should
    for (size_t i = 0; i < deadline; ++i) {
        world.Step(i < inputs.size() ? inputs[i] : PlayerInput{});
        if (world.WonAtStep() > 0) return true;
        const Player& player = world.player();
        if (player.IsDead() || (!player.IsClimbing() && player.Body.Y > bottom)) return false;
        if (alive >= 0) {
            if (++alive >= LiveAfterLanding) return true;
            continue;
        }
        const bool supported = Supported(player);
        if (phase == 0 && supported) phase = 1;
        if (phase == 1 && !supported) phase = 2;
        if (phase == 2 && supported) {
            if (FeetRow(player.Body) > move.row) return false;
            alive = 0;
        }
    }
    return false;
}

// Moves the inputs from `at` on by `by` steps: later by repeating the keys
// held before, earlier by dropping steps before `at` (none before `floor`).
void ShiftAt(std::vector<PlayerInput>& seq, size_t at, int by, size_t floor) {
    at = std::min(at, seq.size());
    if (by > 0) {
        const PlayerInput before = at > 0 ? seq[at - 1] : PlayerInput{};
        seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(at), static_cast<size_t>(by), before);
    } else if (by < 0) {
        const size_t n = std::min(static_cast<size_t>(-by), at > floor ? at - floor : 0);
        seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(at - n), seq.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// The same inputs with every change of keys from `from` to `to` made up to
// LateSteps late, at random.
std::vector<PlayerInput> Late(const std::vector<PlayerInput>& seq, size_t from, size_t to, SearchRandom& random) {
    std::vector<PlayerInput> out = seq;
    for (size_t k = std::max<size_t>(from, 1); k < std::min(to, seq.size()); ++k) {
        if (seq[k] == seq[k - 1]) continue;
        const auto late = static_cast<size_t>(random.Below(LateSteps + 1));
        for (size_t j = k; j < k + late && j < seq.size() && (j == k || seq[j] == seq[k]); ++j) out[j] = out[k - 1];
    }
    return out;
}

std::vector<Move> MovesOf(const World& start, const Replay& route) {
    const std::vector<PlayerInput>& inputs = route.Inputs;
    std::vector<Move> moves;
    World world = start;
    bool wasSupported = true;
    bool started = false;  // the drop from the spawn point is nobody's move
    GridCell lastStood{TruncToInt64(std::floor(CentreX(start.player().Body) / TileSize)),
                       FeetRow(start.player().Body)};
    std::optional<Move> open;
    bool jumped = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        world.Step(inputs[i]);
        const Player& player = world.player();
        const bool supported = Supported(player);
        const bool won = world.WonAtStep() > 0;
        if (player.IsDead()) {
            open.reset();  // a death on purpose (back to a flag) is no move to rate
            wasSupported = false;
            started = false;
            continue;
        }
        if (!supported && !won && wasSupported && started && !open) {
            Move move;
            move.takeOff = i;
            move.from = lastStood;
            size_t change = i;
            while (change > 0 && inputs[change] == inputs[change - 1]) --change;
            move.change = change;
            size_t release = change + 1;
            while (release < inputs.size() && inputs[release] == inputs[release - 1]) ++release;
            move.release = release;
            jumped = world.Events().Has(WorldEvent::Jumped);
            open = move;
        }
        if (open && (supported || won)) {
            open->landing = i;
            open->row = FeetRow(player.Body);
            if (jumped || won || i - open->takeOff >= ShortestDrop) moves.push_back(*open);
            open.reset();
        }
        if (supported) {
            started = true;
            lastStood = {TruncToInt64(std::floor(CentreX(player.Body) / TileSize)), FeetRow(player.Body)};
        }
        wasSupported = supported;
        if (won) break;
    }
    return moves;
}

// Rates a move into `out`; false when the route's own keys do not pass the
// test (a move cut short by a death on purpose, back to a flag), which is
// then no move to rate.
bool Rate(const World& base, size_t baseStep, const std::vector<PlayerInput>& inputs, std::uint64_t seed,
          const Move& move, MoveRoom& out) {
    const size_t deadline = move.landing - baseStep + Shift + Hold + LandingSlack;
    const size_t windowEnd = std::min(inputs.size(), move.landing + Shift + Hold + LandingSlack + 1);
    const std::vector<PlayerInput> window(inputs.begin() + static_cast<std::ptrdiff_t>(baseStep),
                                          inputs.begin() + static_cast<std::ptrdiff_t>(windowEnd));
    const size_t change = move.change - baseStep;
    const size_t release = move.release - baseStep;
    if (!Lands(base, window, deadline, move)) return false;
    int landed = 0, tried = 0;
    for (int shift = -Shift; shift <= Shift; ++shift) {
        std::vector<PlayerInput> seq = window;
        ShiftAt(seq, change, shift, 0);
        ++tried;
        if (Lands(base, seq, deadline, move)) ++landed;
    }
    for (int hold = -Hold; hold <= Hold; ++hold) {
        std::vector<PlayerInput> seq = window;
        ShiftAt(seq, release, hold, change + 1);
        ++tried;
        if (Lands(base, seq, deadline, move)) ++landed;
    }
    out.room = static_cast<double>(landed) / tried;
    SearchRandom random(seed);
    int survived = 0;
    const size_t lateFrom = change > Shift ? change - Shift : 0;
    for (int trial = 0; trial < Trials; ++trial) {
        if (Lands(base, Late(window, lateFrom, move.landing - baseStep + 1, random), deadline, move)) ++survived;
    }
    out.survival = static_cast<double>(survived) / Trials;
    return true;
}

}  // namespace

Difficulty RateRoute(const World& start, const Replay& route, std::stop_token stop) {
    Difficulty result;
    result.hardest.cell = {TruncToInt64(std::floor(CentreX(start.player().Body) / TileSize)),
                           FeetRow(start.player().Body)};
    const std::vector<Move> moves = MovesOf(start, route);
    if (moves.empty()) return result;
    // Each move is tried from a snapshot a little before its key change.
    std::map<size_t, std::vector<size_t>> byBase;
    for (size_t m = 0; m < moves.size(); ++m) {
        byBase[moves[m].change > Shift + 1 ? moves[m].change - Shift - 1 : 0].push_back(m);
    }
    std::vector<std::optional<MoveRoom>> rated(moves.size());
    World world = start;
    size_t stepped = 0;
    for (const auto& [base, list] : byBase) {
        while (stepped < base) world.Step(route.Inputs[stepped++]);
        for (const size_t m : list) {
            if (stop.stop_requested()) break;
            MoveRoom room;
            room.step = static_cast<std::int64_t>(moves[m].takeOff);
            room.cell = moves[m].from;
            if (Rate(world, base, route.Inputs, 0x9e3779b97f4a7c15ULL ^ (m + 1), moves[m], room)) rated[m] = room;
        }
    }
    for (const auto& room : rated) {
        if (room) result.moves.push_back(*room);
    }
    if (result.moves.empty()) return result;
    const auto riskOf = [](const MoveRoom& move) { return ((1 - move.room) + (1 - move.survival)) / 2; };
    double risk = 0;
    double worst = 0;
    const MoveRoom* hardest = &result.moves.front();
    for (const MoveRoom& move : result.moves) {
        risk += riskOf(move);
        worst = std::max(worst, riskOf(move));
        if (move.room < hardest->room || (move.room == hardest->room && move.survival < hardest->survival)) {
            hardest = &move;
        }
    }
    result.hardest = *hardest;
    // The chance that such a player fails at least once on the route; any
    // risk at all scores above a walk.
    risk += (HardestWeight - 1) * worst;
    const double score = 100 * (1 - std::exp(-risk / RiskScale));
    result.score = static_cast<int>(std::ceil(std::clamp(score, 0.0, 100.0)));
    return result;
}

}  // namespace cloudhop
