/*
 * Simulates players of three skill profiles trying a level, guided by a recorded route, to
 * estimate how often each clears it, how often they die and where novices die. RouteKnowledge
 * replays the route once so it can turn any body position into progress along it and a key to
 * press. Each Agent plays its own world from a queue of committed keys. It keeps a reaction's
 * worth of keys ahead, chooses the next move by simulating candidates on a copy that forgets
 * off-screen foes, and adds seeded timing and position errors to its jumps. SimulatePlayers shares
 * all runs among up to two threads and sums them per profile.
 */
#include "world/search/simulated_players.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

#include "world/base/commons.hpp"
#include "world/search/goal.hpp"

namespace cloudhop {
namespace {

constexpr std::uint8_t L = PlayerInput::Left;
constexpr std::uint8_t R = PlayerInput::Right;
constexpr std::uint8_t U = PlayerInput::Up;
constexpr std::uint8_t D = PlayerInput::Down;

// Progress of a dead or unplaced body; At and bestOf compare against it exactly.
constexpr double Never = -std::numeric_limits<double>::infinity();
// Converts horizontal pixel distances into walking steps, for At's distance and for a jump's
// position error.
constexpr double WalkPixelsPerStep = Player::WalkSpeed * StepSeconds;

// Deterministic for a seed on every machine: splitmix64, and normal
// deviates by Box-Muller.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // In (0, 1].
    double Uniform() { return (static_cast<double>(Next() >> 11) + 1) * 0x1.0p-53; }
    // Uses only the cosine deviate of each Box-Muller pair, so every call draws two uniforms.
    double Normal() {
        constexpr double Tau = 6.283185307179586;
        return std::sqrt(-2 * std::log(Uniform())) * std::cos(Tau * Uniform());
    }
    // A whole number of steps off, with the given spread.
    int Off(double spread) { return spread > 0 ? static_cast<int>(std::lround(Normal() * spread)) : 0; }

private:
    std::uint64_t state_;
};

// What the player knows of the way: the route's places, step by step, and
// how far along it a place is.
class RouteKnowledge {
public:
    // Replays the route on a copy of the start and stores one centre per route step, the start's
    // first, giving Inputs.size() + 1 places. While the player is dead, the last living centre is
    // repeated but no cell point is added, so At never matches a place recorded during a death.
    RouteKnowledge(const World& start, const Replay& route) : goal_(start.Tiles(), start.player().Body) {
        World world = start;
        float cx = Centre(world.player().Body).first;
        float cy = Centre(world.player().Body).second;
        places_.push_back({cx, cy});
        for (const PlayerInput input : route.Inputs) {
            world.Step(input);
            if (!world.player().IsDead()) std::tie(cx, cy) = Centre(world.player().Body);
            const auto index = static_cast<std::int32_t>(places_.size());
            places_.push_back({cx, cy});
            if (!world.player().IsDead()) points_.push_back({CellOf(cx), CellOf(cy), index});
        }
        // Sorted by cell and then by step, so At can find all points of one cell with a binary
        // search.
        std::ranges::sort(points_, [](const Point& a, const Point& b) {
            return std::tie(a.cellX, a.cellY, a.index) < std::tie(b.cellX, b.cellY, b.index);
        });
    }

    // How far along the way a body is, in the route's steps: the furthest
    // place of the route near it, less the distance to it. Far from every
    // place, far below any place on the way.
    double At(const PhysicsBody& body) const {
        // Returns the largest progress over the matching route points.
        const auto [cx, cy] = Centre(body);
        double best = Never;
        const std::int64_t column = CellOf(cx);
        const std::int64_t row = CellOf(cy);
        // Searches the 3 by 3 cells around the centre first, and widens to 5 by 5 only when
        // nothing was found.
        for (int reach = 1; reach <= 2 && best == Never; ++reach) {
            for (std::int64_t dx = -reach; dx <= reach; ++dx) {
                for (std::int64_t dy = -reach; dy <= reach; ++dy) {
                    const Point key{column + dx, row + dy, 0};
                    auto it = std::ranges::lower_bound(points_, key, [](const Point& a, const Point& b) {
                        return std::tie(a.cellX, a.cellY) < std::tie(b.cellX, b.cellY);
                    });
                    for (; it != points_.end() && it->cellX == key.cellX && it->cellY == key.cellY; ++it) {
                        const auto [px, py] = places_[static_cast<size_t>(it->index)];
                        // Distance in steps is the larger of the horizontal pixels over the
                        // walking speed and the vertical pixels in units of six. The first 8 steps
                        // of distance cost nothing, and each step beyond costs one step of
                        // progress: a place at step 300 seen 20 walking steps away gives 288.
                        const double off = std::max(std::abs(px - cx) / WalkPixelsPerStep, std::abs(py - cy) / 6.0);
                        // Near the way counts as on it.
                        const double along = it->index - std::max(0.0, off - 8);
                        best = std::max(best, along);
                    }
                }
            }
        }
        if (best != Never) return best;
        // Every on-route answer comes from a place within a few cells, so it lies far above
        // -1.0e6. The goal's step count then orders positions off the route by how close they are
        // to the exit.
        return -1.0e6 - goal_.From(body).steps;
    }

