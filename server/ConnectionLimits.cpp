/*
 * Counts open connections in all and per address under one mutex. admit() raises both counts and
 * hands out a Slot, whose destructor lowers them again through release().
 */
#include "server/ConnectionLimits.h"

namespace nimbrel::server {

ConnectionLimits::Slot::~Slot() {
    // A Slot that was moved from has a null limits_ and gives nothing back, so each place is
    // returned once.
    if (limits_) limits_->release(address_);
}

ConnectionLimits::ConnectionLimits(std::size_t maxInAll, std::size_t maxPerAddress)
    : maxInAll_(maxInAll), maxPerAddress_(maxPerAddress) {}

ConnectionLimits::Admission ConnectionLimits::admit(const std::string& address) {
    const std::lock_guard lock(mutex_);
    if (open_ >= maxInAll_) return {std::nullopt, Refusal::TooManyInAll};
    auto& mine = perAddress_[address];
    if (mine >= maxPerAddress_) return {std::nullopt, Refusal::TooManyFromAddress};
    ++mine;
    ++open_;
    // The temporary Slot is emptied by the move into the optional; otherwise its destructor would
    // call release() and lock the mutex held here. The refusal means nothing when a slot is
    // present.
    return {Slot(*this, address), Refusal::TooManyInAll};
}

void ConnectionLimits::release(const std::string& address) {
    const std::lock_guard lock(mutex_);
    --open_;
    const auto it = perAddress_.find(address);
    // Dropping the entry with its last connection keeps the map from growing with each address
    // ever seen.
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
}

std::size_t ConnectionLimits::open() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

std::size_t ConnectionLimits::openFrom(const std::string& address) const {
    const std::lock_guard lock(mutex_);
    const auto it = perAddress_.find(address);
    return it == perAddress_.end() ? 0 : it->second;
}

}  // namespace nimbrel::server
