#pragma once
// Threads that the engine's work may be shared among. The engine starts
// none itself: whoever runs it gives them, or it works alone.
#include <functional>

namespace tvmplayer {

class Workers {
public:
    // How many tasks run at once, the calling thread's own included.
    virtual int Count() const = 0;
    // Runs task(0) to task(count - 1), as many at once as there are
    // threads, and returns once every one has ended.
    virtual void Run(int count, const std::function<void(int)>& task) = 0;

protected:
    ~Workers() = default;
};

}