    // The key that walks the way on from a place `along` steps of it.
    std::uint8_t Toward(const PhysicsBody& body, double along) const {
        if (places_.empty()) return R;
        const float cx = Centre(body).first;
        // Clamps to a valid place; the large negative values At gives off the route land on the
        // start.
        const auto at = static_cast<size_t>(std::clamp(along, 0.0, static_cast<double>(places_.size() - 1)));
        // Looks 20, 60 and 120 route steps ahead and takes the first place more than 8 pixels to
        // either side. At step 100 with the centre at x 500, places at x 505 for step 120 and x
        // 530 for step 160 give Right.
        for (const size_t ahead : {20u, 60u, 120u}) {
            const float x = places_[std::min(places_.size() - 1, at + ahead)].first;
            if (x > cx + 8) return R;
            if (x < cx - 8) return L;
        }
        // At the way's end, the exit is near.
        return goal_.From(body).toward;
    }

    size_t Length() const { return places_.size(); }

private:
    // One living route step, indexing places_, filed under the cell of its centre.
    struct Point {
        std::int64_t cellX;
        std::int64_t cellY;
        std::int32_t index;
    };
    static std::pair<float, float> Centre(const PhysicsBody& b) { return {b.X + b.W / 2, b.Y + b.H / 2}; }
    // Floors before truncating, so negative coordinates fall in the cell to their left or above
    // rather than in cell 0.
    static std::int64_t CellOf(float v) { return TruncToInt64(std::floor(v / TileSize)); }

    Goal goal_;
    std::vector<std::pair<float, float>> places_;  // by step of the route, the start first
    std::vector<Point> points_;                    // by cell
};

// Where a simulated move ended.
struct Outcome {
    bool dead = false;
    bool won = false;
    double along = Never;
    int steps = 0;

    // Progress must beat `from` by more than 2 route steps, so standing still or jitter does not
    // count; a win always counts.
    bool Gains(double from) const { return won || (!dead && along > from + 2); }
    // Ranks a win above everything and a death below everything, for bestOf and for the jump
    // picks.
    double Value() const { return won ? std::numeric_limits<double>::infinity() : (dead ? Never : along); }
};

bool Settled(const Player& player) { return player.Body.OnGround || player.IsClimbing(); }

// A planned move: keys for a number of steps, then `tail` held until he
// stands or climbs again (at most `settle` steps).
struct Move {
    std::vector<PlayerInput> keys;
    PlayerInput tail;
    int settle = 0;
};

class Agent {
public:
    Agent(const PlayerProfile& profile, const RouteKnowledge& way, std::uint64_t seed, std::int64_t budget,
          std::int64_t stepLimit)
        : profile_(profile), way_(way), rng_(seed), budget_(budget), stepLimit_(stepLimit) {}

    using Run = SimulatedRun;

