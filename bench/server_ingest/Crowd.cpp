#include "Crowd.h"

#include "Waiting.h"

namespace ingest {
namespace {

constexpr unsigned kBuildThreads = 6;

}  // namespace

Crowd::Crowd(IoThreads& io, std::shared_ptr<const GameProtocol> protocol,
             const std::vector<LoginOutcome>& logins, const std::vector<const ServerAddress*>& addresses,
             std::size_t recordsPerPlayer, std::size_t prebuilt) {
    std::vector<RecordBodies> bodies;
    for (std::size_t i = 0; i < logins.size(); ++i)
        bodies.emplace_back(protocol, logins[i].apiKey, static_cast<std::int64_t>(i) * kIdsPerPlayer,
                            recordsPerPlayer);
    std::vector<RecordBodies*> toBuild;
    for (std::size_t i = 0; i < logins.size(); ++i)
        if (logins[i].result == LoginResult::Accepted) toBuild.push_back(&bodies[i]);
    prebuildAll(toBuild, prebuilt, kBuildThreads);
    for (std::size_t i = 0; i < logins.size(); ++i) {
        Member m;
        if (logins[i].result == LoginResult::Accepted)
            m.sender = std::make_shared<RecordSender>(io.context(), *addresses[i % addresses.size()],
                                                      std::move(bodies[i]), live_);
        else
            m.absent.records = recordsPerPlayer;
        members_.push_back(std::move(m));
    }
}

std::size_t Crowd::loggedIn() const {
    std::size_t n = 0;
    for (const auto& m : members_)
        if (m.sender) ++n;
    return n;
}

std::size_t Crowd::connect(Clock::time_point deadline) {
    for (const auto& m : members_)
        if (m.sender) m.sender->connect();
    const std::size_t want = loggedIn();
    waitUntil(deadline, [&] { return live_->connected.load() >= want; });
    return live_->connected.load();
}

void Crowd::start(const SendPlan& plan, Clock::duration spread) {
    const auto n = static_cast<long>(members_.size());
    for (long i = 0; i < n; ++i) {
        SendPlan own = plan;
        if (plan.paced() && n > 0) {
            own.start += spread * i / n;
            own.lastSend += spread * i / n;
        }
        auto& m = members_[static_cast<std::size_t>(i)];
        if (m.sender)
            m.sender->start(own);
        else
            m.absent.plan = own;
    }
}

std::vector<SendTally> Crowd::tallies() const {
    std::vector<SendTally> out;
    for (const auto& m : members_)
        out.push_back(m.sender ? m.sender->tally() : m.absent);
    return out;
}

}  // namespace ingest
