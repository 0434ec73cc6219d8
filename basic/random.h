// The one pseudo-random generator of the process. RND draws from it,
// RANDOMIZE reseeds it, and every reading of the temperature sensor takes
// one number from it for its jitter, so all three share one sequence.
// Safe to use from any thread.
#pragma once

namespace vontra {

// The next number of the sequence, uniform in [0.0, 1.0).
double random_uniform();

// Restarts the sequence from a seed derived from `seed`: the same value
// always restarts the same sequence (RND with a negative argument).
void random_seed(double seed);

// Restarts the sequence from an unpredictable seed (RANDOMIZE, and the
// state the process starts with).
void random_seed_unpredictable();

}  // namespace vontra