    // Each pass either ends the run or plays one step. While dead, the input stays empty and the
    // plan is dropped. Otherwise, going without progress for patienceSteps presses Retry; if not,
    // the plan's front key is played, and decide refills the plan once it holds no more than a
    // reaction's keys.
    Run Play(World world, const std::stop_token& stop, bool keepInputs) {
        Run run;
        double best = way_.At(world.player().Body);
        std::int64_t bestStep = 0;
        for (;;) {
            if (world.WonAtStep() > 0) {
                run.cleared = true;
                break;
            }
            // Stops after TriesCounted deaths or retries, or on a stop request, without marking
            // the run cut short.
            if (run.deaths >= TriesCounted || stop.stop_requested()) break;
            // spent_ counts planning steps as well as played ones, so the budget bounds all of a
            // run's work, while stepLimit bounds only the played steps.
            if (spent_ > budget_ || world.StepCount() > stepLimit_) {
                run.cutShort = true;
                break;
            }
            PlayerInput input;
            if (world.player().IsDead()) {
                plan_.clear();
            } else {
                const double along = way_.At(world.player().Body);
                // Progress must grow by more than one route step to reset the patience clock.
                if (along > best + 1) {
                    best = along;
                    bestStep = world.StepCount();
                }
                if (world.StepCount() - bestStep > profile_.patienceSteps) {
                    input.Bits = PlayerInput::Retry;
                    plan_.clear();
                } else {
                    watchForDanger(world);
                    if (static_cast<int>(plan_.size()) <= profile_.reactionSteps) decide(world);
                    input = plan_.front();
                    plan_.pop_front();
                }
            }
            const bool wasDead = world.player().IsDead();
            if (keepInputs) run.inputs.push_back(input);
            world.Step(input);
            ++spent_;
            const WorldEvents& events = world.Events();
            // A death counts once, on the step the player becomes dead. A retry also counts as a
            // death but records no cell.
            if ((events.Has(WorldEvent::Died) && !wasDead) || events.Has(WorldEvent::Retried)) {
                ++run.deaths;
                const PhysicsBody& p = world.player().Body;
                if (events.Has(WorldEvent::Died)) {
                    run.deathCells.emplace_back(TruncToInt64(std::floor((p.X + p.W / 2) / TileSize)),
                                                TruncToInt64(std::floor((p.Y + p.H / 2) / TileSize)));
                }
                plan_.clear();
            }
            if (events.Has(WorldEvent::Respawned) || events.Has(WorldEvent::Retried)) {
                // After a respawn or retry, progress is measured anew from where he now stands, so
                // patience runs from there.
                best = way_.At(world.player().Body);
                bestStep = world.StepCount();
            }
        }
        // A cleared run reports the step of its win.
        run.steps = world.WonAtStep() > 0 ? world.WonAtStep() : world.StepCount();
        return run;
    }

private:
    // What he sees: the level, and the foes on his screen.
    static World Seen(const World& world) {
        // A copy without the foes outside a screen-sized rectangle starting at the camera's left
        // edge. The real world keeps them, so a plan can run into a foe it never saw.
        World seen = world;
        const float left = world.CameraX();
        seen.ForgetFoesOutside(left, 0, left + LogicalWidth, LogicalHeight);
        return seen;
    }
    static bool AnyFoe(const World& world) {
        return !world.frogs().empty() || !world.snails().empty() || !world.bees().empty() || !world.slimes().empty() ||
               !world.fish().empty();
    }

    // Only a foe this near matters to the move under way.
    static bool FoeNear(const World& world) {
        const PhysicsBody& p = world.player().Body;
        bool near = false;
        const auto check = [&](const auto& foes) {
            for (const auto& foe : foes) {
                // Measured between body corners: within 5 tiles across and 4 tiles up or down.
                near = near || (std::abs(foe.Body.X - p.X) < 5 * TileSize && std::abs(foe.Body.Y - p.Y) < 4 * TileSize);
            }
        };
        check(world.frogs());
        check(world.snails());
        check(world.bees());
        check(world.slimes());
        check(world.fish());
        return near;
    }
    // The most planned keys a danger check replays.
    static constexpr int WatchSteps = 45;
    // Open ground is walked this many steps at a time, looking as far
    // again ahead.
    static constexpr int WalkSteps = 14;

    // Plays the keys on `world` itself, stopping at a win or death, then holds the tail until he
    // stands or climbs or `settle` steps pass. Callers that need the starting state again pass a
    // copy. Every step counts against the budget.
    Outcome simulate(World& world, const Move& move) {
        Outcome out;
        const auto stepOnce = [&](PlayerInput input) {
            world.Step(input);
            ++spent_;
            ++out.steps;
            if (world.WonAtStep() > 0) out.won = true;
            if (world.player().IsDead()) out.dead = true;
            return out.won || out.dead;
        };
        for (const PlayerInput input : move.keys) {
            if (stepOnce(input)) return finish(world, out);
        }
        for (int s = 0; s < move.settle && !Settled(world.player()); ++s) {
            if (stepOnce(move.tail)) break;
        }
        return finish(world, out);
    }
    Outcome finish(const World& world, Outcome out) const {
        // A dead outcome keeps `along` at Never.
        if (!out.dead) out.along = way_.At(world.player().Body);
        return out;
    }

