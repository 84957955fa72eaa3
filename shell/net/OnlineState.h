#pragma once
// Whether the network is up, as the web helpers need to know it. The client
// keeps its online flag in its main window and lets the helpers read and
// refresh it through this interface; programs without that window (the
// updater, the player, tools) use COnlineFlag or pass no state at all.

#include <atomic>
#include <functional>

class IOnlineState {
public:
    // Asks whether the network is up, keeps the answer and returns it.
    virtual bool CheckNetwork() = 0;
    // The answer kept by the last check (not refreshed).
    virtual bool IsOnline() const = 0;

protected:
    ~IOnlineState() = default;
};

// The system's answer (IsNetworkAlive of sensapi.dll). True when the system
// cannot be asked: the request itself then tells.
bool IsSystemNetworkAlive();

// An online flag of its own, refreshed by a network check (the system's by
// default). Safe to check on one thread and read on another.
class COnlineFlag final : public IOnlineState {
public:
    using AliveCheck = std::function<bool()>;

    explicit COnlineFlag(AliveCheck check = &IsSystemNetworkAlive, bool initiallyOnline = true)
        : m_check(std::move(check)), m_online(initiallyOnline) {}

    bool CheckNetwork() override;
    bool IsOnline() const override { return m_online.load(); }
    void SetOnline(bool online) { m_online.store(online); }

private:
    AliveCheck m_check;
    std::atomic<bool> m_online;
};
