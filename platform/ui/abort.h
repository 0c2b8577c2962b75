#pragma once

namespace ui {

// The silent abort: thrown to abandon an operation after its message (if any) has been shown. It
// unwinds to the event loop, where the application's error handler swallows it without a word.
// It is deliberately not a std::exception, so that no handler that reports std::exception texts
// shows it by mistake; catch it by name where an operation must clean up and rethrow.
class Abort {};

}  // namespace ui