    // A foe that comes into view can make the move under way deadly: seen,
    // he changes his mind, a reaction's time later.
    void watchForDanger(const World& world) {
        // Runs once every max(2, reactionSteps / 3) steps, which is every 7 steps for a reaction
        // of 22.
        if (++sinceWatch_ < std::max(2, profile_.reactionSteps / 3)) return;
        sinceWatch_ = 0;
        // A plan no longer than the reaction is about to be replanned by decide anyway.
        if (static_cast<int>(plan_.size()) <= profile_.reactionSteps) return;
        World seen = Seen(world);
        if (!FoeNear(seen)) return;
        int looked = 0;
        for (const PlayerInput input : plan_) {
            if (++looked > WatchSteps) return;
            seen.Step(input);
            ++spent_;
            if (seen.player().IsDead()) {
                // Keeps the keys already committed and drops the rest, so Play calls decide on the
                // next step.
                plan_.resize(static_cast<size_t>(profile_.reactionSteps));
                return;
            }
            if (seen.WonAtStep() > 0) return;
        }
    }

    // Plans what to do once the keys already on their way are played: he
    // cannot change those any more.
    void decide(const World& world) {
        // Only left and right carry over into the padding up to the reaction length; up and down
        // are not repeated.
        PlayerInput carry = plan_.empty() ? world.player().Input() : plan_.back();
        carry.Bits &= L | R;
        while (static_cast<int>(plan_.size()) < profile_.reactionSteps) plan_.push_back(carry);
        World seen = Seen(world);
        // Plays the committed keys on the seen copy to find where he will be when the new move
        // begins.
        for (const PlayerInput input : plan_) {
            seen.Step(input);
            ++spent_;
            if (seen.player().IsDead() || seen.WonAtStep() > 0) {
                // One more carry key lets Play pop a key and still call decide on the next step,
                // when the predicted death or win may look different.
                plan_.push_back(carry);
                return;
            }
        }
        const Player& p = seen.player();
        const double from = way_.At(p.Body);
        const std::uint8_t d = way_.Toward(p.Body, from);
        // In the air with no LateJumpSteps left, only steering is possible. With some left, the
        // ground choices apply, jumps included.
        if (p.IsClimbing()) {
            climbOn(seen, from, d);
        } else if (!p.Body.OnGround && p.LateJumpSteps() == 0) {
            steerInAir(seen, d);
        } else {
            onGround(seen, from, d);
        }
    }

    void append(PlayerInput input, int steps) {
        // Appends at least one step, even for a count of zero or less.
        plan_.insert(plan_.end(), static_cast<size_t>(std::max(steps, 1)), input);
    }

    // Picks the move that gets furthest, among those given.
    struct Choice {
        Move move;
        Outcome outcome;
    };
    // The first move is taken even if every move fails, and a tie keeps the earlier move, so the
    // order of `moves` is a preference.
    Choice bestOf(const World& from, std::initializer_list<Move> moves) {
        Choice best{{}, {}};
        best.outcome.along = Never;
        bool first = true;
        for (const Move& move : moves) {
            World world = from;
            const Outcome out = simulate(world, move);
            if (first || out.Value() > best.outcome.Value()) best = {move, out};
            first = false;
        }
        return best;
    }

    void climbOn(const World& seen, double from, std::uint8_t d) {
        const PlayerInput up{U}, down{D}, side{d}, upSide{static_cast<std::uint8_t>(U | d)};
        const Choice c = bestOf(
            seen,
            {Move{std::vector<PlayerInput>(12, up), {}, 40}, Move{std::vector<PlayerInput>(12, down), {}, 40},
             Move{std::vector<PlayerInput>(8, side), side, 40}, Move{std::vector<PlayerInput>(8, upSide), side, 40}});
        // If even the best of the four moves dies without gaining, he holds still for 8 steps.
        // Otherwise only the move's keys are queued, not its tail.
        if (!c.outcome.Gains(from) && c.outcome.dead) {
            append(PlayerInput{}, 8);
            return;
        }
        for (const PlayerInput input : c.move.keys) plan_.push_back(input);
    }

