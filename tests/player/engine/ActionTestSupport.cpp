/*
 * Builds action bytes and movies for engine tests. Set, Invoke and CallByName append member writes
 * and calls, pushing their arguments last first under a count. MovieOf lays each action block into
 * a frame of its own. RunActions loads a one-frame movie of such actions into a fresh player and
 * returns the recorder's lines.
 */
#include "ActionTestSupport.h"

#include <iterator>

namespace actiontest {

SwfActions& Set(SwfActions& actions, const char* target, const char* name, SwfValue value)
{
    return actions.Push({target}).Op(GetVariable).Push({name, value}).Op(SetMember);
}

namespace {

void PushArguments(SwfActions& actions, std::initializer_list<SwfValue> arguments)
{
    // The last argument goes first, so the first ends just under the count: {"a", 3} pushes 3,
    // "a", 2.
    for (auto argument = std::rbegin(arguments); argument != std::rend(arguments); ++argument)
        actions.Push({*argument});
    actions.Push({static_cast<int>(arguments.size())});
}

}

SwfActions& Invoke(SwfActions& actions, const char* target, const char* method, std::initializer_list<SwfValue> arguments)
{
    PushArguments(actions, arguments);
    return actions.Push({target}).Op(GetVariable).Push({method}).Op(CallMethod).Op(Pop);
}

SwfActions& CallByName(SwfActions& actions, const char* function, std::initializer_list<SwfValue> arguments)
{
    PushArguments(actions, arguments);
    return actions.Push({function}).Op(CallFunction).Op(Pop);
}

Bytes MovieOf(uint8_t version, const std::vector<Bytes>& frames, const std::vector<std::string>& labels)
{
    tvmtest::SwfTags tags;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Labels may be fewer than frames, and an empty one adds no label.
        if (i < labels.size() && !labels[i].empty())
            tags.Label(labels[i]);
        if (!frames[i].empty())
            tags.DoAction(frames[i]);
        tags.ShowFrame();
    }
    tvmtest::SwfMovie movie;
    movie.version = version;
    movie.frameCount = static_cast<uint16_t>(frames.size());
    movie.tags = tags.End().Take();
    return tvmtest::MakeSwf(movie);
}

std::string RunActions(uint8_t version, const Bytes& actions)
{
    TestClock clock;
    Recorder recorder;
    tvmplayer::MoviePlayer player(clock);
    player.SetScriptEvents(recorder);
    player.Load(MovieOf(version, {actions}));
    return recorder.Joined();
}

}
