#pragma once

namespace framelift {

// Creates the application, runs the start-up sequence and the event loop.
int RunFramelift(int argc, char** argv);

} // namespace framelift
