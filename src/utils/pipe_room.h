// How much a pipe can be handed at once: what the shell writes into one before any reader
// runs must fit whole, or the shell would wait for a reader that never comes.
#pragma once

#include <cstddef>

// Whether size bytes fit in the empty pipe whose write end is given, its capacity raised if
// need be, never beyond the largest the system gives a pipe.
bool kw_fits_in_pipe(int write_end, std::size_t size);
// The largest capacity a pipe may be given (the system's pipe-max-size), read once.
std::size_t kw_largest_pipe();
