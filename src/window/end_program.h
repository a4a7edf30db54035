#pragma once

#include <functional>

namespace vemu {

// Ends the program at once with the given exit status: a key or a mouse
// button on the saver window, Set or Cancel in the dialog, a host's window
// that is gone. No handler of any window runs afterwards and nothing is saved
// on the way out. Windows take one of these so that tests can record the end
// instead of living through it.
using EndProgram = std::function<void(int status)>;

// The real ending: the process ends here, without flushing or unwinding.
[[noreturn]] void end_process(int status);

}  // namespace vemu