    void steerInAir(const World& seen, std::uint8_t d) {
        // When d is neither Left nor Right there is no away key, and `back` presses nothing.
        const auto away = static_cast<std::uint8_t>(d == R ? L : (d == L ? R : 0));
        const PlayerInput on{d}, off{}, back{away};
        const Choice c = bestOf(
            seen, {Move{std::vector<PlayerInput>(6, on), on, 90}, Move{std::vector<PlayerInput>(6, off), off, 90},
                   Move{std::vector<PlayerInput>(6, back), back, 90}});
        // Only the chosen tail key is queued, for 6 steps, so the choice comes up again soon.
        append(c.move.tail, 6);
    }

    void onGround(const World& seen, double from, std::uint8_t d) {
        const PlayerInput walk{d};
        // Open ground ahead: walk on, as long as a little further is safe
        // too.
        if (d != 0) {
            World world = seen;
            // If the first stretch gains, the second continues on the same world from where it
            // ended, with up to 60 steps to land. Only the first 14 steps are queued.
            const Outcome near = simulate(world, Move{std::vector<PlayerInput>(WalkSteps, walk), walk, 0});
            if (near.Gains(from) && !near.won) {
                const Outcome further = simulate(world, Move{std::vector<PlayerInput>(WalkSteps, walk), walk, 60});
                if (!further.dead) {
                    append(walk, WalkSteps);
                    return;
                }
            } else if (near.won) {
                append(walk, WalkSteps);
                return;
            }
        }
        // With no direction, or when walking on is not safe, a jump is chosen instead.
        chooseJump(seen, from, d);
    }

