#pragma once
// SpotifyTokenStore: keeps the signed-in account's tokens across launches. No operation fails
// towards its caller: a store that cannot be read gives no tokens, one that cannot be written
// keeps nothing.
#include "spotify/SpotifyTokens.h"

#include <QCoroTask>

#include <optional>

namespace tw {

class SpotifyTokenStore {
public:
    virtual ~SpotifyTokenStore() = default;

    virtual std::optional<SpotifyTokens> load() = 0;
    virtual void save(const SpotifyTokens &tokens) = 0;
    virtual void clear() = 0;

    // The same for the main thread, where a slow store must not hold the caller up. Here they
    // run at once; a store that may block runs them on a thread of its own, in the order asked.
    virtual QCoro::Task<std::optional<SpotifyTokens>> loadInBackground() { co_return load(); }
    virtual void saveInBackground(const SpotifyTokens &tokens) { save(tokens); }
    virtual void clearInBackground() { clear(); }
    // Saves as saveInBackground does and says, once done, whether the save was written where
    // the next launch finds it.
    virtual QCoro::Task<bool> keepInBackground(SpotifyTokens tokens)
    {
        save(tokens);
        co_return true;
    }
};

// Keeps the tokens in memory only.
class InMemorySpotifyTokenStore : public SpotifyTokenStore {
public:
    explicit InMemorySpotifyTokenStore(std::optional<SpotifyTokens> tokens = std::nullopt)
        : tokens(std::move(tokens))
    {
    }

    std::optional<SpotifyTokens> load() override { return tokens; }
    void save(const SpotifyTokens &value) override { tokens = value; }
    void clear() override { tokens.reset(); }

    std::optional<SpotifyTokens> tokens;
};

} // namespace tw
