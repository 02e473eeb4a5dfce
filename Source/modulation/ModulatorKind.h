#pragma once

#include <tuple>
#include <type_traits>

namespace Ovlo
{
/** The kinds of modulator, in the order the state, the page's list and the routing sum them. */
enum class ModulatorKind
{
    lfo,
    envelopeFollower,
    stepSequencer,
    mseg
};

/** One saved setting of a modulator's configuration: its key in the state object, the member
    that holds it, and the value a state without the key gives it. Exactly one member pointer is
    set. */
template <typename Config>
struct ConfigField
{
    const char* key;
    int Config::*whole = nullptr;
    float Config::*number = nullptr;
    bool Config::*flag = nullptr;
    double missing = 0.0;
};

template <typename Config>
constexpr ConfigField<Config> field (const char* key, int Config::*member, double missing = 0.0)
{
    return { key, member, nullptr, nullptr, missing };
}

template <typename Config>
constexpr ConfigField<Config> field (const char* key, float Config::*member, double missing = 0.0)
{
    return { key, nullptr, member, nullptr, missing };
}

template <typename Config>
constexpr ConfigField<Config> field (const char* key, bool Config::*member, bool missing = false)
{
    return { key, nullptr, nullptr, member, missing ? 1.0 : 0.0 };
}

/** What every kind of modulator declares (see kinds/): its configuration, its running record
    (the runner) and what the page reads of it. The empty steps here are those most kinds take
    as they are; a kind replaces any of them by declaring its own. */
template <typename ConfigType, typename RunnerType, typename ReadoutType, ModulatorKind kindValue>
struct ModulatorKindBase
{
    using Config = ConfigType;
    using Runner = RunnerType;
    using Readout = ReadoutType;
    static constexpr ModulatorKind kind = kindValue;
    /** Drawn between -1 and 1 on the page rather than 0 to 1. */
    static constexpr bool bipolar = false;
    /** Advanced by the engine's tick (an envelope follower runs on the audio instead). */
    static constexpr bool ticks = true;

    static Config makeDefault() { return {}; }
    /** Content saved after the fields and before "targets" (a list of steps or points). */
    template <typename Object>
    static void writeContent (const Config&, Object&)
    {
    }
    template <typename Value>
    static void readContent (const Value&, Config&)
    {
    }

    static void build (Runner& runner, const Config& config, double, int)
    {
        runner.applyConfig (config);
    }
    /** For a new rate or block size. */
    static void prepare (Runner&, double, int) {}
};

/** A fixed list of modulator kinds (see ModulatorKinds.h), walked in order at compile time. */
template <typename... Kinds>
struct ModulatorKindList
{
    /** Calls `function (std::type_identity<Kind>{})` for every kind in order. */
    template <typename Function>
    static void forEach (Function&& function)
    {
        (function (std::type_identity<Kinds> {}), ...);
    }

    /** `std::tuple<Each<Kind>...>`: one member per kind. */
    template <template <typename> class Each>
    using Tuple = std::tuple<Each<Kinds>...>;
};

} // namespace Ovlo