    // Jumps taken after walking on 0, 2, ... steps, held full or short: the
    // robust one that gets furthest, else a wait for a foe, else the best.
    void chooseJump(const World& seen, double from, std::uint8_t d) {
        constexpr int Grid = 2;
        constexpr int Takeoffs = 8;  // 0 to 14 steps of walking first
        constexpr int FullHold = 40;
        constexpr int ShortHold = 6;
        struct Jump {
            int walk;
            int hold;
            std::uint8_t air;
            Outcome outcome;
        };
        std::vector<Jump> jumps;
        // Leaves room for every push below (8 full, 8 short and 2 standing jumps), so the vector
        // never reallocates and `pick`, a pointer into it, stays valid.
        jumps.reserve(2 * Takeoffs + 4);
        const PlayerInput walk{d};
        // The places of the take-offs, walking on from here.
        std::vector<World> takeoffs{seen};
        // Builds take-off worlds every 2 walked steps, the current place first: up to 8 of them,
        // from 0 to 14 steps in. Building stops early at a death, a win, a climb, or a walk that
        // leaves the ground with no late jump left.
        while (d != 0 && static_cast<int>(takeoffs.size()) < Takeoffs) {
            World next = takeoffs.back();
            bool alive = true;
            for (int s = 0; s < Grid && alive; ++s) {
                next.Step(walk);
                ++spent_;
                alive = !next.player().IsDead() && next.WonAtStep() == 0;
            }
            const Player& p = next.player();
            if (!alive || (!p.Body.OnGround && p.LateJumpSteps() == 0) || p.IsClimbing()) break;
            takeoffs.push_back(std::move(next));
        }
        const auto tryHold = [&](int hold) {
            const auto jumpKeys = static_cast<std::uint8_t>(U | d);
            for (size_t t = 0; t < takeoffs.size(); ++t) {
                World world = takeoffs[t];
                // Holds Up with the direction for `hold` steps, then keeps walking until landing,
                // for up to 90 steps.
                Move move{std::vector<PlayerInput>(static_cast<size_t>(hold), PlayerInput{jumpKeys}), walk, 90};
                jumps.push_back({static_cast<int>(t) * Grid, hold, d, simulate(world, move)});
            }
        };
        // A gaining jump is robust when every tried jump of the same hold and direction whose
        // take-off is within cautionSteps also gains. When all 8 take-offs were tried, a
        // directional jump also needs walk + cautionSteps of at most 14. With cautionSteps 4,
        // take-offs after more than 10 steps are not robust, since untried ones lie within reach.
        const auto robust = [&](const Jump& j) {
            if (!j.outcome.Gains(from)) return false;
            for (const Jump& other : jumps) {
                if (other.hold != j.hold || other.air != j.air) continue;
                if (std::abs(other.walk - j.walk) > profile_.cautionSteps) continue;
                if (!other.outcome.Gains(from)) return false;
            }
            // Too near the end of the tried take-offs to know.
            return j.air == 0 || j.walk + profile_.cautionSteps <= (Takeoffs - 1) * Grid ||
                   static_cast<int>(takeoffs.size()) < Takeoffs;
        };
        const Jump* pick = nullptr;
        // Keeps the robust jump with the highest Value; `pick` stays null when no jump is robust.
        const auto pickRobust = [&] {
            for (const Jump& j : jumps) {
                if (robust(j) && (pick == nullptr || j.outcome.Value() > pick->outcome.Value())) pick = &j;
            }
        };
        // A full jump is what a player tries first; a short hop or a jump
        // on the spot only where no full jump will do.
        tryHold(FullHold);
        pickRobust();
        if (pick == nullptr) {
            tryHold(ShortHold);
            // Standing jumps have direction 0 and walk 0, so robust's last condition always holds
            // for them.
            for (const int hold : {FullHold, ShortHold}) {
                World world = seen;
                Move move{std::vector<PlayerInput>(static_cast<size_t>(hold), PlayerInput{U}), {}, 90};
                jumps.push_back({0, hold, 0, simulate(world, move)});
            }
            pickRobust();
        }
        // Climbing counts as a move too.
        const PlayerInput up{U};
        World climbWorld = seen;
        // Climbing wins only when 16 steps of Up end on a climb, gain ground and do at least as
        // well as the picked jump.
        const Outcome climb = simulate(climbWorld, Move{std::vector<PlayerInput>(16, up), {}, 0});
        if (climbWorld.player().IsClimbing() && climb.Gains(from) &&
            (pick == nullptr || climb.Value() >= pick->outcome.Value())) {
            append(up, 16);
            return;
        }
        if (pick == nullptr) {
            // Nothing safe enough: with a foe in view, wait for it to move.
            if (AnyFoe(seen) && waited_ < profile_.patienceSteps / 2) {
                // Each wait adds 8, so waiting stops once waited_ reaches half the patience.
                waited_ += 8;
                // Standing still, else stepping back, whichever is safe.
                const auto away = static_cast<std::uint8_t>(d == R ? L : (d == L ? R : 0));
                // Waiting only helps while the foe leaves him room.
                for (const PlayerInput keys : {PlayerInput{}, PlayerInput{away}}) {
                    World world = seen;
                    // A wait is kept only if 40 steps of it, plus up to 60 to land, leave him
                    // alive; standing still is tried before stepping back.
                    if (!simulate(world, Move{std::vector<PlayerInput>(40, keys), keys, 60}).dead) {
                        append(keys, 8);
                        return;
                    }
                }
            }
            // The jump most of whose neighbours land too.
            int bestRoom = -1;
            // For each gaining jump, counts the gaining jumps of the same hold and direction
            // within cautionSteps, itself included. The first gaining jump therefore always
            // replaces the initial -1, and ties go to the higher Value.
            for (const Jump& j : jumps) {
                if (!j.outcome.Gains(from)) continue;
                int room = 0;
                for (const Jump& other : jumps) {
                    room += other.hold == j.hold && other.air == j.air &&
                            std::abs(other.walk - j.walk) <= profile_.cautionSteps && other.outcome.Gains(from);
                }
                if (room > bestRoom || (room == bestRoom && j.outcome.Value() > pick->outcome.Value())) {
                    pick = &j;
                    bestRoom = room;
                }
            }
        }
        if (pick == nullptr) {
            // Nothing gets further: a short walk on, and look again.
            append(walk, 4);
            return;
        }
        // A taken jump ends any waiting. The take-off gets a normal error of timingErrorSteps,
        // plus positionErrorPixels converted into walking steps; neither error can make the walk
        // negative.
        waited_ = 0;
        // The player means this take-off and hold, and misses both a little.
        const int walkSteps = std::max(
            0, pick->walk + rng_.Off(profile_.timingErrorSteps) +
                   static_cast<int>(std::lround(rng_.Normal() * profile_.positionErrorPixels / WalkPixelsPerStep)));
        // A full hold is kept exactly; a short hop's hold gets the timing error and lasts at least
        // one step.
        const int hold =
            pick->hold == FullHold ? FullHold : std::max(1, pick->hold + rng_.Off(profile_.timingErrorSteps));
        if (pick->air != 0) append(walk, walkSteps);
        // The jump keys are held no longer than the simulated jump lasted, and the rest of the
        // flight presses only the direction. With 50 simulated steps and a hold of 6, that is 6
        // jump steps and then 44 steps of direction; with a hold of 40 and a 30-step jump, only 30
        // jump steps.
        append(PlayerInput{static_cast<std::uint8_t>(U | pick->air)}, std::min(hold, pick->outcome.steps));
        const int flight = pick->outcome.steps - hold;
        if (flight > 0) append(PlayerInput{pick->air}, flight);
    }

