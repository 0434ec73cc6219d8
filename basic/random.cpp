/*
 * Draws and reseeds work on one 64-bit Mersenne Twister behind a mutex, made on first use, so a
 * reseed on one thread changes what the others draw next.
 */
#include "basic/random.h"

#include <bit>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

namespace vontra {

namespace {

std::uint64_t unpredictable_seed() {
    std::random_device entropy;
    std::uint64_t seed = (static_cast<std::uint64_t>(entropy()) << 32) ^ entropy();
    seed ^= static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed;
}

struct Generator {
    std::mutex mutex;
    std::mt19937_64 engine{unpredictable_seed()};
};

Generator& generator() {
    static Generator instance;
    return instance;
}

}  // namespace

double random_uniform() {
    Generator& g = generator();
    std::lock_guard<std::mutex> lock(g.mutex);
    // The top 53 bits give every double of [0, 1) on the 2^-53 grid.
    return static_cast<double>(g.engine() >> 11) * 0x1.0p-53;
}

void random_seed(double seed) {
    Generator& g = generator();
    std::lock_guard<std::mutex> lock(g.mutex);
    // -0.0 and 0.0 are the same number and give the same sequence.
    if (seed == 0.0) seed = 0.0;
    // Seeding from the bit pattern keeps fractional seeds apart: 0.25 and 0.75 start different
    // sequences, where a cast to an integer would make both 0.
    g.engine.seed(std::bit_cast<std::uint64_t>(seed));
}

void random_seed_unpredictable() {
    // The seed is gathered before the lock is taken, so a slow entropy source holds up no other
    // draw.
    std::uint64_t seed = unpredictable_seed();
    Generator& g = generator();
    std::lock_guard<std::mutex> lock(g.mutex);
    g.engine.seed(seed);
}

}  // namespace vontra
