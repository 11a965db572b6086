#pragma once
// Threads that the engine's work may be shared among. The engine starts
// none itself: whoever runs it gives them, or it works alone.
#include <functional>

namespace tvmplayer {

class Workers {
public:
    // How many tasks run at once, the calling thread's own included.
    virtual int Count() const = 0;
    // Starts task(0) to task(count - 1) on the other threads, as many at
    // once as there are, and returns at once. Task must last until Join,
    // which must follow before the next Start.
    virtual void Start(int count, const std::function<void(int)>& task) = 0;
    // Works on the tasks no thread has taken yet, and returns once every
    // one has ended.
    virtual void Join() = 0;

protected:
    ~Workers() = default;
};

}