    // References to the caller's profile and route knowledge, which must outlive the agent.
    const PlayerProfile& profile_;
    const RouteKnowledge& way_;
    Rng rng_;
    std::int64_t budget_;
    std::int64_t stepLimit_;
    // Steps simulated so far, played and planned alike.
    std::int64_t spent_ = 0;
    // Keys already committed to, the next one at the front.
    std::deque<PlayerInput> plan_;
    int sinceWatch_ = 0;
    int waited_ = 0;
};

// A run may play each of its tries a few times slower than the route, and
// plan a few dozen steps for each step it plays.
std::pair<std::int64_t, std::int64_t> LimitsFor(const RouteKnowledge& way, std::int64_t stepBudget) {
    // Each try may take three times the route's length plus thirty seconds of steps, so a route of
    // 1000 places gives 3000 steps plus those seconds, times TriesCounted. Without a given budget,
    // the work may reach 40 times that play limit.
    const auto length = static_cast<std::int64_t>(way.Length());
    const std::int64_t stepLimit = TriesCounted * (3 * length + 30 * StepsPerSecond);
    return {stepLimit, stepBudget > 0 ? stepBudget : 40 * stepLimit};
}

// Derives a seed per profile and run from the options' seed alone, so results do not depend on
// which thread runs a job.
std::uint64_t SeedOf(std::uint64_t seed, int profile, int run) {
    return seed * 0x100000001b3ULL + static_cast<std::uint64_t>(profile) * 1000003 + static_cast<std::uint64_t>(run);
}

// Novice must come first: SimulatePlayers builds the death map from profile 0's runs.
constexpr std::array<PlayerProfile, ProfileCount> Profiles{{
    {"novice", 22, 6.0, 40.0, 0, 25 * StepsPerSecond},
    {"average", 16, 3.0, 16.0, 2, 40 * StepsPerSecond},
    {"expert", 12, 1.0, 4.0, 4, 60 * StepsPerSecond},
}};

}  // namespace

const std::array<PlayerProfile, ProfileCount>& PlayerProfiles() { return Profiles; }

int ProfileOutcome::ClearPercent() const {
    // Rounded to the nearest percent; with no runs, 0.
    return runs == 0 ? 0 : static_cast<int>(std::lround(100.0 * cleared / runs));
}

double ProfileOutcome::MeanDeaths() const { return runs == 0 ? 0 : static_cast<double>(deaths) / runs; }

double ProfileOutcome::MeanClearSeconds() const {
    // Averaged over cleared runs only.
    return cleared == 0 ? 0 : static_cast<double>(clearSteps) / cleared / StepsPerSecond;
}

std::vector<DeathCount> PlayersResult::Worst(size_t count) const {
    std::vector<DeathCount> worst = deathMap;
    // A stable sort keeps cells of equal count in the death map's own order, which is sorted by
    // cell.
    std::ranges::stable_sort(worst, [](const DeathCount& a, const DeathCount& b) { return a.count > b.count; });
    if (worst.size() > count) worst.resize(count);
    return worst;
}

int PlayersResult::NoviceDeaths() const {
    // Counts only the deaths the death map holds: novice deaths from the Died event, without
    // retries.
    int all = 0;
    for (const DeathCount& d : deathMap) all += d.count;
    return all;
}

int PlayersResult::CutShort() const {
    int all = 0;
    for (const ProfileOutcome& p : profiles) all += p.cutShort;
    return all;
}

PlayersResult SimulatePlayers(const World& start, const Replay& route, const PlayersOptions& options) {
    PlayersResult result;
    // A negative run count counts as none. Every profile reports the run count, even when nothing
    // is simulated.
    const int runs = std::max(0, options.runs);
    for (ProfileOutcome& p : result.profiles) p.runs = runs;
    if (route.Inputs.empty() || runs == 0) return result;
    const RouteKnowledge way(start, route);
    const auto [stepLimit, budget] = LimitsFor(way, options.stepBudget);

    const int total = runs * ProfileCount;
    // One slot per job, written only by the thread that ran that job, so no lock guards the
    // results.
    std::vector<Agent::Run> done(static_cast<size_t>(total));
    std::atomic<int> next{0};
    std::atomic<int> finished{0};
    std::mutex reporting;
    // The tile map caches its masks as it is asked: each thread asks its own.
    const auto work = [&](const World& own) {
        // Jobs are taken in order from a shared counter; job / runs gives the profile and job %
        // runs the run.
        for (int job = next++; job < total; job = next++) {
            if (options.stop.stop_requested()) return;
            const int profile = job / runs;
            const int run = job % runs;
            Agent agent(Profiles[static_cast<size_t>(profile)], way, SeedOf(options.seed, profile, run), budget,
                        stepLimit);
            done[static_cast<size_t>(job)] = agent.Play(own, options.stop, false);
            const int count = ++finished;
            if (options.progress) {
                // Progress calls are serialized and receive the count of finished jobs at that
                // moment.
                const std::scoped_lock lock(reporting);
                options.progress(count, total);
            }
        }
    };
    {
        // One or two threads: the calling thread works too, and each extra thread gets a world
        // with its own tile map.
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
        std::vector<std::jthread> pool;
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, start.WithOwnTiles());
        // The jthreads join when the block ends, before `done` is read.
        work(start);
    }
    // Jobs skipped after a stop leave default runs in `done`, which count as neither cleared nor
    // dead.
    if (options.stop.stop_requested()) result.gaveUp = true;

    std::vector<GridCell> noviceDeaths;
    for (int job = 0; job < total; ++job) {
        const Agent::Run& run = done[static_cast<size_t>(job)];
        ProfileOutcome& p = result.profiles[static_cast<size_t>(job / runs)];
        p.deaths += run.deaths;
        if (run.cutShort) ++p.cutShort;
        // A clear counts only when the run had fewer than TriesCounted deaths.
        if (run.cleared && run.deaths < TriesCounted) {
            ++p.cleared;
            p.clearSteps += run.steps;
        }
        if (job / runs == 0) noviceDeaths.insert(noviceDeaths.end(), run.deathCells.begin(), run.deathCells.end());
    }
    // Sorted so equal cells sit together, then counted in one pass.
    std::ranges::sort(noviceDeaths);
    for (const GridCell& cell : noviceDeaths) {
        if (result.deathMap.empty() || result.deathMap.back().cell != cell) result.deathMap.push_back({cell, 0});
        ++result.deathMap.back().count;
    }
    return result;
}

SimulatedRun PlaySimulated(const World& start, const Replay& route, const PlayerProfile& profile, std::uint64_t seed,
                           std::int64_t stepBudget) {
    // An empty route gives an empty run without any play.
    if (route.Inputs.empty()) return {};
    const RouteKnowledge way(start, route);
    const auto [stepLimit, budget] = LimitsFor(way, stepBudget);
    Agent agent(profile, way, seed, budget, stepLimit);
    // Keeps every input; the default-constructed stop token never stops the run.
    return agent.Play(start, {}, true);
}

std::string DescribeClearRates(const PlayersResult& result) {
    std::string out;
    // Profiles are joined by commas, such as "novice 40%, average 75%, expert 100%".
    for (int p = 0; p < ProfileCount; ++p) {
        if (p > 0) out += ", ";
        out += Sprintf("%s %d%%", Profiles[static_cast<size_t>(p)].name,
                       result.profiles[static_cast<size_t>(p)].ClearPercent());
    }
    return out;
}

}  // namespace cloudhop
